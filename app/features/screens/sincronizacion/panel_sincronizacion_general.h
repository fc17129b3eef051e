#pragma once

// The general synchronisation panel: the state of the whole pending-operation queue. A header
// with the overall status (icon in its colour, "Sincronizado", "Pendiente", ...) and a summary;
// opened, the read error of the queue if any, the counters as chips, the queued operations
// grouped per endpoint (a tree: one group per endpoint in the order they first occur, one row per
// operation with its derived state and its masked error), "Reintentar ahora" (a forced pass of the
// push engine) and, while some operations have no owner, the owner recovery.
//
// The queue is watched from the first showing; every new list is classified once (owners,
// active queue user, records in flight) and the tree changes in place. The engine's status and
// the connectivity redraw the header and chips when they change.

#include "repositories/sync_pendientes_repository.h"
#include "sync/estado_sincronizacion.h"
#include "sync/resumen_cola.h"

#include <QAbstractItemModel>
#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QTreeView;

namespace korvan {

class ConsultaVigilada;
class SincronizacionConectividadService;
class SyncManager;
enum class Icono;

// Colour and icon of an operation's state and of the overall status.
QColor colorEstadoOperacion(EstadoOperacionCola estado);
Icono iconoEstadoOperacion(EstadoOperacionCola estado);
QColor colorEstadoGeneral(EstadoGeneralCola estado);
Icono iconoEstadoGeneral(EstadoGeneralCola estado);
// The folder colour of a group: red with errors, else blue with operations being sent, else orange.
QColor colorGrupoCola(const CuentasCola& cuentas);

// The queued operations grouped per endpoint: top-level rows are the groups, their children the
// operations. Display: the title; `kRolDetalle`: the group's subtitle or the operation's detail
// lines; Foreground: the icon colour; `kRolIcono`: the Icono (int); `kRolClave`: the endpoint or
// the queue id. `establecer` changes the rows in place (removed, moved, inserted, changed), so a
// view keeps its expansion, selection and scroll.
class ModeloColaAgrupada : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int kRolDetalle = Qt::UserRole + 20;
    static constexpr int kRolIcono = Qt::UserRole + 21;
    static constexpr int kRolClave = Qt::UserRole + 22;

    using QAbstractItemModel::QAbstractItemModel;

    void establecer(const std::vector<GrupoCola>& grupos);

    QModelIndex index(int fila, int columna, const QModelIndex& padre = {}) const override;
    QModelIndex parent(const QModelIndex& indice) const override;
    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;

private:
    struct Grupo {
        quintptr serie = 0;  // stable while the group exists: its children's internal id
        QString endpoint;
        CuentasCola cuentas;
        std::vector<OperacionPanel> operaciones;
    };
    int _filaDeSerie(quintptr serie) const;
    void _igualarOperaciones(int filaGrupo, const std::vector<OperacionPanel>& nuevas);

    std::vector<Grupo> _grupos;
    quintptr _siguienteSerie = 1;
};

// An entry with an icon, a title and a description below it (wrapped), the whole row tappable.
class EntradaConDescripcion : public QAbstractButton {
    Q_OBJECT
public:
    EntradaConDescripcion(Icono icono, const QString& titulo, const QString& descripcion, QWidget* padre = nullptr);
    const QString& descripcion() const { return _descripcion; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    Icono _icono;
    QString _descripcion;
};

class PanelSincronizacionGeneral : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitulo = "Sincronización general";

    // Opened at first when `abierto`.
    explicit PanelSincronizacionGeneral(bool abierto = false, QWidget* padre = nullptr);
    ~PanelSincronizacionGeneral() override;

    bool abierto() const { return _abierto; }
    void alternar();

    // What is shown now.
    const std::vector<OperacionPanel>& operaciones() const { return _operaciones; }
    CuentasCola cuentas() const { return _cuentas; }
    EstadoGeneralCola estadoGeneral() const;
    QString subtitulo() const;
    // "Etiqueta: valor" of each chip shown, in order.
    QStringList chips() const;
    // The masked read error of the queue, when the last event was one.
    std::optional<QString> errorLectura() const { return _error; }
    bool muestraColaVacia() const;
    QTreeView* vista() const { return _vista; }
    ModeloColaAgrupada* modelo() const { return _modelo; }
    EntradaConDescripcion* reintentar() const { return _reintentar; }
    EntradaConDescripcion* identificar() const { return _identificar; }

protected:
    void showEvent(QShowEvent* evento) override;

private:
    class Cabecera;
    class Chips;
    void _recibir(const std::vector<SyncPendiente>& filas);
    void _fallar(std::exception_ptr error);
    void _actualizar();
    void _pedirPasadaForzada();
    void _recuperarPropietarios();

    QPointer<SyncManager> _motor;
    QPointer<SincronizacionConectividadService> _conectividad;
    std::unique_ptr<ConsultaVigilada> _consulta;
    std::vector<OperacionPanel> _operaciones;
    CuentasCola _cuentas;
    std::optional<QString> _error;
    bool _abierto;
    Cabecera* _cabecera;
    QWidget* _cuerpo;
    QWidget* _filaError;
    QLabel* _textoError;
    Chips* _chips;
    QLabel* _colaVacia;
    ModeloColaAgrupada* _modelo;
    QTreeView* _vista;
    EntradaConDescripcion* _reintentar;
    EntradaConDescripcion* _identificar;
};

}  // namespace korvan
