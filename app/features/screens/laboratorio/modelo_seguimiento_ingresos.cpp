/*
 * Turns the request list and the item list into a two-level tree and keeps that tree in step
 * across calls to establecer. establecer builds every SolicitudSeguimiento again and then compares
 * it with _filas. It removes requests that are gone, inserts new ones at their place, and hands
 * each remaining request to actualizarFila, which compares children by claveHijo. Top rows carry
 * internal id 0, and children carry their parent's serial, which _filaDeSerial maps back to the
 * parent's current row. For that reason rehacerSeriales must run after every change to row
 * positions.
 */
#include "screens/laboratorio/modelo_seguimiento_ingresos.h"

#include "models/cliente_equipo_laboratorio.h"
#include "screens/laboratorio/reglas_recepcion.h"
#include "utils/diagnostico.h"

#include <algorithm>

namespace korvan {

namespace {

namespace rr = reglas_recepcion;
using TipoFila = ModeloSeguimientoIngresos::TipoFila;

// dd/MM/yyyy in the value's own zone.
QString fechaCorta(const FechaHora& f) {
    // Day and month are padded to two digits with '0', so day 5 and month 3 become "05" and "03".
    // The year is written unpadded.
    return QStringLiteral("%1/%2/%3").arg(f.dia(), 2, 10, QChar(u'0')).arg(f.mes(), 2, 10, QChar(u'0')).arg(f.anio());
}

// An absent field becomes an empty string, so the rows and the key comparisons never see a missing
// value.
QString texto(const std::optional<QString>& valor) { return valor.value_or(QString()); }

// The diagnostic lines of a request whose grouping is new or changed: its own items only.
void registrarDiagnostico(const SolicitudSeguimiento& s, qsizetype totalEquipos) {
    // s.equipos holds only the items grouped under this request. totalEquipos is the size of the
    // whole incoming item list, including items that matched no request.
    const QString encontrados = QString::number(s.equipos.size());
    const QString cantidad = QString::number(s.cantidadEquipos);
    diagnostico::escribir(diagnostico::categoria::laboratorio(), QString(),
                          QStringLiteral("KORVAN MASIVA | solicitud=") + s.consecutivo + QStringLiteral(" | id=") + s.id +
                              QStringLiteral(" | cantidadSolicitada=") + cantidad +
                              QStringLiteral(" | equiposEncontrados=") + encontrados);
    // A request with no grouped items logs only the summary line above.
    if (s.equipos.empty()) return;
    diagnostico::escribir(diagnostico::categoria::laboratorio(), QString(),
                          QStringLiteral("KORVAN DIAGNOSTICO MASIVA | solicitudId=") + s.id + QStringLiteral(" | consecutivo=") +
                              s.consecutivo + QStringLiteral(" | solicitados=") + cantidad +
                              QStringLiteral(" | totalEquiposMemoria=") + QString::number(totalEquipos) +
                              QStringLiteral(" | coincidentes=") + encontrados);
    for (const EquipoSeguimiento& e : s.equipos) {
        diagnostico::escribir(diagnostico::categoria::laboratorio(), QString(),
                              QStringLiteral("KORVAN EQUIPO | equipoId=") + e.id + QStringLiteral(" | servicioTecnicoId=") + s.id +
                                  QStringLiteral(" | coincide=true"));
    }
}

}  // namespace

// Starts with no rows, _puedeRecibir false and serials counting from 1. Serial 0 is never handed
// out, so it can mark top-level indices.
ModeloSeguimientoIngresos::ModeloSeguimientoIngresos(QObject* padre) : QAbstractItemModel(padre) {}

void ModeloSeguimientoIngresos::establecer(const std::vector<SolicitudIngresoModel>& solicitudes,
                                           const std::vector<EquipoEnServicioModel>& equipos,
                                           const NombreUsuario& nombreUsuario, bool puedeRecibir) {
    // 1. The requests in their order (of two with one id the first), and their items in one pass.
    std::vector<SolicitudSeguimiento> nuevas;
    // origen runs parallel to nuevas, and posicion maps a request id to its slot in both. A
    // repeated id is skipped before any of the three grows, so the first occurrence wins.
    nuevas.reserve(solicitudes.size());
    std::vector<const SolicitudIngresoModel*> origen;
    origen.reserve(solicitudes.size());
    QHash<QString, int> posicion;
    posicion.reserve(static_cast<qsizetype>(solicitudes.size()));
    for (const SolicitudIngresoModel& s : solicitudes) {
        if (posicion.contains(s.id)) continue;
        posicion.insert(s.id, static_cast<int>(nuevas.size()));
        // When there is no name callback, or it returns an empty name, the requester id itself is
        // shown.
        QString solicitante = nombreUsuario ? nombreUsuario(s.solicitadoPorId) : QString();
        nuevas.push_back({.id = s.id,
                          .consecutivo = s.consecutivo,
                          .tipoSolicitud = s.tipoSolicitud,
                          .estadoConsolidado = {},
                          .solicitante = solicitante.isEmpty() ? s.solicitadoPorId : solicitante,
                          .fechaSolicitud = fechaDe(s.fechaSolicitud),
                          .cantidadEquipos = s.cantidadEquipos,
                          .masiva = rr::esMasiva(s),
                          .equipos = {}});
        // The reserve is capped between 0 and 64, so a negative or very large requested count
        // cannot cause a huge allocation.
        nuevas.back().equipos.reserve(static_cast<std::size_t>(std::clamp<qint64>(s.cantidadEquipos, 0, 64)));
        origen.push_back(&s);
    }
    for (const EquipoEnServicioModel& e : equipos) {
        // Items with no request id, an empty one, or an id that matches no kept request are
        // dropped. Items that are kept stay in the list's order within their request.
        if (!e.solicitudId || e.solicitudId->isEmpty()) continue;
        const auto donde = posicion.constFind(*e.solicitudId);
        if (donde == posicion.cend()) continue;
        // origen points into the caller's solicitudes, so it is valid only during this call.
        const ClienteEquipo cliente = clienteDeEquipo(e, origen[static_cast<std::size_t>(*donde)]);
        nuevas[static_cast<std::size_t>(*donde)].equipos.push_back({.id = texto(e.id),
                                                                      .consecutivo = e.consecutivo,
                                                                      .cliente = cliente.nombre,
                                                                      .nit = cliente.nit,
                                                                      .tipoEquipo = texto(e.tipoEquipo),
                                                                      .serial = texto(e.serial),
                                                                      .serialInterno = texto(e.serialInterno),
                                                                      .marca = texto(e.marca),
                                                                      .modelo = texto(e.modelo),
                                                                      .estado = e.estado,
                                                                      .estadoRecepcion = e.estadoRecepcion});
    }
    // The consolidated state needs every grouped item's state, so it is worked out only after all
    // items are placed. One buffer is reused for every request.
    std::vector<QString> estados;
    for (std::size_t i = 0; i < nuevas.size(); ++i) {
        estados.clear();
        for (const EquipoSeguimiento& e : nuevas[i].equipos) estados.push_back(e.estado);
        nuevas[i].estadoConsolidado = rr::estadoSolicitudConsolidado(*origen[i], estados);
    }

    // 2. The diagnostic lines of the requests that are new or changed.
    QHash<QString, int> anteriores;
    // The old rows are indexed by id before any change, so "new or changed" is judged against what
    // the model showed before this call.
    anteriores.reserve(static_cast<qsizetype>(_filas.size()));
    for (std::size_t i = 0; i < _filas.size(); ++i) anteriores.insert(_filas[i].solicitud.id, static_cast<int>(i));
    const qsizetype total = static_cast<qsizetype>(equipos.size());
    for (const SolicitudSeguimiento& s : nuevas) {
        const auto antes = anteriores.constFind(s.id);
        // A request is logged when its id is new or any field of its built value differs, items
        // included. Repeating a call with identical lists logs nothing.
        if (antes == anteriores.cend() || !(_filas[static_cast<std::size_t>(*antes)].solicitud == s)) registrarDiagnostico(s, total);
    }

    // 3. The rows change in place. A change of the right to receive changes every row's shape.
    if (puedeRecibir != _puedeRecibir) {
        // A change of the reception right alters which children exist (recibirMasiva) and the item
        // texts, so every row is built again under one reset instead of being compared.
        beginResetModel();
        _puedeRecibir = puedeRecibir;
        _filas.clear();
        for (SolicitudSeguimiento& s : nuevas) _filas.push_back(nuevaFila(std::move(s)));
        rehacerSeriales();
        endResetModel();
        return;
    }
    // Requests that left, in runs from the end.
    for (int fin = static_cast<int>(_filas.size()) - 1; fin >= 0;) {
        // Rows are scanned from the end, so erasing a run never shifts the rows still to be
        // visited. For example, rows A,B,C,D with only A still present remove B..D as one range,
        // 1..3.
        if (posicion.contains(_filas[static_cast<std::size_t>(fin)].solicitud.id)) {
            --fin;
            continue;
        }
        int inicio = fin;
        while (inicio > 0 && !posicion.contains(_filas[static_cast<std::size_t>(inicio - 1)].solicitud.id)) --inicio;
        beginRemoveRows({}, inicio, fin);
        _filas.erase(_filas.begin() + inicio, _filas.begin() + fin + 1);
        // The serial map is rebuilt before endRemoveRows, so views reacting to the removal resolve
        // child indices to the shifted rows.
        rehacerSeriales();
        endRemoveRows();
        fin = inicio - 1;
    }
    // The requests that stay keep their order in the holder's list; should they not, the rows are
    // laid anew.
    const bool enOrden = std::is_sorted(_filas.begin(), _filas.end(), [&](const Fila& a, const Fila& b) {
        // After the removals every remaining row's id is in posicion, so value() never falls back
        // to its default here.
        return posicion.value(a.solicitud.id) < posicion.value(b.solicitud.id);
    });
    if (!enOrden) {
        beginResetModel();
        _filas.clear();
        for (SolicitudSeguimiento& s : nuevas) _filas.push_back(nuevaFila(std::move(s)));
        rehacerSeriales();
        endResetModel();
        return;
    }
    // New requests in runs at their place; the others change in place.
    std::size_t actual = 0;
    for (std::size_t i = 0; i < nuevas.size();) {
        // Because the remaining rows follow posicion's order, each old row is met in turn as
        // nuevas is walked, and actual only moves forward.
        if (actual < _filas.size() && _filas[actual].solicitud.id == nuevas[i].id) {
            actualizarFila(static_cast<int>(actual), std::move(nuevas[i]));
            ++actual;
            ++i;
            continue;
        }
        // Collects the run of new requests before the next existing row, or up to the end once no
        // old rows remain. For example, old A,C and new A,B,C,D give: A updated; B inserted at row
        // 1; C updated; D inserted at row 3.
        const QString siguiente = actual < _filas.size() ? _filas[actual].solicitud.id : QString();
        std::size_t fin = i;
        while (fin < nuevas.size() && (actual >= _filas.size() || nuevas[fin].id != siguiente)) ++fin;
        const int cuantas = static_cast<int>(fin - i);
        beginInsertRows({}, static_cast<int>(actual), static_cast<int>(actual) + cuantas - 1);
        std::vector<Fila> bloque;
        bloque.reserve(static_cast<std::size_t>(cuantas));
        for (std::size_t j = i; j < fin; ++j) bloque.push_back(nuevaFila(std::move(nuevas[j])));
        _filas.insert(_filas.begin() + static_cast<std::ptrdiff_t>(actual), std::make_move_iterator(bloque.begin()),
                      std::make_move_iterator(bloque.end()));
        // Inserted rows shift the rows after them, so the serial map is rebuilt before the views
        // are told.
        rehacerSeriales();
        endInsertRows();
        actual += static_cast<std::size_t>(cuantas);
        i = fin;
    }
}

// The key packs the instant and the UTC flag into one integer. The same instant seen as UTC and as
// local time gives two keys differing by 1, because each may show another day.
QString ModeloSeguimientoIngresos::fechaDe(const FechaHora& fecha) {
    // Reading a local date's fields asks the C library for the zone: the texts are kept, since
    // every change of the lists shows the same dates again.
    const qint64 clave = fecha.microsegundosDesdeEpoca() * 2 + (fecha.esUtc() ? 1 : 0);
    const auto hecha = _fechas.constFind(clave);
    if (hecha != _fechas.cend()) return *hecha;
    // The cache is emptied whole when it reaches 20000 texts, which bounds its memory at the cost
    // of recomputing dates.
    if (_fechas.size() >= 20000) _fechas.clear();
    const QString texto = fechaCorta(fecha);
    _fechas.insert(clave, texto);
    return texto;
}

std::vector<ModeloSeguimientoIngresos::Hijo> ModeloSeguimientoIngresos::hijosDe(const SolicitudSeguimiento& s) const {
    // The information child is always first. That keeps its key at position 0, so actualizarFila
    // always counts it in the kept prefix.
    std::vector<Hijo> hijos{{TipoFila::informacion}};
    if (s.equipos.empty()) {
        hijos.push_back({TipoFila::sinEquipos});
    } else if (s.masiva) {
        // A mass request with items but without the reception right has only the information
        // child.
        if (_puedeRecibir) hijos.push_back({TipoFila::recibirMasiva});
    } else {
        hijos.reserve(s.equipos.size() + 1);
        for (std::size_t i = 0; i < s.equipos.size(); ++i) hijos.push_back({TipoFila::equipo, static_cast<int>(i)});
    }
    return hijos;
}

QString ModeloSeguimientoIngresos::claveHijo(const SolicitudSeguimiento& s, const Hijo& h) {
    switch (h.tipo) {
        // The fixed keys never collide with each other, so the non-item children of two versions
        // match by kind.
        case TipoFila::informacion: return QStringLiteral("#informacion");
        case TipoFila::sinEquipos: return QStringLiteral("#sinEquipos");
        case TipoFila::recibirMasiva: return QStringLiteral("#recibirMasiva");
        // Item children match by item id, so an item that moves within the list keeps its row only
        // while it stays inside the unchanged prefix or suffix.
        case TipoFila::equipo: return s.equipos[static_cast<std::size_t>(h.equipo)].id;
        // A request row is never a child, so this case yields an empty key.
        case TipoFila::solicitud: break;
    }
    return {};
}

ModeloSeguimientoIngresos::Fila ModeloSeguimientoIngresos::nuevaFila(SolicitudSeguimiento s) {
    // Every new row takes a fresh serial, so an index held from a removed row never resolves to a
    // later row.
    Fila f{.solicitud = std::move(s), .hijos = {}, .serial = _siguienteSerial++};
    f.hijos = hijosDe(f.solicitud);
    return f;
}

void ModeloSeguimientoIngresos::rehacerSeriales() {
    // Maps each serial to its current row. Any insertion, removal or reset moves rows, and
    // parent(), solicitudDe, tipoDe and equipoDe would otherwise read the wrong row.
    _filaDeSerial.clear();
    _filaDeSerial.reserve(static_cast<qsizetype>(_filas.size()));
    for (std::size_t i = 0; i < _filas.size(); ++i) _filaDeSerial.insert(_filas[i].serial, static_cast<int>(i));
}

void ModeloSeguimientoIngresos::actualizarFila(int fila, SolicitudSeguimiento nueva) {
    Fila& f = _filas[static_cast<std::size_t>(fila)];
    // An identical request emits nothing, so an unchanged call costs no repaints.
    if (f.solicitud == nueva) return;
    const SolicitudSeguimiento& vieja = f.solicitud;
    const std::vector<Hijo> hijos = hijosDe(nueva);
    // The top row is redrawn only when a field it shows changes. The information child also
    // redraws for the requester, the date or the item count.
    const QModelIndex padre = index(fila, 0);
    // These four fields match what textos shows for a request row.
    const bool cabecera = vieja.consecutivo != nueva.consecutivo || vieja.tipoSolicitud != nueva.tipoSolicitud ||
                          vieja.estadoConsolidado != nueva.estadoConsolidado || vieja.cantidadEquipos != nueva.cantidadEquipos;
    const bool informacion = cabecera || vieja.solicitante != nueva.solicitante ||
                             vieja.fechaSolicitud != nueva.fechaSolicitud || vieja.equipos.size() != nueva.equipos.size();

    // The children whose key stays at the start and at the end; those between leave and come.
    const std::size_t antes = f.hijos.size();
    std::size_t prefijo = 0;
    // Example: old children info,e1,e2,e3 and new children info,e1,e3 give prefix 2 and suffix 1.
    // Only old row 2 (e2) is removed, and nothing is inserted.
    while (prefijo < antes && prefijo < hijos.size() && claveHijo(vieja, f.hijos[prefijo]) == claveHijo(nueva, hijos[prefijo])) {
        ++prefijo;
    }
    std::size_t sufijo = 0;
    // Both bounds stop the suffix from overlapping the prefix, so no child is counted twice when
    // one list is a prefix of the other.
    while (sufijo < antes - prefijo && sufijo < hijos.size() - prefijo &&
           claveHijo(vieja, f.hijos[antes - 1 - sufijo]) == claveHijo(nueva, hijos[hijos.size() - 1 - sufijo])) {
        ++sufijo;
    }
    // Which kept children show something else now.
    std::vector<bool> cambiados(hijos.size(), false);
    for (std::size_t k = 0; k < hijos.size(); ++k) {
        if (k >= prefijo && k < hijos.size() - sufijo) continue;
        // A kept suffix child at new position k had old position antes minus its distance from the
        // end. With 4 old and 3 new children, k=2 maps to old 3.
        const Hijo& viejo = k < prefijo ? f.hijos[k] : f.hijos[antes - (hijos.size() - k)];
        if (hijos[k].tipo == TipoFila::equipo) {
            // Item children are compared by their whole value, so a change of state or serial
            // redraws just that row.
            cambiados[k] = !(vieja.equipos[static_cast<std::size_t>(viejo.equipo)] ==
                             nueva.equipos[static_cast<std::size_t>(hijos[k].equipo)]);
        } else {
            // Of the fixed children only the information block shows request fields. sinEquipos
            // and recibirMasiva have fixed texts.
            cambiados[k] = hijos[k].tipo == TipoFila::informacion && informacion;
        }
    }
    // The children that leave go while the old request is still held, which they point into.
    if (antes - prefijo - sufijo > 0) {
        beginRemoveRows(padre, static_cast<int>(prefijo), static_cast<int>(antes - sufijo) - 1);
        f.hijos.erase(f.hijos.begin() + static_cast<std::ptrdiff_t>(prefijo),
                      f.hijos.begin() + static_cast<std::ptrdiff_t>(antes - sufijo));
        endRemoveRows();
    }
    // The kept children now point at their items in the new request.
    f.solicitud = std::move(nueva);
    for (std::size_t k = 0; k < prefijo; ++k) f.hijos[k] = hijos[k];
    // Kept children are rewritten with the new item positions, since an item's index can shift
    // even while its key stays.
    for (std::size_t k = 0; k < sufijo; ++k) f.hijos[prefijo + k] = hijos[hijos.size() - sufijo + k];
    if (hijos.size() - prefijo - sufijo > 0) {
        beginInsertRows(padre, static_cast<int>(prefijo), static_cast<int>(hijos.size() - sufijo) - 1);
        // Once removals are done, f.hijos holds exactly prefix plus suffix, already equal to the
        // head and tail of hijos. Assigning the full list fills in the middle.
        f.hijos = hijos;
        endInsertRows();
    }
    if (cabecera) emit dataChanged(padre, padre);
    for (std::size_t k = 0; k < hijos.size(); ++k) {
        if (!cambiados[k]) continue;
        const QModelIndex hijo = index(static_cast<int>(k), 0, padre);
        emit dataChanged(hijo, hijo);
    }
}

const SolicitudSeguimiento* ModeloSeguimientoIngresos::solicitudDe(const QModelIndex& indice) const {
    if (!indice.isValid() || indice.model() != this) return nullptr;
    // A top-level index carries 0, so its own row is the request.
    if (indice.internalId() == 0) return &_filas[static_cast<std::size_t>(indice.row())].solicitud;
    // A child carries its parent's serial. A serial not in the map, from a row since removed,
    // gives no request.
    const int fila = _filaDeSerial.value(indice.internalId(), -1);
    return fila < 0 ? nullptr : &_filas[static_cast<std::size_t>(fila)].solicitud;
}

ModeloSeguimientoIngresos::TipoFila ModeloSeguimientoIngresos::tipoDe(const QModelIndex& indice) const {
    if (!indice.isValid() || indice.internalId() == 0) return TipoFila::solicitud;
    const int fila = _filaDeSerial.value(indice.internalId(), -1);
    if (fila < 0) return TipoFila::solicitud;
    // The child's row selects its entry in the parent's current children.
    return _filas[static_cast<std::size_t>(fila)].hijos[static_cast<std::size_t>(indice.row())].tipo;
}

const EquipoSeguimiento* ModeloSeguimientoIngresos::equipoDe(const QModelIndex& indice) const {
    if (!indice.isValid() || indice.model() != this || indice.internalId() == 0) return nullptr;
    const int fila = _filaDeSerial.value(indice.internalId(), -1);
    if (fila < 0) return nullptr;
    const Fila& f = _filas[static_cast<std::size_t>(fila)];
    const Hijo& h = f.hijos[static_cast<std::size_t>(indice.row())];
    // Only item children point at an item. Information, empty-note and mass-reception children
    // give none.
    return h.tipo == TipoFila::equipo ? &f.solicitud.equipos[static_cast<std::size_t>(h.equipo)] : nullptr;
}

QModelIndex ModeloSeguimientoIngresos::indiceSolicitud(int fila, int hijo) const {
    const QModelIndex padre = index(fila, 0);
    // A negative hijo returns the request row itself, so -1 is not the only value that means "the
    // request".
    return hijo < 0 ? padre : index(hijo, 0, padre);
}

QModelIndex ModeloSeguimientoIngresos::index(int fila, int columna, const QModelIndex& padre) const {
    // Only column 0 exists, and every row of either level spans the whole width.
    if (columna != 0 || fila < 0) return {};
    if (!padre.isValid()) return fila < static_cast<int>(_filas.size()) ? createIndex(fila, 0, quintptr(0)) : QModelIndex();
    // Children have no children, since a parent with a non-zero internal id yields no index. The
    // tree is therefore two levels deep.
    if (padre.internalId() != 0 || padre.row() >= static_cast<int>(_filas.size())) return {};
    const Fila& f = _filas[static_cast<std::size_t>(padre.row())];
    return fila < static_cast<int>(f.hijos.size()) ? createIndex(fila, 0, f.serial) : QModelIndex();
}

QModelIndex ModeloSeguimientoIngresos::parent(const QModelIndex& indice) const {
    if (!indice.isValid() || indice.internalId() == 0) return {};
    const int fila = _filaDeSerial.value(indice.internalId(), -1);
    // The parent of a child is the top row found through the serial, never through any row stored
    // in the index.
    return fila < 0 ? QModelIndex() : createIndex(fila, 0, quintptr(0));
}

int ModeloSeguimientoIngresos::rowCount(const QModelIndex& padre) const {
    if (!padre.isValid()) return static_cast<int>(_filas.size());
    // Child rows and rows past the end report no children.
    if (padre.internalId() != 0 || padre.column() != 0 || padre.row() >= static_cast<int>(_filas.size())) return 0;
    return static_cast<int>(_filas[static_cast<std::size_t>(padre.row())].hijos.size());
}

int ModeloSeguimientoIngresos::columnCount(const QModelIndex&) const { return 1; }

Qt::ItemFlags ModeloSeguimientoIngresos::flags(const QModelIndex& indice) const {
    // Rows are enabled but never selectable or editable.
    return indice.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QStringList ModeloSeguimientoIngresos::textos(const QModelIndex& indice) const {
    const SolicitudSeguimiento* s = solicitudDe(indice);
    if (!s) return {};
    switch (tipoDe(indice)) {
        case TipoFila::solicitud:
            // The request row shows three lines: consecutive, type with the requested item count,
            // and the consolidated state.
            return {s->consecutivo, s->tipoSolicitud + QStringLiteral(" • ") + QString::number(s->cantidadEquipos) + QStringLiteral(" equipos"),
                    s->estadoConsolidado};
        case TipoFila::informacion:
            return {QStringLiteral("Información del ingreso"), QStringLiteral("Solicitado por: ") + s->solicitante,
                    QStringLiteral("Fecha de solicitud: ") + s->fechaSolicitud,
                    QStringLiteral("Equipos registrados: ") + QString::number(s->equipos.size()) + QStringLiteral(" de ") +
                        QString::number(s->cantidadEquipos)};
        case TipoFila::sinEquipos: return {QStringLiteral("No hay equipos registrados para esta solicitud.")};
        case TipoFila::recibirMasiva: return {QStringLiteral("Recibir equipos")};
        case TipoFila::equipo: {
            const EquipoSeguimiento& e = *equipoDe(indice);
            QStringList lineas{e.consecutivo, rr::oTexto(e.cliente, QStringLiteral("Sin empresa")),
                               QStringLiteral("NIT: ") + rr::oTexto(e.nit, QStringLiteral("No registrado")),
                               rr::oTexto(e.tipoEquipo, QStringLiteral("Equipo")), e.estado,
                               QStringLiteral("Serial: ") + rr::oTexto(e.serial, QStringLiteral("No aplica")) +
                                   QStringLiteral("   Serial interno: ") + rr::oTexto(e.serialInterno, QStringLiteral("No aplica")) +
                                   QStringLiteral("   Marca: ") + rr::oTexto(e.marca, QStringLiteral("-")) +
                                   QStringLiteral("   Modelo: ") + rr::oTexto(e.modelo, QStringLiteral("-")),
                               QStringLiteral("Recepción: ") + e.estadoRecepcion};
            // The button's caption is a line of the item's texts only when reception is allowed,
            // matching kRolBoton for item rows.
            if (_puedeRecibir) lineas << QStringLiteral("Recibir equipo");
            return lineas;
        }
    }
    return {};
}

QVariant ModeloSeguimientoIngresos::data(const QModelIndex& indice, int rol) const {
    if (!indice.isValid()) return {};
    const TipoFila tipo = tipoDe(indice);
    switch (rol) {
        case Qt::DisplayRole:
        // The accessible text is the same joined lines, so screen readers read what is painted.
        case Qt::AccessibleTextRole: return textos(indice).join(u'\n');
        case kRolTipo: return static_cast<int>(tipo);
        // The mass-reception child exists only when reception is allowed, so its button needs no
        // further check.
        case kRolBoton: return tipo == TipoFila::recibirMasiva || (tipo == TipoFila::equipo && _puedeRecibir);
        case kRolBotonHabilitado:
            if (tipo == TipoFila::recibirMasiva) return true;
            // An item's button is enabled only when the reception right is held and
            // rr::recepcionHabilitada accepts its state.
            if (tipo == TipoFila::equipo) return _puedeRecibir && rr::recepcionHabilitada(equipoDe(indice)->estado);
            return false;
        case kRolClave: {
            // Item rows are keyed by the item id, and every other row by its request's id. A stale
            // index gives an empty key.
            if (const EquipoSeguimiento* e = equipoDe(indice)) return e->id;
            const SolicitudSeguimiento* s = solicitudDe(indice);
            return s ? s->id : QString();
        }
        default: return {};
    }
}

}  // namespace korvan
