#pragma once

#include "models/documento_laboratorio.h"
#include "models/equipo_en_servicio_model.h"
#include "models/equipo_model.h"
#include "models/servicio_tecnico_model.h"
#include "screens/laboratorio/reglas_trabajo_laboratorio.h"
#include "widgets/lista_responsiva.h"

#include <QPointer>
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

// The laboratory's page for one item: its identification and state, the row of actions, the
// assigned technicians and the history of its updates (the shared list, the last registered
// first); assigning technicians, registering an update, the item's (or its request's) report and
// the item's general laboratory report. Everything shown is derived again at each change of the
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
    ListaResponsiva<FilaHistorialLab>* historial() const { return _historial; }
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
    ListaResponsiva<FilaHistorialLab>* _historial = nullptr;
    QPushButton* _registrar = nullptr;
};

}  // namespace korvan
