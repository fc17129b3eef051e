#pragma once

#include "certificados/valores_certificado.h"
#include "models/empresa_model.h"
#include "models/equipo_model.h"
#include "models/ubicacion_model.h"
#include "screens/calibracion/calibraciones_screen.h"
#include "widgets/capa_modal.h"
#include "widgets/lista_responsiva.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace korvan {

// One instrument of the company's catalogue in the catalogue dialog, at its place in the list.
struct FilaCatalogoCalibracion {
    int posicion = 0;
    EquipoModel equipo;
    bool marcado = false;
    bool operator==(const FilaCatalogoCalibracion&) const = default;
};

// The company's instruments with a check box each; "Agregar seleccionados" gives the places of
// the ticked ones in list order. An instrument is ticked by its place: instruments without an id
// are each ticked on their own.
class DialogoCatalogoCalibracion : public CapaModal {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<FilaCatalogoCalibracion>;
    DialogoCatalogoCalibracion(QWidget* contexto, const QString& empresa, std::vector<EquipoModel> candidatos);

    Lista* lista() const { return _lista; }
    void alternar(int posicion);
    std::vector<int> seleccion() const;

private:
    void mostrarFilas();
    std::vector<EquipoModel> _candidatos;
    QSet<int> _marcados;
    Lista* _lista = nullptr;
};

// The form of a new request for accredited calibration: the modality, the company and one of its
// locations, the laboratory, the instruments (typed or taken from the company's catalogue) and
// remarks. It stores nothing itself: "Registrar solicitud" hands the values to the holder.
class CalibracionFormScreen : public QWidget {
    Q_OBJECT
public:
    explicit CalibracionFormScreen(ContextoCalibracion contexto, QWidget* padre = nullptr);

    // The parts (tests and previews).
    QPushButton* segmento(const QString& modalidad) const { return _segmentos.value(modalidad); }
    const QString& modalidad() const { return _modalidad; }
    QComboBox* empresas() const { return _empresas; }
    QComboBox* sedes() const { return _sedes; }
    QLineEdit* laboratorio() const { return _laboratorio; }
    QPlainTextEdit* laboratorioInfo() const { return _laboratorioInfo; }
    QPlainTextEdit* observaciones() const { return _observaciones; }
    QPushButton* botonRegistrar() const { return _registrar; }
    QPushButton* botonCatalogo() const { return _catalogo; }
    QPushButton* botonManual() const { return _manual; }
    int filas() const { return static_cast<int>(_filas.size()); }
    QLineEdit* campo(int fila, const QString& clave) const;
    QString equipoId(int fila) const;
    QString tituloFila(int fila) const;
    QPushButton* botonQuitar(int fila) const;
    const std::optional<EmpresaModel>& empresa() const { return _empresa; }
    const std::vector<UbicacionModel>& ubicaciones() const { return _ubicaciones; }
    const std::optional<UbicacionModel>& ubicacion() const { return _ubicacion; }

    void elegirModalidad(const QString& modalidad);
    void elegirEmpresa(std::optional<EmpresaModel> empresa);
    void agregarEquipo(const MapaTextos& valores = {});
    void quitarEquipo(int fila);
    void desdeCatalogo();
    void guardar();

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    struct Flujos;
    struct FilaEquipo {
        QWidget* tarjeta = nullptr;
        QLabel* titulo = nullptr;
        QLabel* numero = nullptr;
        QPushButton* quitar = nullptr;
        QHash<QString, QLineEdit*> campos;
        QString equipoId;
    };
    void llenarEmpresas();
    void llenarSedes();
    void renumerar();
    bool filaVacia(const FilaEquipo& f) const;

    ContextoCalibracion _ctx;
    QString _modalidad;
    std::optional<EmpresaModel> _empresa;
    std::optional<UbicacionModel> _ubicacion;
    std::vector<UbicacionModel> _ubicaciones;
    std::vector<FilaEquipo> _filas;
    bool _guardando = false;
    bool _pintada = false;

    QHash<QString, QPushButton*> _segmentos;
    QComboBox* _empresas = nullptr;
    QComboBox* _sedes = nullptr;
    QLineEdit* _laboratorio = nullptr;
    QPlainTextEdit* _laboratorioInfo = nullptr;
    QPlainTextEdit* _observaciones = nullptr;
    QVBoxLayout* _columnaFilas = nullptr;
    QPushButton* _catalogo = nullptr;
    QPushButton* _manual = nullptr;
    QPushButton* _registrar = nullptr;
};

}  // namespace korvan
