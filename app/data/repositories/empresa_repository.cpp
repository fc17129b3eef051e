/*
 * Manages the local companies: reads them whole or in slices, adds them with a NIT uniqueness
 * check, stores server copies, and deletes a company together with everything that hangs from it.
 * `NitsEmpresas` caches each company's normalized NIT and rebuilds that cache only when SQLite's
 * total_changes count has moved since it was last filled, so a download can reuse one cache across
 * many writes. A deletion runs in one transaction: `Cascada` gathers the dependent rows' ids,
 * deletes children before parents, records the deleted ids per endpoint, and finally drops their
 * queued operations.
 */
#include "repositories/empresa_repository.h"

#include "database/app_database.h"
#include "database/tablas/empresas.h"
#include "database/tablas/borradores_informes_generales.h"
#include "database/tablas/borradores_ingreso_equipos.h"
#include "database/tablas/contactos.h"
#include "database/tablas/equipo_intervenidos.h"
#include "database/tablas/equipos.h"
#include "database/tablas/equipos_en_servicio.h"
#include "database/tablas/evidencias_fotograficas.h"
#include "database/tablas/horarios_empresas.h"
#include "database/tablas/informes_generales.h"
#include "database/tablas/informes_laboratorio.h"
#include "database/tablas/intervenciones.h"
#include "database/tablas/notificaciones.h"
#include "database/tablas/repuestos_utilizados.h"
#include "database/tablas/seguimientos_servicio.h"
#include "database/tablas/servicios_tecnicos.h"
#include "database/tablas/solicitudes_ingresos.h"
#include "database/tablas/sync_pendientes.h"
#include "database/tablas/trazabilidades_equipo.h"
#include "database/tablas/ubicaciones.h"
#include "repositories/borrador_informe_general_repository.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/id_registro.h"
#include "repositories/sync_pendientes_repository.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <QSet>
#include <QStringList>

#include <map>
#include <memory>

namespace korvan {

namespace {
const QString kDiagnostico = QStringLiteral("DIAGNOSTICO ID EMPRESA: ");

// All eight columns, nulls included.
EmpresasCompanion aFila(const EmpresaModel& e, const QString& id) {
    // The model's id may be absent, so the key is set after copying the other columns.
    EmpresasCompanion fila = EmpresasCompanion::desde(e);
    fila.id = id;
    return fila;
}
}  // namespace

std::vector<EmpresaModel> EmpresaRepository::obtenerEmpresas() {
    std::vector<EmpresaModel> empresas;
    for (const Empresa& fila : _db.seleccionar(_db.empresas())) empresas.push_back(fila.como<EmpresaModel>());
    return empresas;
}

QCoro::Task<std::vector<EmpresaModel>> EmpresaRepository::obtenerEmpresasPorTramos(
    QPointer<QObject> dueno, QPointer<AppDatabase> db, std::function<void(const EmpresaModel&)> alLeer) {
    // Shared so that the row callback and this coroutine fill and return the same vector.
    auto empresas = std::make_shared<std::vector<EmpresaModel>>();
    auto lectura = leerPorTramos(dueno, db, QStringLiteral("SELECT * FROM empresas"), [db, empresas, alLeer](const FilaSql& fila) {
        empresas->push_back(db->empresas().mapearFila(fila).como<EmpresaModel>());
        // The caller sees each company as soon as it is read, before the slice ends.
        if (alLeer) alLeer(empresas->back());
    });
    co_await std::move(lectura);
    co_return std::move(*empresas);
}

std::optional<EmpresaModel> EmpresaRepository::buscarPorId(const QString& id) {
    const EmpresasTable& t = _db.empresas();
    const auto fila = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
    if (!fila) return std::nullopt;
    return fila->como<EmpresaModel>();
}

std::int64_t NitsEmpresas::_cambiosDe(AppDatabase& db) {
    // SQLite's count of rows changed on this connection since it opened; any insert, update or
    // delete through it moves the count.
    return db.consultar(QStringLiteral("SELECT total_changes() AS n")).front().entero(u"n").value_or(0);
}

void NitsEmpresas::actualizar(AppDatabase& db) {
    // Skips the rebuild when nothing changed since the last fill; the first call always fills.
    if (_cambiosVistos && *_cambiosVistos == _cambiosDe(db)) return;
    _nitPorId.clear();
    _idsPorNit.clear();
    for (const FilaSql& fila : db.consultar(QStringLiteral("SELECT id, nit FROM empresas"))) {
        // A null id or NIT is read as empty text.
        registrar(fila.texto(u"id").value_or(QString()), fila.texto(u"nit").value_or(QString()));
    }
    // The count is taken after reading, so the cache matches the table as it was read.
    marcarVisto(db);
}

void NitsEmpresas::validar(const QString& nit, const std::optional<QString>& id) const {
    const QString normal = normalizar(nit);
    if (normal.isEmpty()) throw ErrorArgumento(QStringLiteral("El NIT es obligatorio para registrar una empresa."));
    // Walks every id cached under the same normalized NIT. Example: with the NIT held by "A",
    // validating for "A" passes, while validating for "B" or for no id throws.
    for (auto it = _idsPorNit.constFind(normal); it != _idsPorNit.cend() && it.key() == normal; ++it) {
        if (!id || it.value() != *id) {
            throw ErrorEstado(QStringLiteral("El NIT \"") + nit + QStringLiteral("\" ya está registrado en otra empresa."));
        }
    }
}

void NitsEmpresas::registrar(const QString& id, const QString& nit) {
    // Removes the id's previous NIT first, so a company that changes its NIT frees the old one.
    if (const auto anterior = _nitPorId.constFind(id); anterior != _nitPorId.cend()) _idsPorNit.remove(*anterior, id);
    const QString normal = normalizar(nit);
    _nitPorId.insert(id, normal);
    _idsPorNit.insert(normal, id);
}

void NitsEmpresas::marcarVisto(AppDatabase& db) { _cambiosVistos = _cambiosDe(db); }

void EmpresaRepository::_validarNitDisponible(const QString& nit, const std::optional<QString>& excluirId) {
    // A fresh cache on each call, so the whole table is read every time.
    NitsEmpresas nits;
    nits.actualizar(_db);
    nits.validar(nit, excluirId);
}

EmpresaModel EmpresaRepository::agregarEmpresa(const EmpresaModel& empresa) {
    const QString id = empresa.id ? *empresa.id : nuevoIdRegistro();
    // Read only for the diagnostic line below.
    const auto existente = buscarPorId(id);
    diagnostico::escribir(diagnostico::categoria::clientes(), kDiagnostico,
                          QStringLiteral("id=%1 | yaExistia=%2 | nombreExistente=%3")
                              .arg(id, existente ? QStringLiteral("true") : QStringLiteral("false"),
                                   existente ? existente->nombre : QStringLiteral("null")));
    // The check and the insert share one transaction. With no id excluded, any company holding the
    // NIT blocks the insert, even one with this id.
    _db.transaccion([&] {
        _validarNitDisponible(empresa.nit, std::nullopt);
        _db.insertar(_db.empresas(), aFila(empresa, id));
    });
    // The count is logged after the transaction returns.
    diagnostico::escribir(diagnostico::categoria::clientes(), kDiagnostico, QStringLiteral("empresas guardadas en la base local: %1")
                                            .arg(_db.consultar(QStringLiteral("SELECT COUNT(*) AS n FROM empresas"))
                                                     .front()
                                                     .entero(u"n")
                                                     .value_or(0)));
    diagnostico::escribir(diagnostico::categoria::clientes(), QStringLiteral("ULTIMA EMPRESA INSERTADA: "), empresa.nombre + QStringLiteral(" | ID: ") + id);
    // The returned copy carries the id actually used.
    return empresa.copyWith(id);
}

void EmpresaRepository::guardarOActualizarDesdeApi(const EmpresaModel& empresa, bool conservarFechaCreacion) {
    NitsEmpresas nits;
    // The cache is filled inside the transaction, just before the write.
    _db.transaccion([&] {
        nits.actualizar(_db);
        guardarOActualizarDesdeApi(empresa, conservarFechaCreacion, nits);
    });
}

void EmpresaRepository::guardarOActualizarDesdeApi(const EmpresaModel& empresa, bool conservarFechaCreacion,
                                                   NitsEmpresas& nits) {
    if (!empresa.id || empresa.id->isEmpty()) {
        throw ErrorArgumento(QStringLiteral("La empresa recibida de la API no tiene un ID válido."));
    }
    // One write after the checks: no savepoint of its own is needed (a download writes thousands
    // of companies in a row, each batch one transaction).
    nits.validar(empresa.nit, empresa.id);
    EmpresasCompanion fila = aFila(empresa, *empresa.id);
    // Keeps the stored creation date when the company already exists; a new row keeps the given
    // one.
    if (conservarFechaCreacion) {
        if (const auto guardada = buscarPorId(*empresa.id)) fila.fechaCreacion = guardada->fechaCreacion;
    }
    _db.insertar(_db.empresas(), std::move(fila), ModoInsercion::InsertarOActualizar);
    // Updates the cache so the next company written with the same cache sees this NIT without
    // rereading the table.
    nits.registrar(*empresa.id, empresa.nit);
}

namespace {

using ListaIds = std::vector<QString>;

// No statement binds more values than SQLite allows.
constexpr std::size_t kIdsPorSentencia = 500;

template <class F>
void porTramos(const ListaIds& ids, F&& paso) {
    // Example: 1200 ids give slices of 500, 500 and 200; an empty list never calls `paso`.
    for (std::size_t inicio = 0; inicio < ids.size(); inicio += kIdsPorSentencia) {
        const auto desde = ids.begin() + static_cast<std::ptrdiff_t>(inicio);
        const auto hasta = ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), inicio + kIdsPorSentencia));
        paso(ListaIds(desde, hasta));
    }
}

void agregarSinRepetir(ListaIds& destino, const ListaIds& nuevos) {
    // The first occurrence of each id keeps its place; later repeats are skipped.
    QSet<QString> vistos(destino.begin(), destino.end());
    for (const QString& id : nuevos) {
        if (!vistos.contains(id)) {
            vistos.insert(id);
            destino.push_back(id);
        }
    }
}

// The company deletion: the ids it collects, the deletions in their order, and the ids of the
// removed records per endpoint, whose queued operations go with them.
class Cascada {
public:
    Cascada(AppDatabase& db, const QString& empresaId) : _db(db), _empresaId(empresaId) {}

    // `_empresaId` (the id as given) selects the children; `idLimpio` is used only for the company
    // row itself and its queue entry.
    void ejecutar(const QString& idLimpio) {
        AppDatabase& db = _db;
        const auto& ubicaciones = db.ubicaciones();
        const auto& equipos = db.equipos();
        const auto& solicitudes = db.solicitudesIngresos();
        const auto& servicios = db.serviciosTecnicos();
        const auto& intervenciones = db.intervenciones();
        const auto& itemsLab = db.equiposEnServicio();
        const auto& intervenidos = db.equipoIntervenidos();
        const auto& fotos = db.evidenciasFotograficas();
        const auto& informesLab = db.informesLaboratorio();

        const ListaIds U = ids(ubicaciones, ubicaciones.empresaId().igual(_empresaId));
        const ListaIds E = ids(equipos, equipos.empresaId().igual(_empresaId));
        const ListaIds S = ids(solicitudes, solicitudes.empresaId().igual(_empresaId));
        const ListaIds V = ids(servicios, servicios.empresaId().igual(_empresaId));
        const ListaIds I = ids(intervenciones, intervenciones.empresaId().igual(_empresaId));
        // The laboratory items hang from the requests, not from the company directly.
        const ListaIds L = idsEn(itemsLab, itemsLab.solicitudId(), S);
        // Handled instruments: through the catalogue instruments, the interventions and the
        // visits (their `intervencion_id` holds the visit's id).
        ListaIds X = idsEn(intervenidos, intervenidos.equipoId(), E);
        agregarSinRepetir(X, idsEn(intervenidos, intervenidos.intervencionId(), I));
        agregarSinRepetir(X, idsEn(intervenidos, intervenidos.intervencionId(), V));

        // Deletions run from the leaves up: photos first, then what they hang from, and the
        // locations last before the company.
        borrarEn(fotos, fotos.equipoIntervenidoId(), X, "evidencias_fotograficas.php");
        borrarEn(fotos, fotos.intervencionId(), I, "evidencias_fotograficas.php");
        borrarEn(fotos, fotos.intervencionId(), V, "evidencias_fotograficas.php");
        borrarEn(db.trazabilidadesEquipo(), db.trazabilidadesEquipo().equipoEnServicioId(), L, "trazabilidad_equipo.php");
        // Documents of module "laboratorio" whose id is one of the items: the module is bound
        // first, then one placeholder per id.
        porTramos(L, [&](const ListaIds& tramo) {
            QStringList marcas;
            std::vector<ValorSql> valores{QStringLiteral("laboratorio")};
            for (const QString& id : tramo) {
                marcas << QStringLiteral("?");
                valores.emplace_back(id);
            }
            db.ejecutar(QStringLiteral("DELETE FROM modulo_documentos WHERE modulo = ? AND id IN (") +
                            marcas.join(u',') + u')',
                        valores);
        });
        // These ids are recorded by hand because the documents above were deleted without
        // `borrar`.
        recordar("laboratorio_intervenciones.php", L);
        // A null endpoint deletes rows without removing any queued operations.
        borrar(informesLab, informesLab.empresaId().igual(_empresaId), nullptr);
        borrarEn(informesLab, informesLab.solicitudId(), S, nullptr);
        borrarEn(informesLab, informesLab.equipoEnServicioId(), L, nullptr);
        borrarEn(intervenidos, intervenidos.id(), X, "equipo_intervenidos.php");
        borrarEn(db.repuestosUtilizados(), db.repuestosUtilizados().intervencionId(), I, "repuestos_utilizados.php");
        borrarEn(intervenciones, intervenciones.id(), I, nullptr);
        borrar(db.informesGenerales(), db.informesGenerales().empresaId().igual(_empresaId), "informes_generales.php");
        borrarEn(db.informesGenerales(), db.informesGenerales().servicioId(), V, "informes_generales.php");
        borrarEn(db.borradoresInformesGenerales(), db.borradoresInformesGenerales().servicioId(), V, nullptr);
        // An empty set drops every kept photo of each service's draft.
        for (const QString& servicio : V) BorradorInformeGeneralRepository(db).eliminarFotosExcepto(servicio, {});
        borrarEn(db.notificaciones(), db.notificaciones().servicioId(), V, "notificaciones.php");
        borrarEn(db.seguimientosServicio(), db.seguimientosServicio().servicioId(), V, "seguimientos_servicio.php");
        borrarEn(itemsLab, itemsLab.id(), L, "equipos_en_servicio.php");
        borrarEn(db.borradoresIngresoEquipos(), db.borradoresIngresoEquipos().solicitudId(), S, nullptr);
        borrarEn(solicitudes, solicitudes.id(), S, "solicitudes_ingresos.php");
        borrarEn(servicios, servicios.id(), V, "servicios_tecnicos.php");
        borrarEn(equipos, equipos.id(), E, "equipos.php");
        borrarEn(db.horariosEmpresas(), db.horariosEmpresas().ubicacionId(), U, "horarios_empresas.php");
        borrarEn(db.contactos(), db.contactos().ubicacionId(), U, "contactos.php");
        borrarEn(ubicaciones, ubicaciones.id(), U, "ubicaciones.php");

        const auto& empresas = db.empresas();
        // Any count other than exactly one deleted row throws ErrorEstado.
        if (db.eliminar(empresas, empresas.id().igual(idLimpio)) != 1) {
            throw ErrorEstado(QStringLiteral("No fue posible confirmar la eliminación de la empresa."));
        }
        recordar("empresas.php", {idLimpio});

        SyncPendientesRepository cola(db);
        // The queue is cleaned only after every deletion, for the ids gathered per endpoint.
        for (const auto& [endpoint, registros] : _eliminados) cola.eliminarDeRegistros(endpoint, registros);
    }

private:
    // The keys of the rows that match, in table order.
    ListaIds ids(const TablaBase& tabla, const Condicion& donde) {
        // The key column and table name are quoted before they are put into the SQL text.
        const QString clave = identificadorCitado(tabla.descripcion().clave);
        ListaIds resultado;
        for (const FilaSql& fila : _db.consultar(QStringLiteral("SELECT %1 AS id FROM %2 WHERE %3 ORDER BY rowid")
                                                     .arg(clave, identificadorCitado(tabla.nombreTabla()), donde.sql()),
                                                 donde.valores())) {
            // A null key is read as empty text.
            resultado.push_back(fila.texto(u"id").value_or(QString()));
        }
        return resultado;
    }

    // The keys of the rows whose `columna` is one of `valores`; nothing is read for none.
    ListaIds idsEn(const TablaBase& tabla, const Columna<QString>& columna, const ListaIds& valores) {
        ListaIds resultado;
        // Slices are read one by one; ids already found in an earlier slice are not added again.
        porTramos(valores, [&](const ListaIds& tramo) { agregarSinRepetir(resultado, ids(tabla, columna.enLista(tramo))); });
        return resultado;
    }

    // Deletes the matching rows; their keys are kept for the queue when the table has an endpoint.
    void borrar(const TablaBase& tabla, const Condicion& donde, const char* endpoint) {
        // Ids are read before the delete, because afterwards the rows are gone.
        if (endpoint) recordar(endpoint, ids(tabla, donde));
        _db.eliminar(tabla, donde);
    }

    // The same for the rows whose `columna` is one of `valores`; no statement for none.
    void borrarEn(const TablaBase& tabla, const Columna<QString>& columna, const ListaIds& valores, const char* endpoint) {
        porTramos(valores, [&](const ListaIds& tramo) { borrar(tabla, columna.enLista(tramo), endpoint); });
    }

    void recordar(const char* endpoint, const ListaIds& registros) {
        if (registros.empty()) return;
        // Ids of the same endpoint from several tables or slices accumulate in one list.
        ListaIds& destino = _eliminados[QString::fromLatin1(endpoint)];
        destino.insert(destino.end(), registros.begin(), registros.end());
    }

    AppDatabase& _db;
    // A reference, so the caller's id must outlive the object; `eliminarEmpresa` uses it at once.
    const QString& _empresaId;
    std::map<QString, ListaIds> _eliminados;
};

}  // namespace

void EmpresaRepository::eliminarEmpresa(const QString& id) {
    // Trimmed only for the emptiness check and the final company delete; the existence check and
    // the child lookups use the id as given.
    const QString limpio = id.trimmed();
    if (limpio.isEmpty()) throw ErrorArgumento(QStringLiteral("El ID de la empresa es obligatorio."));
    _db.transaccion([&] {
        // Checked inside the transaction, so a missing company throws before anything is deleted.
        if (!buscarPorId(id)) throw ErrorEstado(QStringLiteral("No se encontró la empresa para eliminar. ID: ") + id);
        Cascada(_db, id).ejecutar(limpio);
    });
    // Logged only once the transaction has returned.
    diagnostico::escribir(diagnostico::categoria::clientes(), QStringLiteral("EMPRESA REPOSITORY: "),
                          QStringLiteral("eliminación local completada. ID=") + limpio);
}

}  // namespace korvan
