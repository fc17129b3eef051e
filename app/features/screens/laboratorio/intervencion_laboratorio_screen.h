#pragma once

#include "models/equipo_en_servicio_model.h"
#include "models/servicio_tecnico_model.h"
#include "models/user_model.h"
#include "screens/laboratorio/dialogos_laboratorio.h"
#include "screens/laboratorio/reglas_trabajo_laboratorio.h"
#include "widgets/lista_responsiva.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <map>

class QAction;
class QLabel;
class QStackedLayout;

namespace korvan {

class EquipoEnServicioProvider;
class EquipoProvider;
class ModeloTablasMasivas;
class ServicioTecnicoProvider;
class UserProvider;
class VistaTablasMasivas;

// An individual card of the work list: the item, the consecutive shown for its technical service
// and that service when it is loaded (for the row actions).
struct TarjetaTrabajoLab {
    EquipoEnServicioModel equipo;
    QString servicio;
    std::optional<ServicioTecnicoModel> servicioTecnico;

    // The list compares cards whole: a card that did not change is neither copied nor announced.
    bool operator==(const TarjetaTrabajoLab&) const = default;
};

// "Intervención de laboratorio": the items the user may work on, grouped by admission request.
// The work list is derived once per change of the items, the services or the user (permitted
// items, visible items, groups, mass groups) into two models: the mass tables (one view, the
// tick boxes in the model) and the individual cards (the shared list, with the row of per-item
// actions drawn by its delegate). Both views sit in one page that scrolls, the tables first, each
// view as high as all its rows: the page scrolls, never a view (the tables only sideways). A mass
// intervention registers one update on every ticked item of a request through
// `LaboratorioProvider::registrarVarios` (payloads on the thread pool, writes in batches; the
// screen busy until the last one) and prints the request's general report above four rows. A run
// that left items unstored is kept for its request: the next mass dialog of the request opens
// with its data, and confirmed unchanged it reuses each item's entry id, so the items that run
// stored are not registered twice.
class IntervencionLaboratorioScreen : public QWidget {
    Q_OBJECT
public:
    enum class Contenido { cargando, vacio, lista };

    explicit IntervencionLaboratorioScreen(QWidget* padre = nullptr);
    ~IntervencionLaboratorioScreen() override;

    Contenido contenido() const { return _contenido; }
    bool ocupado() const { return _ocupado; }
    ModeloTablasMasivas* modeloMasivo() const { return _modeloMasivo; }
    VistaTablasMasivas* vistaMasiva() const { return _vistaMasiva; }
    ListaResponsiva<TarjetaTrabajoLab>* tarjetas() const { return _tarjetas; }
    QAction* accionActualizar() const { return _actualizar; }

    // The load of the first frame and of "Actualizar".
    void cargar();
    // The mass intervention of a request's table.
    void intervenirMasiva(const QString& solicitudId);
    // Opens the per-item screen of an item.
    void abrir(const EquipoEnServicioModel& equipo);
    // Derives the work list again now (what a change of the holders does after its event).
    void derivar();
    // Derives the work list of `usuario` over `equipos` (what `derivar` does with the holders').
    void derivarDe(const std::vector<EquipoEnServicioModel>& equipos, const std::optional<UserModel>& usuario);

private:
    struct Flujos;
    // A mass intervention that left items of its request unstored: its data and the entry id it
    // gave each item, for its repeat.
    struct IntervencionSinTerminar {
        DatosIntervencionMasiva datos;
        QHash<QString, QString> entradas;  // item id -> entry id
    };
    void pedirDerivar();
    void mostrar();
    void establecerOcupado(bool ocupado);

    QPointer<EquipoEnServicioProvider> _equipos;
    QPointer<ServicioTecnicoProvider> _servicios;
    QPointer<EquipoProvider> _instrumentos;
    QPointer<UserProvider> _usuarios;

    Contenido _contenido = Contenido::cargando;
    bool _cargando = true;
    bool _ocupado = false;
    bool _derivacionPendiente = false;
    int _visibles = 0;
    std::map<QString, IntervencionSinTerminar> _sinTerminar;  // by request id

    QStackedLayout* _paginas = nullptr;
    QAction* _actualizar = nullptr;
    QWidget* _paginaCargando = nullptr;
    QWidget* _paginaVacia = nullptr;
    QWidget* _paginaLista = nullptr;
    ModeloTablasMasivas* _modeloMasivo = nullptr;
    VistaTablasMasivas* _vistaMasiva = nullptr;
    ListaResponsiva<TarjetaTrabajoLab>* _tarjetas = nullptr;
};

}  // namespace korvan
