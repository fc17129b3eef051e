#pragma once

// The follow-up list of admission requests as one item model: each request is a row whose
// children are its information block and then either the note that it has no items, the button
// that receives all items of a mass request, or one row per item. Requests and items are grouped
// by `solicitudId` in one pass whenever either list changes, and the consolidated state of each
// request is worked out then, never while painting. The model changes in place by key (request
// id, then the child's key), so open requests, the current row and the scroll stay.

#include "models/equipo_en_servicio_model.h"
#include "models/solicitud_ingreso_model.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace korvan {

// What an item row shows.
struct EquipoSeguimiento {
    QString id, consecutivo, cliente, nit, tipoEquipo, serial, serialInterno, marca, modelo, estado, estadoRecepcion;
    bool operator==(const EquipoSeguimiento&) const = default;
};

// What a request row and its children show.
struct SolicitudSeguimiento {
    QString id, consecutivo, tipoSolicitud, estadoConsolidado, solicitante, fechaSolicitud;
    qint64 cantidadEquipos = 0;
    bool masiva = false;
    std::vector<EquipoSeguimiento> equipos;
    bool operator==(const SolicitudSeguimiento&) const = default;
};

class ModeloSeguimientoIngresos : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class TipoFila { solicitud, informacion, sinEquipos, recibirMasiva, equipo };
    // Data roles beside Qt's Display (the row's texts, joined) and Accessible.
    static constexpr int kRolTipo = Qt::UserRole + 1;          // int (TipoFila)
    static constexpr int kRolBoton = Qt::UserRole + 2;         // bool: the row holds a reception button
    static constexpr int kRolBotonHabilitado = Qt::UserRole + 3;  // bool
    static constexpr int kRolClave = Qt::UserRole + 4;         // QString: request id, or item id

    // The name shown for a requester id (none: the id itself).
    using NombreUsuario = std::function<QString(const QString& id)>;

    explicit ModeloSeguimientoIngresos(QObject* padre = nullptr);

    // Groups `equipos` under `solicitudes` (in the requests' order, each request's items in the
    // list's order) and changes the rows in place. `puedeRecibir` decides whether the reception
    // buttons exist.
    void establecer(const std::vector<SolicitudIngresoModel>& solicitudes, const std::vector<EquipoEnServicioModel>& equipos,
                    const NombreUsuario& nombreUsuario, bool puedeRecibir);

    bool puedeRecibir() const { return _puedeRecibir; }
    // The request of a top row, or of a child's parent; none for an invalid index.
    const SolicitudSeguimiento* solicitudDe(const QModelIndex& indice) const;
    // The item of an item row; none for any other row.
    const EquipoSeguimiento* equipoDe(const QModelIndex& indice) const;
    TipoFila tipoDe(const QModelIndex& indice) const;
    // The index of request `fila` (and of its child `hijo` when not -1).
    QModelIndex indiceSolicitud(int fila, int hijo = -1) const;

    QModelIndex index(int fila, int columna, const QModelIndex& padre = {}) const override;
    QModelIndex parent(const QModelIndex& indice) const override;
    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;

    // The texts of a row, in the order they are shown.
    QStringList textos(const QModelIndex& indice) const;

private:
    struct Hijo {
        TipoFila tipo;
        int equipo = -1;  // the item's position in the request's items
        bool operator==(const Hijo&) const = default;
    };
    struct Fila {
        SolicitudSeguimiento solicitud;
        std::vector<Hijo> hijos;
        quintptr serial = 0;  // the stable id its children carry
    };
    std::vector<Hijo> hijosDe(const SolicitudSeguimiento& s) const;
    static QString claveHijo(const SolicitudSeguimiento& s, const Hijo& h);
    Fila nuevaFila(SolicitudSeguimiento s);
    void rehacerSeriales();
    void actualizarFila(int fila, SolicitudSeguimiento nueva);
    QString fechaDe(const FechaHora& fecha);

    std::vector<Fila> _filas;
    QHash<quintptr, int> _filaDeSerial;
    quintptr _siguienteSerial = 1;
    QHash<qint64, QString> _fechas;  // dd/MM/yyyy by instant and zone flag
    bool _puedeRecibir = false;
};

}  // namespace korvan
