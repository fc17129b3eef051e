#pragma once

#include "models/documento_laboratorio.h"
#include "models/equipo_en_servicio_model.h"
#include "models/equipo_model.h"
#include "models/servicio_tecnico_model.h"
#include "screens/laboratorio/reglas_trabajo_laboratorio.h"
#include "screens/soporte/archivos_soporte_widget.h"

#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QAction;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace korvan {

class BannerSincronizacion;
class EquipoEnServicioProvider;
class EstadoVacio;
class FilaAccionesLaboratorio;
class LaboratorioProvider;
class UserProvider;

// One update of the item's history as its list shows it.
struct FilaHistorialLab {
    int indice = 0;  // place in the document, to tell rows apart
    ActualizacionLaboratorio actualizacion;
};

namespace historial_lab {

// What a card shows of an update.
struct TextosTarjeta {
    QString tipo;       // the type's label, the raw type when it has none
    QString fecha;      // dd/MM/yyyy HH:mm
    bool pendiente = false;
    QColor color;       // of the resulting state
    QStringList lineas; // the technician's line, the change of state, the texts
};
TextosTarjeta textosDe(const ActualizacionLaboratorio& a);
// The object elements of the update's "archivos".
std::vector<EntradaSoporte> archivosDe(const ActualizacionLaboratorio& a);

}  // namespace historial_lab

class ModeloHistorialLab : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // Holds `filas`: in place when the same rows come back (changed ones announced), else anew.
    void establecer(std::vector<FilaHistorialLab> filas);
    const FilaHistorialLab& fila(int i) const { return _filas[static_cast<std::size_t>(i)]; }
    int filas() const { return static_cast<int>(_filas.size()); }

    int rowCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;

private:
    std::vector<FilaHistorialLab> _filas;
};

// The history of an item's laboratory updates, the last registered first, as cards of one view
// over one model. Each card paints its own lines (the type with the dot of the resulting state,
// the upload mark, the date, the technician and who registered, the change of state and the
// texts); a card whose update carries files holds the supporting-files list of them at its foot,
// the only widgets of the list. The view is as high as its cards: the page scrolls.
class HistorialLaboratorio : public QListView {
    Q_OBJECT
public:
    explicit HistorialLaboratorio(QWidget* padre = nullptr);

    // The document's updates, in the document's order; shown the last first.
    void establecer(const std::vector<ActualizacionLaboratorio>& actualizaciones);
    ModeloHistorialLab* modelo() const { return _modelo; }
    // The files of card `fila`, none when its update carries none.
    ArchivosSoporteWidget* archivos(int fila) const;
    // The height of card `fila` at the width `ancho` of the view.
    int altoTarjeta(int fila, int ancho) const;

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void ponerArchivos(int fila);
    void ajustarAlto();

    ModeloHistorialLab* _modelo;
};

// The laboratory's page for one item: its identification and state, the row of actions, the
// assigned technicians and the history of its updates (cards, the last registered first);
// assigning technicians, registering an update, the item's (or its request's) report and the
// item's general laboratory report. Everything shown is derived again at each change of the
// laboratory documents, the items, the user and the logistics and certificate holders.
class InformeLaboratorioScreen : public QWidget {
    Q_OBJECT
public:
    explicit InformeLaboratorioScreen(EquipoEnServicioModel equipo, std::optional<ServicioTecnicoModel> servicio = std::nullopt,
                                      std::optional<EquipoModel> instrumento = std::nullopt, QWidget* padre = nullptr);
    ~InformeLaboratorioScreen() override;

    // The item as loaded now (the one given when the holder has no copy).
    EquipoEnServicioModel equipoActual() const;
    const std::vector<reglas_trabajo_lab::Tecnico>& tecnicosMostrados() const { return _mostrados; }
    // The items of its admission request and whether the request gets the mass report.
    int cantidadSolicitud() const { return _cantidadSolicitud; }
    bool masivo() const;

    QAction* accionInforme() const { return _accionInforme; }
    QAction* accionInformeGeneral() const { return _accionInformeGeneral; }
    QAction* accionActualizar() const { return _accionActualizar; }
    QPushButton* botonRegistrar() const { return _registrar; }
    QPushButton* botonAsignar() const { return _asignar; }
    FilaAccionesLaboratorio* filaAcciones() const { return _acciones; }
    HistorialLaboratorio* historial() const { return _historial; }
    QStringList textosTarjeta() const;

    // The actions behind the buttons.
    void registrar();
    void asignar();
    void generarInforme();
    void actualizar();

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    struct Flujos;
    void reconstruir();

    EquipoEnServicioModel _equipo;
    std::optional<ServicioTecnicoModel> _servicio;
    std::optional<EquipoModel> _instrumento;
    QPointer<LaboratorioProvider> _laboratorio;
    QPointer<EquipoEnServicioProvider> _equipos;
    QPointer<UserProvider> _usuarios;

    std::vector<reglas_trabajo_lab::Tecnico> _mostrados;
    int _cantidadSolicitud = 1;
    bool _reconstruccionPendiente = false;

    QAction* _accionInforme = nullptr;
    QAction* _accionInformeGeneral = nullptr;
    QAction* _accionActualizar = nullptr;
    QVBoxLayout* _columna = nullptr;
    QWidget* _banner = nullptr;
    QLabel* _titulo = nullptr;
    QWidget* _chipEstado = nullptr;
    QHBoxLayout* _filaTitulo = nullptr;
    QLabel* _lineas = nullptr;
    FilaAccionesLaboratorio* _acciones = nullptr;
    QPushButton* _asignar = nullptr;
    QWidget* _chips = nullptr;
    QLabel* _tituloHistorial = nullptr;
    QProgressBar* _cargando = nullptr;
    EstadoVacio* _vacio = nullptr;
    HistorialLaboratorio* _historial = nullptr;
    QPushButton* _registrar = nullptr;
};

}  // namespace korvan
