#pragma once

#include "models/equipo_en_servicio_model.h"
#include "models/solicitud_ingreso_model.h"
#include "screens/laboratorio/contexto_recepcion.h"
#include "screens/laboratorio/reglas_recepcion.h"
#include "utils/tareas.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

class QAbstractButton;
class QStackedLayout;

namespace korvan {

class CustomButton;
class LaboratorioProvider;
class NotificacionProvider;

// The rows of a mass reception: one per item, in the order given, with the item's identification
// and the row's editable interval, condition and observation. Choosing a condition other than
// "Con observaciones" empties the row's observation.
class ModeloRecepcionMasiva : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Columna { serial, serialInterno, tipoEquipo, marca, modelo, servicio, intervalo, condicion, kColumnas };
    static constexpr int kRolObservacion = Qt::UserRole + 1;  // QString, column `condicion`

    explicit ModeloRecepcionMasiva(const std::vector<EquipoEnServicioModel>& equipos, QObject* padre = nullptr);

    const reglas_recepcion::FilaMasiva& fila(int indice) const { return _filas[static_cast<std::size_t>(indice)]; }
    const std::vector<reglas_recepcion::FilaMasiva>& filas() const { return _filas; }

    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& indice, const QVariant& valor, int rol = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;

private:
    std::vector<QStringList> _textos;  // the six identification cells of each row
    std::vector<reglas_recepcion::FilaMasiva> _filas;
};

// The table of a mass reception: the interval is edited in place; the condition cell shows its
// drop-down and, under it while the condition is "Con observaciones", the two-line "Observación"
// field, both edited through one editor opened on the cell.
class TablaRecepcionMasiva : public QTableView {
    Q_OBJECT
public:
    explicit TablaRecepcionMasiva(ModeloRecepcionMasiva* modelo, QWidget* padre = nullptr);
};

namespace recepcion_masiva {

// What the attempts of one mass reception stored, by item id: the item as the holder held it
// before the first attempt that stored it, and as the last one stored it; and, once an attempt
// looked at them, the technicians of the item's laboratory document before the first such
// attempt and as the last one left them.
struct RecepcionGuardada {
    EquipoEnServicioModel antes;
    EquipoEnServicioModel guardado;
    bool conTecnicos = false;
    std::vector<reglas_recepcion::TecnicoAsignado> tecnicosAntes;
    std::vector<reglas_recepcion::TecnicoAsignado> tecnicosGuardados;
};
using RecepcionesGuardadas = QHash<QString, RecepcionGuardada>;

// The technicians a mass reception assigns to every item of its request, and where it writes them.
struct AsignacionMasiva {
    SolicitudIngresoModel solicitud;                           // its id and consecutive name the notices
    std::vector<reglas_recepcion::TecnicoAsignado> tecnicos;  // the chosen ones, in chip order
    QPointer<LaboratorioProvider> laboratorio;
    QPointer<NotificacionProvider> notificaciones;
};

// The writing of a mass reception: item i (of `abiertos`, the items the screen was opened with)
// received with row i of `filas`, built on the item as the holder holds it when its turn comes
// (`copiaVigente`), stored through the holder (resulting state, traceability entry and alerts of
// a change, queued update) and its queued operations refreshed from its stored row, in order, in
// batches (`escribirPorLotes` over the holder: each batch one transaction, a turn of the event
// loop between batches). With technicians chosen (`asignacion`), the first one is the item's
// responsible technician, every one is added to the item's laboratory document (its
// "asignar_tecnicos" queued when the list changes), and the batch of the last item tells each
// of them once per request (a notice whose id is already stored is not written again). Each
// item's writes are one savepoint: they are kept or dropped together. The first failure ends it:
// the items before it stay received (their batch is committed) and the failure reaches the
// caller. A repeat receives every item again with the rows and technicians as they are then,
// with no new entry or alert: an item an earlier attempt stored (recorded in `guardadas`, which
// the screen keeps across its attempts) is built on `baseRecepcionRepetida`, and its document's
// technicians on `baseTecnicosRepetida`, so it ends as one whole save of the corrected screen
// would leave it and its queued operation (a creation still waiting, else an update) carries
// that.
QCoro::Task<> guardar(QPointer<EquipoEnServicioProvider> equipos, QPointer<AppDatabase> db,
                      std::vector<EquipoEnServicioModel> abiertos, std::vector<reglas_recepcion::FilaMasiva> filas,
                      AsignacionMasiva asignacion = {}, std::shared_ptr<RecepcionesGuardadas> guardadas = {});

}  // namespace recepcion_masiva

// Receives at once every item of a mass admission request (see the follow-up list): one row per
// item, the technicians' card and "Guardar recepción masiva". The save (`recepcion_masiva::guardar`)
// stores each item received through the item holder, built on the item as the holder holds it
// then, with the technicians chosen in the card (the first one responsible for every item). It
// goes on when the screen is closed meanwhile; the screen, while shown, keeps its busy mark until
// it ends. Users who may not receive instruments see only that.
class RecepcionMasivaEquipoScreen : public QWidget {
    Q_OBJECT
public:
    RecepcionMasivaEquipoScreen(SolicitudIngresoModel solicitud, std::vector<EquipoEnServicioModel> equipos,
                                ContextoRecepcion contexto, QWidget* padre = nullptr);

    ModeloRecepcionMasiva* modelo() const { return _modelo; }
    TablaRecepcionMasiva* tabla() const { return _tabla; }
    CustomButton* botonGuardar() const { return _guardar; }
    // The chips of the technicians' card, in the directory's order.
    const QList<QAbstractButton*>& chipsTecnicos() const { return _chips; }
    const QSet<QString>& tecnicosSeleccionados() const { return _tecnicosSeleccionados; }
    // The selected technicians (id, name) in chip order.
    std::vector<reglas_recepcion::TecnicoAsignado> tecnicosElegidos() const;
    bool guardando() const { return _guardando; }
    // Whether the page shows only the refusal.
    bool sinPermiso() const { return _sinPermiso; }

    // The save of "Guardar recepción masiva" (started without waiting; nothing while one runs).
    void _guardarRecepcionMasiva();

private:
    struct Flujos;
    void construir();
    QWidget* tarjetaTecnicos();
    void establecerGuardando(bool guardando);

    SolicitudIngresoModel _solicitud;
    std::vector<EquipoEnServicioModel> _equipos;
    ContextoRecepcion _contexto;
    QSet<QString> _tecnicosSeleccionados;
    bool _guardando = false;
    bool _sinPermiso = false;
    QStackedLayout* _paginas = nullptr;
    QWidget* _formulario = nullptr;
    QWidget* _negado = nullptr;
    ModeloRecepcionMasiva* _modelo = nullptr;
    TablaRecepcionMasiva* _tabla = nullptr;
    QList<QAbstractButton*> _chips;
    std::vector<reglas_recepcion::TecnicoAsignado> _tecnicosDeChips;  // one per chip, in its order
    CustomButton* _guardar = nullptr;
    // What this screen's attempts stored, for a repeat after a save cut off midway.
    std::shared_ptr<recepcion_masiva::RecepcionesGuardadas> _guardadas = std::make_shared<recepcion_masiva::RecepcionesGuardadas>();
};

}  // namespace korvan
