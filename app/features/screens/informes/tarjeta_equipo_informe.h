#pragma once

// The card of one instrument on the report form ("Equipo n"): its identity with the catalogue
// lookup by serial, the certificate question, the sections of choices, the parts used from the
// technician's stock, the photos, its state after the service, recommendations, observations, the
// seal and "¿Agregar otro equipo?". Every change goes to the form's state (`modificarBloque`);
// `refrescar` brings the controls to the block as the state holds it.

#include "informes/bloque_equipo.h"
#include "widgets/lista_responsiva.h"

#include <QMap>
#include <QPixmap>
#include <QWidget>

#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace korvan {

class InformeGeneralScreen;
class SeccionDesplegable;

class TarjetaEquipoInforme : public QWidget {
    Q_OBJECT
public:
    TarjetaEquipoInforme(InformeGeneralScreen& pantalla, std::size_t indice);

    std::size_t indice() const { return _indice; }
    void refrescar();

    // The controls, for tests and previews: the text fields by their label, the check boxes and
    // options by group ("magnitud", "tipo", "actividad", "recomendacion", "certificado",
    // "repuestos", "estado", "agregar") and text, the sections by title key.
    QLineEdit* campo(const QString& etiqueta) const { return _campos.value(etiqueta); }
    QPlainTextEdit* campoLargo(const QString& etiqueta) const { return _largos.value(etiqueta); }
    QCheckBox* casilla(const QString& grupo, const QString& texto) const { return _casillas.value(grupo + u'|' + texto); }
    QRadioButton* opcion(const QString& grupo, const QString& texto) const { return _opciones.value(grupo + u'|' + texto); }
    SeccionDesplegable* seccion(const QString& clave) const { return _secciones.value(clave); }
    ListaResponsiva<const EquipoModel*>* coincidencias() const { return _coincidencias; }
    QPushButton* botonCertificado() const { return _certificado; }
    // The category tiles and part rows shown now, by text.
    QList<QPushButton*> mosaicosCategoria() const;
    QWidget* filaRepuesto(const QString& inventarioId) const;
    int fotosMostradas() const;

private:
    bool modificar(const std::function<void(BloqueEquipo&)>& cambio);
    const BloqueEquipo* bloque() const;

    void _construirDatos(QVBoxLayout* columna);
    void _construirCertificado(QVBoxLayout* columna);
    SeccionDesplegable* _seccionCasillas(const QString& clave, const QString& titulo, const QStringList& opciones,
                                         const QString& grupo, QStringList BloqueEquipo::*lista, QString BloqueEquipo::*otroTexto,
                                         const QString& opcionOtro, const QString& etiquetaOtro, const QString& sugerenciaOtro,
                                         int lineasOtro, const QString& encabezado = {});
    void _construirRepuestos(QVBoxLayout* columna);
    void _construirFotos(QVBoxLayout* columna);
    void _construirEstado(QVBoxLayout* columna);
    void _construirFinal(QVBoxLayout* columna);

    void _alEscribirSerial(const QString& texto);
    void _refrescarCategorias(const BloqueEquipo& b);
    void _refrescarRepuestos(const BloqueEquipo& b);
    void _refrescarFotos(const BloqueEquipo& b);

    InformeGeneralScreen& _pantalla;
    std::size_t _indice;
    bool _refrescando = false;
    QLabel* _tituloTarjeta;
    QMap<QString, QLineEdit*> _campos;
    QMap<QString, QPlainTextEdit*> _largos;
    QMap<QString, QCheckBox*> _casillas;
    QMap<QString, QRadioButton*> _opciones;
    QMap<QString, SeccionDesplegable*> _secciones;
    // The free text of each "Otro"/"Otros" and the box that holds it, by group.
    QMap<QString, QWidget*> _cajasOtro;
    // Its rows point into the catalogue copy `_coincidenciasMostradas` keeps.
    ListaResponsiva<const EquipoModel*>* _coincidencias = nullptr;
    CoincidenciasCatalogo _coincidenciasMostradas;
    QPushButton* _certificado = nullptr;
    QButtonGroup* _grupoEstado = nullptr;
    QWidget* _zonaRepuestos = nullptr;
    QWidget* _mosaicos = nullptr;
    QLabel* _tituloRepuestos = nullptr;
    QVBoxLayout* _filasRepuestos = nullptr;
    QString _firmaCategorias;
    QString _firmaRepuestos;
    QList<QPushButton*> _botonesCategoria;
    QMap<QString, QWidget*> _filas;
    QWidget* _sinFotos = nullptr;
    QWidget* _rejillaFotos = nullptr;
    std::vector<std::pair<const char*, qsizetype>> _fotosMostradas;
    QMap<const char*, QPixmap> _miniaturas;
};

}  // namespace korvan
