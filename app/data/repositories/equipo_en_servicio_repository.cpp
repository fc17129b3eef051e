/*
 * Reads and writes rows of equipos_en_servicio by building SQL from the field list
 * camposEquipoEnServicio, with the id always first. Reads use one of two cached SELECT texts, with
 * or without the image columns, and equipoDeFila maps each row back by walking the same field list
 * in the same order, so the two must stay aligned. Writes turn each field into a ValorSql through
 * valorDeCampo. Updates skip image texts a record did not read, and the download path runs a
 * cached upsert that can leave the stored photo out. Queued operations, drafts and sliced reads
 * are handed to SyncPendientesRepository, BorradorIngresoEquipoRepository and
 * leerRegistrosPorTramos.
 */
#include "repositories/equipo_en_servicio_repository.h"

#include "database/app_database.h"
#include "database/tablas/equipos_en_servicio.h"
#include "repositories/borrador_ingreso_equipo_repository.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/sync_pendientes_repository.h"
#include "cola/modulos_api.h"
#include "utils/errores.h"
#include "utils/json.h"

#include <QStringList>

#include <algorithm>

namespace korvan {

namespace {

// This is the number of ids in each IN list of conFotoLocal. For example, 1200 ids run three
// queries with 500, 500 and 200 placeholders, which keeps the parameter count of each statement
// bounded.
constexpr int kIdsPorConsulta = 500;
// A list read takes about sixty columns a row: slices of this many rows keep each turn short.
constexpr int kEquiposPorTramo = 1000;

// The columns a read brings: the id and every stored field, the images only when asked.
QString columnasLeidas(bool conImagenes) {
    // The id leads, so the field columns start at position 1, which is where equipoDeFila begins
    // reading.
    QStringList columnas{QStringLiteral("id")};
    for (const CampoEquipoEnServicio& c : camposEquipoEnServicio()) {
        if (conImagenes || !c.imagen) columnas << QString::fromLatin1(c.columna);
    }
    return columnas.join(QStringLiteral(", "));
}

// Both texts are built once, on the first call, as function-local statics, so the returned
// references stay valid. _leerUno compares its SQL against selectEquipos(true) to learn whether
// the images were read.
const QString& selectEquipos(bool conImagenes) {
    static const QString conTodas = QStringLiteral("SELECT ") + columnasLeidas(true) + QStringLiteral(" FROM equipos_en_servicio");
    static const QString sinImagenes =
        QStringLiteral("SELECT ") + columnasLeidas(false) + QStringLiteral(" FROM equipos_en_servicio");
    return conImagenes ? conTodas : sinImagenes;
}

// A stored accessories text: the text form of each element of a JSON array; anything else
// (not JSON, another JSON value, nothing) is the empty list.
QStringList accesoriosGuardados(const std::optional<QString>& texto) {
    QStringList lista;
    // A null or empty text returns the empty list without any parsing.
    if (!texto || texto->isEmpty()) return lista;
    // The list this store writes (plain texts) is read without building a JSON value.
    if (const std::optional<std::vector<QStringView>> simples = json::listaDeTextosSimples(*texto)) {
        lista.reserve(static_cast<qsizetype>(simples->size()));
        for (const QStringView a : *simples) lista << a.toString();
        return lista;
    }
    // This fallback handles arrays that hold values other than plain texts: each element becomes
    // its text form through json::textoForma.
    const std::optional<Json> valor = json::parsear(*texto);
    if (!valor || !valor->is_array()) return lista;
    for (const Json& elemento : *valor) lista << json::textoForma(elemento);
    return lista;
}

QString textoAccesorios(const QStringList& accesorios) { return json::textoDeTextos(accesorios); }

// The value of column `columna`, which the reads' own SELECT puts at `posicion`.
const ValorSql& valorEn(const FilaSql& fila, std::size_t posicion, const char* columna) {
    static const ValorSql nulo;
    const auto& nombres = fila.nombres();
    // This is the fast path. The name at the expected position is still checked, so a row whose
    // columns come in another order falls back to a lookup by name.
    if (posicion < nombres.size() && posicion < fila.valores().size() && nombres[posicion] == QLatin1String(columna)) {
        return fila.valores()[posicion];
    }
    // A column missing from the row yields the static null value. It is static because it is
    // returned by reference and must outlive the call.
    const ValorSql* v = fila.valor(QString::fromLatin1(columna));
    return v ? *v : nulo;
}

// Absent text fields become "", an absent list becomes the empty list, and other optional fields
// stay absent when the column is null. imagenesLeidas records whether the image columns were
// selected, so that actualizar knows whether to write them.
EquipoEnServicioModel equipoDeFila(const FilaSql& fila, bool conImagenes) {
    EquipoEnServicioModel e;
    e.id = fila.texto(u"id");
    e.imagenesLeidas = conImagenes;
    // The columns come in the order of the field list, after the id (selectEquipos).
    std::size_t posicion = 1;
    for (const CampoEquipoEnServicio& c : camposEquipoEnServicio()) {
        // Image fields are skipped here exactly as columnasLeidas(false) leaves them out, so
        // posicion keeps matching the columns of the SELECT.
        if (c.imagen && !conImagenes) continue;
        const ValorSql& valor = valorEn(fila, posicion++, c.columna);
        std::visit(
            [&](auto miembro) {
                using T = std::remove_cvref_t<decltype(e.*miembro)>;
                if constexpr (std::is_same_v<T, QStringList>) {
                    // The list is stored as JSON text and decoded by accesoriosGuardados.
                    e.*miembro = accesoriosGuardados(leerCampo<QString>(valor));
                } else if constexpr (std::is_same_v<T, QString>) {
                    e.*miembro = leerCampo<QString>(valor).value_or(QString());
                } else if constexpr (std::is_same_v<T, FechaHora>) {
                    std::optional<FechaHora> fecha = leerCampo<FechaHora>(valor);
                    // A null or unreadable date is read as the current time, so two reads of such
                    // a row give different values.
                    e.*miembro = fecha ? *fecha : FechaHora::ahora();
                } else {
                    // The remaining members are std::optional; reading their value_type leaves
                    // them absent when the column is null.
                    e.*miembro = leerCampo<typename T::value_type>(valor);
                }
            },
            c.miembro);
    }
    // An absent or empty delivery state is read as "Conforme".
    if (!e.estadoEntrega || e.estadoEntrega->isEmpty()) e.estadoEntrega = QStringLiteral("Conforme");
    return e;
}

ValorSql valorDeCampo(const EquipoEnServicioModel& e, const CampoEquipoEnServicio& c) {
    // An absent solicitudId is written as an empty string rather than as NULL. The other fields go
    // through aValorSql, and lists go through textoAccesorios as JSON text.
    if (c.miembro == CampoEquipoEnServicio::Miembro(&EquipoEnServicioModel::solicitudId)) {
        return e.solicitudId.value_or(QString());
    }
    return std::visit(
        [&](auto miembro) -> ValorSql {
            using T = std::remove_cvref_t<decltype(e.*miembro)>;
            if constexpr (std::is_same_v<T, QStringList>) {
                return textoAccesorios(e.*miembro);
            } else {
                return aValorSql(e.*miembro);
            }
        },
        c.miembro);
}

// This matches fotoEquipo only, not the other image fields.
bool esFoto(const CampoEquipoEnServicio& c) {
    return c.miembro == CampoEquipoEnServicio::Miembro(&EquipoEnServicioModel::fotoEquipo);
}

// The download's insert-or-update of every stored field, or of all but the photo (a stored photo
// that stays): made once, so that thousands of items of a download run one text.
const QString& sqlGuardarDesdeApi(bool sinFoto) {
    // Each column gets "col = excluded.col", so a conflict on id rewrites every listed column with
    // the incoming value. For example, with fields a and b the text is "INSERT ... (id, a, b)
    // VALUES (?, ?, ?) ON CONFLICT(id) DO UPDATE SET a = excluded.a, b = excluded.b". With
    // sinFoto, foto_equipo is neither inserted nor updated, so an existing row keeps its photo.
    const auto construir = [](bool sinFoto) {
        QStringList columnas{QStringLiteral("id")};
        QStringList asignaciones;
        for (const CampoEquipoEnServicio& c : camposEquipoEnServicio()) {
            if (sinFoto && esFoto(c)) continue;
            const QString columna = QString::fromLatin1(c.columna);
            columnas << columna;
            asignaciones << columna + QStringLiteral(" = excluded.") + columna;
        }
        return QStringLiteral("INSERT INTO equipos_en_servicio (%1) VALUES (%2) ON CONFLICT(id) DO UPDATE SET %3")
            .arg(columnas.join(QStringLiteral(", ")), QStringList(columnas.size(), QStringLiteral("?")).join(QStringLiteral(", ")),
                 asignaciones.join(QStringLiteral(", ")));
    };
    // Each variant is built once, so every item of a download reuses the same text.
    static const QString todas = construir(false);
    static const QString sinLaFoto = construir(true);
    return sinFoto ? sinLaFoto : todas;
}

// Whether the field is written: a record without its images leaves the stored ones it does
// not carry.
bool seEscribe(const EquipoEnServicioModel& e, const CampoEquipoEnServicio& c) {
    // Non-image fields, and every field of a record whose images were read, are always written.
    if (!c.imagen || e.imagenesLeidas) return true;
    // For a record read without images, an image field is written only when it is an optional text
    // member that holds a value.
    const auto* texto = std::get_if<std::optional<QString> EquipoEnServicioModel::*>(&c.miembro);
    return texto && (e.**texto).has_value();
}

}  // namespace

bool EquipoEnServicioRepository::esReferenciaArchivo(const std::optional<QString>& imagen) {
    // The prefix check is case-sensitive; conFotoLocal applies the same 8-character prefix in SQL.
    return imagen && imagen->startsWith(QStringLiteral("archivo:"));
}

std::vector<EquipoEnServicioModel> EquipoEnServicioRepository::obtenerTodos() {
    std::vector<EquipoEnServicioModel> equipos;
    for (const FilaSql& fila : _db.consultar(selectEquipos(false))) equipos.push_back(equipoDeFila(fila, false));
    return equipos;
}

QCoro::Task<std::vector<EquipoEnServicioModel>> EquipoEnServicioRepository::obtenerTodosPorTramos(
    QPointer<QObject> dueno, QPointer<AppDatabase> db) {
    return leerRegistrosPorTramos<EquipoEnServicioModel>(std::move(dueno), std::move(db), selectEquipos(false),
                                                         [](const FilaSql& fila) { return equipoDeFila(fila, false); },
                                                         kEquiposPorTramo);
}

std::optional<EquipoEnServicioModel> EquipoEnServicioRepository::_leerUno(const QString& sql, const QString& id) {
    // ON CONFLICT(id) elsewhere relies on id being unique, so this returns at most one row.
    const std::vector<FilaSql> filas = _db.consultar(sql + QStringLiteral(" WHERE id = ?"), {id});
    if (filas.empty()) return std::nullopt;
    return equipoDeFila(filas.front(), sql == selectEquipos(true));
}

std::optional<EquipoEnServicioModel> EquipoEnServicioRepository::obtenerPorId(const QString& id) {
    return _leerUno(selectEquipos(true), id);
}

std::optional<EquipoEnServicioModel> EquipoEnServicioRepository::obtenerParaLista(const QString& id) {
    return _leerUno(selectEquipos(false), id);
}

void EquipoEnServicioRepository::eliminar(const QString& id) {
    const EquiposEnServicioTable& t = _db.equiposEnServicio();
    _db.eliminar(t, t.id().igual(id));
}

std::optional<QString> EquipoEnServicioRepository::estadoGuardado(const QString& id) {
    const std::vector<FilaSql> filas =
        _db.consultar(QStringLiteral("SELECT estado FROM equipos_en_servicio WHERE id = ?"), {id});
    if (filas.empty()) return std::nullopt;
    return filas.front().texto(u"estado");
}

void EquipoEnServicioRepository::insertar(const EquipoEnServicioModel& equipo) {
    QStringList columnas{QStringLiteral("id")};
    // An absent id is bound as an empty string; every field is inserted, the images included.
    std::vector<ValorSql> valores{equipo.id.value_or(QString())};
    for (const CampoEquipoEnServicio& c : camposEquipoEnServicio()) {
        columnas << QString::fromLatin1(c.columna);
        valores.push_back(valorDeCampo(equipo, c));
    }
    const QString sql = QStringLiteral("INSERT INTO equipos_en_servicio (%1) VALUES (%2)")
                            .arg(columnas.join(QStringLiteral(", ")),
                                 QStringList(columnas.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    _db.ejecutarCambio(sql, valores, {&_db.equiposEnServicio()});
}

void EquipoEnServicioRepository::actualizar(const EquipoEnServicioModel& equipo) {
    if (!equipo.id || equipo.id->isEmpty()) throw Fallo(QStringLiteral("No se puede actualizar un equipo sin ID."));
    QStringList asignaciones;
    std::vector<ValorSql> valores;
    for (const CampoEquipoEnServicio& c : camposEquipoEnServicio()) {
        if (!seEscribe(equipo, c)) continue;
        asignaciones << QString::fromLatin1(c.columna) + QStringLiteral(" = ?");
        valores.push_back(valorDeCampo(equipo, c));
    }
    // The id is bound last so that it fills the WHERE placeholder that follows all the SET
    // placeholders.
    valores.push_back(*equipo.id);
    _db.ejecutarCambio(QStringLiteral("UPDATE equipos_en_servicio SET %1 WHERE id = ?").arg(asignaciones.join(QStringLiteral(", "))),
                       valores, {&_db.equiposEnServicio()});
}

void EquipoEnServicioRepository::cambiarEstado(const QString& id, const QString& estado) {
    const EquiposEnServicioTable& t = _db.equiposEnServicio();
    EquiposEnServicioCompanion valores;
    valores.estado = estado;
    // Only estado is set in the companion that is passed to the update.
    _db.actualizar(t, valores, t.id().igual(id));
}

void EquipoEnServicioRepository::guardarOActualizarDesdeApi(const EquipoEnServicioModel& equipo) {
    if (!equipo.id || equipo.id->isEmpty()) throw Fallo(QStringLiteral("No se puede sincronizar un equipo sin ID."));
    // A queued local operation for this id takes precedence: the server copy is dropped without
    // being written.
    if (SyncPendientesRepository(_db).tienePendienteDeRegistro(modulos::equiposEnServicio, *equipo.id)) return;
    // The photo is kept only when the server sends a file reference and the stored photo is a real
    // local value. The empty set that follows skips the pending check, which has already been done
    // above.
    const bool conservarFoto = esReferenciaArchivo(equipo.fotoEquipo) && !conFotoLocal({*equipo.id}).isEmpty();
    guardarOActualizarDesdeApi(equipo, {}, conservarFoto);
}

bool EquipoEnServicioRepository::guardarOActualizarDesdeApi(const EquipoEnServicioModel& equipo,
                                                            const QSet<QString>& conPendientes, bool conservarFoto) {
    if (!equipo.id || equipo.id->isEmpty()) throw Fallo(QStringLiteral("No se puede sincronizar un equipo sin ID."));
    // Returns false without writing, so a batch can count the items that were written.
    if (conPendientes.contains(*equipo.id)) return false;
    std::vector<ValorSql> valores;
    valores.reserve(camposEquipoEnServicio().size() + 1);
    valores.emplace_back(*equipo.id);
    for (const CampoEquipoEnServicio& c : camposEquipoEnServicio()) {
        // The photo value is left out so that the bound values match the columns of the sinFoto
        // statement.
        if (conservarFoto && esFoto(c)) continue;
        valores.push_back(valorDeCampo(equipo, c));
    }
    _db.ejecutarCambio(sqlGuardarDesdeApi(conservarFoto), valores, {&_db.equiposEnServicio()});
    return true;
}

QSet<QString> EquipoEnServicioRepository::conFotoLocal(const QStringList& ids) {
    QSet<QString> resultado;
    for (qsizetype inicio = 0; inicio < ids.size(); inicio += kIdsPorConsulta) {
        // mid clamps the last slice, so a partial final slice just has fewer placeholders. An
        // empty list runs no query.
        const QStringList tramo = ids.mid(inicio, kIdsPorConsulta);
        std::vector<ValorSql> valores(tramo.begin(), tramo.end());
        const QString sql = QStringLiteral("SELECT id FROM equipos_en_servicio WHERE id IN (%1) AND foto_equipo IS NOT NULL "
                                           "AND foto_equipo <> '' AND substr(foto_equipo, 1, 8) <> 'archivo:'")
                                .arg(QStringList(tramo.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        // A row with no id text contributes an empty string to the set.
        for (const FilaSql& fila : _db.consultar(sql, valores)) resultado.insert(fila.texto(u"id").value_or(QString()));
    }
    return resultado;
}

void EquipoEnServicioRepository::guardarBorradorIngreso(const Json& datos, const QString& id) {
    // The draft is stored at index 0 of the walk-in reception group, so each id holds one draft
    // there.
    BorradorIngresoEquipoRepository(_db).guardar(
        {.id = id, .solicitudId = BorradorIngresoEquipoRepository::kGrupoRecepcionIndividual, .indice = 0, .datos = datos});
}

std::optional<Json> EquipoEnServicioRepository::obtenerBorradorIngreso(const QString& id) {
    return BorradorIngresoEquipoRepository(_db).obtenerDatos(id);
}

void EquipoEnServicioRepository::eliminarBorradorIngreso(const QString& id) { BorradorIngresoEquipoRepository(_db).eliminarPorId(id); }

}  // namespace korvan
