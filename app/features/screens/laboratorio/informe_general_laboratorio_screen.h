#pragma once

// The general laboratory report of one item held in the laboratory: the service, client, site
// and contact read-only, the selections (magnitudes, service types, activities, recommendations,
// each with its "other" box), the texts, the photos, the state of the instrument, the seal and
// the work order; saved in the local report store only and rendered as PDF from what was last
// saved. Opened with the item (by the per-item laboratory screens, once they exist).
//
// After its first frame it reads the item's request, company, site, contact and stored report
// (`cargando` meanwhile). A save checks the description, then the item's id, request, company,
// site, contact and technician and the two photos, in that order; while it runs every input is
// disabled and a second press is ignored. Every result is applied only while the screen is shown.

#include "models/contacto_model.h"
#include "models/empresa_model.h"
#include "models/equipo_en_servicio_model.h"
#include "models/informe_laboratorio_model.h"
#include "models/solicitud_ingreso_model.h"
#include "models/ubicacion_model.h"
#include "screens/laboratorio/reglas_informe_laboratorio.h"

#include <QByteArray>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QScrollArea;
class QVBoxLayout;

namespace korvan {

class BarraTitulo;
class CustomButton;

// A card with a title and a summary line that opens and closes its content on a tap.
class TarjetaPlegable : public QWidget {
    Q_OBJECT
public:
    TarjetaPlegable(const QString& titulo, QWidget* contenido, bool abierta, QWidget* padre = nullptr);
    void establecerResumen(const QString& resumen);
    QString titulo() const;
    QString resumen() const;
    bool abierta() const;
    void establecerAbierta(bool abierta);
    QAbstractButton* cabecera() const { return _cabecera; }

private:
    QAbstractButton* _cabecera;
    QLabel* _titulo;
    QLabel* _resumen;
    QLabel* _flecha;
    QWidget* _contenido;
};

class InformeGeneralLaboratorioScreen : public QWidget {
    Q_OBJECT
public:
    explicit InformeGeneralLaboratorioScreen(EquipoEnServicioModel equipo, QWidget* padre = nullptr);

    bool cargando() const { return _cargando; }
    bool guardando() const { return _guardando; }
    const std::optional<InformeLaboratorioModel>& informeGuardado() const { return _informe; }
    const std::optional<SolicitudIngresoModel>& solicitud() const { return _solicitud; }
    const std::vector<QByteArray>& fotos() const { return _fotos; }
    QString tituloMostrado() const;

    // The parts tests and previews reach (none while loading).
    QCheckBox* casilla(int seleccion, const QString& texto) const;
    QCheckBox* casillaOtro(int seleccion) const;
    QPlainTextEdit* campoOtro(int seleccion) const;
    QPlainTextEdit* campoTrabajo() const { return _trabajo; }
    QPlainTextEdit* campoDiagnostico() const { return _diagnostico; }
    QPlainTextEdit* campoObservaciones() const { return _observaciones; }
    QPlainTextEdit* campoRepuestos() const { return _repuestos; }
    QLineEdit* campoSello() const { return _sello; }
    QLineEdit* campoOts() const { return _ots; }
    QString errorTrabajo() const;
    const std::vector<QPointer<TarjetaPlegable>>& tarjetas() const { return _tarjetas; }
    CustomButton* botonGuardar() const { return _botonGuardar; }
    CustomButton* botonPdf() const { return _botonPdf; }
    QAbstractButton* botonGaleria() const { return _botonGaleria; }
    // The entries of a selection as they stand (read-back lines included).
    QStringList entradas(int seleccion) const { return _selecciones[static_cast<std::size_t>(seleccion)].entradas; }
    void elegirEstadoEquipo(const QString& estado);

    // As the buttons do: each runs as an action of the screen.
    void guardar();
    void generarPdf();
    void agregarFotografia(bool camara);
    void eliminarFotografia(int posicion);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    struct Flujos;

    void _construirFormulario();
    void _cargarFormulario(const InformeLaboratorioModel& informe);
    QWidget* _tarjetaSeleccion(int indice);
    void _alternarEntrada(int seleccion, const QString& texto, bool marcada);
    void _actualizarResumenes();
    void _mostrarFotos();
    void _aplicarOcupado();
    // Shows the description's "required" error: its card opened, the field in view and focused.
    void _mostrarCampoConError();
    reglas_informe_lab::Formulario _formulario() const;

    EquipoEnServicioModel _equipo;
    std::optional<SolicitudIngresoModel> _solicitud;
    std::optional<EmpresaModel> _empresa;
    std::optional<UbicacionModel> _ubicacion;
    std::optional<ContactoModel> _contacto;
    std::optional<InformeLaboratorioModel> _informe;
    bool _cargando = true;
    bool _guardando = false;
    bool _pintada = false;

    std::array<reglas_informe_lab::EstadoSeleccion, 4> _selecciones;
    std::vector<QByteArray> _fotos;
    std::vector<QPixmap> _miniaturas;
    QString _estadoEquipo;

    QVBoxLayout* _disposicion;
    QPointer<BarraTitulo> _barra;
    QPointer<QWidget> _pagina;
    QPointer<QWidget> _contenido;
    QPointer<QLabel> _valorOts;
    QPlainTextEdit* _trabajo = nullptr;
    QLabel* _errorTrabajo = nullptr;
    QPlainTextEdit* _diagnostico = nullptr;
    QPlainTextEdit* _observaciones = nullptr;
    QPlainTextEdit* _repuestos = nullptr;
    QLineEdit* _sello = nullptr;
    QLineEdit* _ots = nullptr;
    std::array<QPlainTextEdit*, 4> _camposOtro{};
    std::array<QVBoxLayout*, 4> _casillasSeleccion{};
    std::array<QCheckBox*, 4> _casillasOtro{};
    std::vector<QPointer<TarjetaPlegable>> _tarjetas;
    QButtonGroup* _estados = nullptr;
    QWidget* _mosaico = nullptr;
    QAbstractButton* _botonCamara = nullptr;
    QAbstractButton* _botonGaleria = nullptr;
    CustomButton* _botonGuardar = nullptr;
    CustomButton* _botonPdf = nullptr;
};

}  // namespace korvan
