// Two saves of many laboratory items, each beside a bare baseline in the same run that writes the
// same rows (read back from the save's file) with one prepared insert per table, the first
// transaction with what is not an item's, then each item's rows in one transaction of their own
// (the structure the saves had before they wrote in batches):
// - guardado_masivo/memoria, /disco: the save of a mass admission request of 500 instruments
//   (`ingreso::guardarSolicitud`: the drafts, the engine held, the request with its queued
//   creation, one laboratory item per instrument through the items' holder with its traceability
//   entry, alerts and queued rows, in batches, the drafts deleted);
// - guardado_masivo_recepcion/memoria, /disco: the mass reception of those 500 items
//   once they were sent (`recepcion_masiva::guardar`: each item received through the holder with
//   its traceability entry, alerts and queued update, in batches);
// - guardado_masivo_recepcion_tecnicos/memoria, /disco: the same reception with two technicians
//   chosen (each item's responsible technician, its laboratory document's technicians with their
//   queued assignment, one notice per technician).
// Each reports its time, the baseline's, their ratio and the longest stall of the event loop while
// it ran (guardado_ms, base_ms, razon, pausa_max_ms). Goals: a stall under 100 ms.

#include "run_sync.h"
#include "soporte_descarga.h"

#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/equipo_provider.h"
#include "providers/horario_empresa_provider.h"
#include "providers/laboratorio_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "repositories/borrador_ingreso_equipo_repository.h"
#include "screens/laboratorio/guardado_ingreso.h"
#include "screens/laboratorio/recepcion_masiva_equipo_screen.h"

#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <variant>
#include <vector>

using namespace korvan;
using namespace korvan::bench;
namespace rgi = korvan::reglas_ingreso;

namespace solicitud_ingreso_bench {

constexpr int kInstrumentos = 500;

// One stored row, its values as SQLite gave them.
using ValorPlano = std::variant<std::monostate, sqlite3_int64, double, std::string, std::vector<unsigned char>>;
struct TablaLeida {
    std::string insertar;                         // the prepared insert of the table
    std::vector<std::string> columnas;
    std::vector<std::vector<ValorPlano>> filas;   // in rowid order

    std::size_t columna(const std::string& nombre) const {
        for (std::size_t c = 0; c < columnas.size(); ++c) {
            if (columnas[c] == nombre) return c;
        }
        std::abort();
    }
    std::string texto(std::size_t fila, const std::string& nombre) const {
        const auto* t = std::get_if<std::string>(&filas[fila][columna(nombre)]);
        return t ? *t : std::string();
    }
};

TablaLeida leerTabla(sqlite3* db, const char* tabla, const char* donde = "1") {
    TablaLeida t;
    sqlite3_stmt* s = nullptr;
    const std::string sql = std::string("SELECT * FROM ") + tabla + " WHERE " + donde + " ORDER BY rowid";
    exigir(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), db);
    const int columnas = sqlite3_column_count(s);
    std::string nombres, marcas;
    for (int c = 0; c < columnas; ++c) {
        t.columnas.emplace_back(sqlite3_column_name(s, c));
        nombres += (c ? "," : "") + t.columnas.back();
        marcas += c ? ",?" : "?";
    }
    t.insertar = std::string("INSERT OR REPLACE INTO ") + tabla + " (" + nombres + ") VALUES (" + marcas + ")";
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::vector<ValorPlano> fila;
        for (int c = 0; c < columnas; ++c) {
            switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER: fila.emplace_back(sqlite3_column_int64(s, c)); break;
                case SQLITE_FLOAT: fila.emplace_back(sqlite3_column_double(s, c)); break;
                case SQLITE_TEXT:
                    fila.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c)));
                    break;
                case SQLITE_BLOB: {
                    const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(s, c));
                    fila.emplace_back(std::vector<unsigned char>(b, b + sqlite3_column_bytes(s, c)));
                    break;
                }
                default: fila.emplace_back(std::monostate{});
            }
        }
        t.filas.push_back(std::move(fila));
    }
    sqlite3_finalize(s);
    return t;
}

sqlite3_stmt* preparar(sqlite3* db, const TablaLeida& t) {
    sqlite3_stmt* s = nullptr;
    exigir(sqlite3_prepare_v2(db, t.insertar.c_str(), -1, &s, nullptr), db);
    return s;
}

void insertarFila(sqlite3* db, sqlite3_stmt* s, const std::vector<ValorPlano>& fila) {
    for (std::size_t c = 0; c < fila.size(); ++c) {
        const int i = static_cast<int>(c) + 1;
        const ValorPlano& v = fila[c];
        if (const auto* n = std::get_if<sqlite3_int64>(&v)) sqlite3_bind_int64(s, i, *n);
        else if (const auto* d = std::get_if<double>(&v)) sqlite3_bind_double(s, i, *d);
        else if (const auto* t = std::get_if<std::string>(&v)) sqlite3_bind_text(s, i, t->data(), static_cast<int>(t->size()), SQLITE_STATIC);
        else if (const auto* b = std::get_if<std::vector<unsigned char>>(&v)) sqlite3_bind_blob(s, i, b->data(), static_cast<int>(b->size()), SQLITE_STATIC);
        else sqlite3_bind_null(s, i);
    }
    exigir(sqlite3_step(s), db);
    sqlite3_reset(s);
}

// What the save left in the application's file, read back outside the figures: the request and
// its queued creation, then per table the rows of the items in the order they were written.
struct FilasGuardado {
    TablaLeida solicitud, colaSolicitud;
    std::vector<TablaLeida> porEquipo;  // items, entries, alerts and their queued rows
};

FilasGuardado leerGuardado(const QString& ruta) {
    sqlite3* db = nullptr;
    exigir(sqlite3_open(ruta.toUtf8().constData(), &db), db);
    FilasGuardado f;
    f.solicitud = leerTabla(db, "solicitudes_ingresos");
    f.colaSolicitud = leerTabla(db, "sync_pendientes", "endpoint = 'solicitudes_ingresos.php'");
    for (const char* tabla : {"equipos_en_servicio", "trazabilidades_equipo", "notificaciones"}) f.porEquipo.push_back(leerTabla(db, tabla));
    f.porEquipo.push_back(leerTabla(db, "sync_pendientes", "endpoint <> 'solicitudes_ingresos.php'"));
    sqlite3_close(db);
    return f;
}

// The bare writing of the same rows: every table's rows split evenly over the items, in order.
void escribirPlano(const QString& ruta, const FilasGuardado& f) {
    sqlite3* db = nullptr;
    exigir(sqlite3_open(ruta.toUtf8().constData(), &db), db);
    exigir(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    for (const TablaLeida* t : {&f.solicitud, &f.colaSolicitud}) {
        sqlite3_stmt* s = preparar(db, *t);
        for (const auto& fila : t->filas) insertarFila(db, s, fila);
        sqlite3_finalize(s);
    }
    exigir(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    std::vector<sqlite3_stmt*> sentencias;
    for (const TablaLeida& t : f.porEquipo) sentencias.push_back(preparar(db, t));
    for (int i = 0; i < kInstrumentos; ++i) {
        exigir(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        for (std::size_t k = 0; k < f.porEquipo.size(); ++k) {
            const auto& filas = f.porEquipo[k].filas;
            const std::size_t porItem = filas.size() / kInstrumentos;
            for (std::size_t r = i * porItem; r < (i + 1) * porItem; ++r) insertarFila(db, sentencias[k], filas[r]);
        }
        exigir(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
    for (sqlite3_stmt* s : sentencias) sqlite3_finalize(s);
    sqlite3_close(db);
}

std::vector<rgi::EntradaEquipo> entradas() {
    std::vector<rgi::EntradaEquipo> r(kInstrumentos);
    for (int i = 0; i < kInstrumentos; ++i) {
        rgi::EntradaEquipo& e = r[static_cast<std::size_t>(i)];
        e.serial = QStringLiteral("SN-%1").arg(i + 1, 5, 10, QChar(u'0'));
        e.nombre = QStringLiteral("Balanza analítica");
        e.marca = QStringLiteral("Ohaus");
        e.modelo = QStringLiteral("PX-224");
        e.observacionesSolicitud = i % 4 ? QString() : QStringLiteral("Con su caja original");
        e.servicios = {QStringLiteral("Calibración por Trazabilidad"), QStringLiteral("Ajuste")};
    }
    return r;
}

SolicitudIngresoModel solicitudMasiva() {
    SolicitudIngresoModel s;
    s.id = QStringLiteral("1741100000000000");
    s.estado = QStringLiteral("SOLICITADA");
    s.solicitadoPorId = QStringLiteral("u-1");
    s.empresaId = QStringLiteral("emp-1");
    s.aNombreDe = QStringLiteral("Molinos del Valle S.A.S.");
    s.nit = QStringLiteral("900123456-7");
    s.fechaSolicitud = s.fechaCreacion = FechaHora::ahora();
    s.tipoSolicitud = rgi::kMasiva;
    s.cantidadEquipos = kInstrumentos;
    return s;
}

// The holders of the iteration's database, a signed-in user and the engine's hold (the
// suspension the push engine gives, without a pass to wait for).
struct Titulares {
    explicit Titulares(BasesIteracion& bases)
        : db(bases.db), contexto(bases.contexto), usuarios(db, {}), empresas(db, usuarios, false), ubicaciones(db), contactos(db),
          horarios(db), catalogo(db), notificaciones(db), equipos(db, notificaciones), solicitudes(db), borradores(db) {
        UserModel u;
        u.id = QStringLiteral("u-1");
        u.nombre = QStringLiteral("Paula Ríos");
        u.rol = UserRole::ingenieraJunior;
        pruebas::runSync(usuarios.iniciarSesion(u, {}));
        contexto.suspenderSincronizacion = [c = &contexto] { return c->suspension().suspenderYEsperar(); };
    }
    ~Titulares() { contexto.suspenderSincronizacion = {}; }
    ContextoIngreso ingreso() {
        return {{db, usuarios, empresas, ubicaciones, contactos, horarios}, catalogo, solicitudes, equipos, borradores};
    }

    AppDatabase& db;
    ContextoSincronizacion& contexto;
    UserProvider usuarios;
    EmpresaProvider empresas;
    UbicacionProvider ubicaciones;
    ContactoProvider contactos;
    HorarioEmpresaProvider horarios;
    EquipoProvider catalogo;
    NotificacionProvider notificaciones;
    EquipoEnServicioProvider equipos;
    SolicitudIngresoProvider solicitudes;
    BorradorIngresoEquipoRepository borradores;
};

struct Medida {
    double ms = 0;
    double pausa = 0;
};

// `paso` run to its end on the event loop, timed, with the stall meter.
template <class Paso>
Medida medirPaso(Paso paso) {
    MedidorPausas pausas;
    QElapsedTimer t;
    t.start();
    paso();
    return {ms(t), pausas.maxima()};
}

void guardar(Titulares& t) {
    const int n = pruebas::runSync(ingreso::guardarSolicitud(t.ingreso(), solicitudMasiva(), entradas()));
    if (n != kInstrumentos) std::abort();
}

// The figures of a group over its iterations.
struct Cifras {
    double guardado = 0, base = 0, pausa = 0;
    void anotar(benchmark::State& estado, const Medida& m, double b) {
        guardado += m.ms;
        base += b;
        pausa = std::max(pausa, m.pausa);
        estado.SetIterationTime(m.ms / 1000);
    }
    void publicar(benchmark::State& estado) {
        const double n = static_cast<double>(estado.iterations());
        estado.counters["guardado_ms"] = guardado / n;
        estado.counters["base_ms"] = base / n;
        estado.counters["razon"] = base > 0 ? guardado / base : 0;
        estado.counters["pausa_max_ms"] = pausa;
    }
};

// A warm-up round outside the figures (both sides alike), then one round per iteration, each
// given the figures to add to; the log silenced meanwhile.
template <class Ronda>
void medirRondasGuardado(benchmark::State& estado, Ronda ronda) {
    diagnostico::establecerSalida([](const QString&) {});
    Cifras cifras;
    ronda(nullptr);
    for (auto _ : estado) ronda(&cifras);
    cifras.publicar(estado);
    diagnostico::restablecer();
}

QString archivoDe(BasesIteracion& bases) { return bases.carpeta->path() + u'/' + QString::fromLatin1(AppDatabase::nombreArchivo); }

void guardadoMasivo(benchmark::State& estado, bool enMemoria) {
    medirRondasGuardado(estado, [&](Cifras* cifras) {
        BasesIteracion bases(enMemoria);
        Medida m;
        {
            Titulares t(bases);
            m = medirPaso([&] { guardar(t); });
        }
        const FilasGuardado filas = leerGuardado(archivoDe(bases));
        QElapsedTimer reloj;
        reloj.start();
        escribirPlano(bases.archivoBase, filas);
        if (cifras) cifras->anotar(estado, m, ms(reloj));
    });
}

// What the reception left, as the baseline writes it: per item its row, its new traceability
// entry, its laboratory document (when technicians were chosen) and the queue rows of all of
// them; the alerts and notices and their queue rows with the first item.
struct FilasRecepcion {
    TablaLeida equipos, trazabilidades, notificaciones, documentos, cola;
};

FilasRecepcion leerRecepcion(const QString& ruta, sqlite3_int64 trazasAntes, sqlite3_int64 avisosAntes) {
    sqlite3* db = nullptr;
    exigir(sqlite3_open(ruta.toUtf8().constData(), &db), db);
    FilasRecepcion f;
    f.equipos = leerTabla(db, "equipos_en_servicio");
    f.trazabilidades = leerTabla(db, "trazabilidades_equipo", ("rowid > " + std::to_string(trazasAntes)).c_str());
    f.notificaciones = leerTabla(db, "notificaciones", ("rowid > " + std::to_string(avisosAntes)).c_str());
    f.documentos = leerTabla(db, "modulo_documentos");
    f.cola = leerTabla(db, "sync_pendientes");
    sqlite3_close(db);
    return f;
}

void escribirRecepcionPlana(const QString& ruta, const FilasRecepcion& f) {
    // Each table's rows grouped by the item they belong to.
    std::map<std::string, std::size_t> item;
    for (std::size_t r = 0; r < f.equipos.filas.size(); ++r) item[f.equipos.texto(r, "id")] = r;
    std::map<std::string, std::string> duenoDe;  // a queued record -> its item (entries) or ""
    std::vector<std::vector<std::size_t>> trazas(f.equipos.filas.size()), documentos(f.equipos.filas.size() + 1),
        cola(f.equipos.filas.size() + 1);
    for (std::size_t r = 0; r < f.trazabilidades.filas.size(); ++r) {
        const std::string equipo = f.trazabilidades.texto(r, "equipo_en_servicio_id");
        trazas[item.at(equipo)].push_back(r);
        duenoDe[f.trazabilidades.texto(r, "id")] = equipo;
    }
    for (const auto& [id, r] : item) duenoDe[id] = id;
    for (std::size_t r = 0; r < f.documentos.filas.size(); ++r) {
        const auto d = item.find(f.documentos.texto(r, "id"));
        documentos[d == item.end() ? f.equipos.filas.size() : d->second].push_back(r);
    }
    for (std::size_t r = 0; r < f.cola.filas.size(); ++r) {
        const auto d = duenoDe.find(f.cola.texto(r, "registro_id"));
        cola[d == duenoDe.end() ? f.equipos.filas.size() : item.at(d->second)].push_back(r);
    }
    sqlite3* db = nullptr;
    exigir(sqlite3_open(ruta.toUtf8().constData(), &db), db);
    sqlite3_stmt* sEquipo = preparar(db, f.equipos);
    sqlite3_stmt* sTraza = preparar(db, f.trazabilidades);
    sqlite3_stmt* sAviso = preparar(db, f.notificaciones);
    sqlite3_stmt* sDocumento = preparar(db, f.documentos);
    sqlite3_stmt* sCola = preparar(db, f.cola);
    for (std::size_t i = 0; i < f.equipos.filas.size(); ++i) {
        exigir(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        if (i == 0) {
            for (const auto& fila : f.notificaciones.filas) insertarFila(db, sAviso, fila);
            for (std::size_t r : documentos.back()) insertarFila(db, sDocumento, f.documentos.filas[r]);
            for (std::size_t r : cola.back()) insertarFila(db, sCola, f.cola.filas[r]);
        }
        insertarFila(db, sEquipo, f.equipos.filas[i]);
        for (std::size_t r : trazas[i]) insertarFila(db, sTraza, f.trazabilidades.filas[r]);
        for (std::size_t r : documentos[i]) insertarFila(db, sDocumento, f.documentos.filas[r]);
        for (std::size_t r : cola[i]) insertarFila(db, sCola, f.cola.filas[r]);
        exigir(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
    for (sqlite3_stmt* s : {sEquipo, sTraza, sAviso, sDocumento, sCola}) sqlite3_finalize(s);
    sqlite3_close(db);
}

sqlite3_int64 maximoRowid(AppDatabase& db, const QString& tabla) {
    return db.consultar(QStringLiteral("SELECT coalesce(max(rowid), 0) AS n FROM ") + tabla).front().entero(u"n").value_or(0);
}

void recepcionMasiva(benchmark::State& estado, bool enMemoria, bool conTecnicos) {
    medirRondasGuardado(estado, [&](Cifras* cifras) {
        BasesIteracion bases(enMemoria);
        Medida m;
        sqlite3_int64 trazas = 0, avisos = 0;
        {
            Titulares t(bases);
            // The request saved and sent: its items wait for their reception with nothing queued.
            guardar(t);
            t.db.ejecutar(QStringLiteral("DELETE FROM sync_pendientes"));
            trazas = maximoRowid(t.db, QStringLiteral("trazabilidades_equipo"));
            avisos = maximoRowid(t.db, QStringLiteral("notificaciones"));
            // The baseline starts from the same file.
            QFile::remove(bases.archivoBase);
            if (!QFile::copy(archivoDe(bases), bases.archivoBase)) std::abort();
            pruebas::runSync(t.equipos.cargarEquipos());
            std::vector<EquipoEnServicioModel> items = t.equipos.equipos();
            std::vector<reglas_recepcion::FilaMasiva> filas;
            for (std::size_t i = 0; i < items.size(); ++i) {
                filas.push_back({.condicion = i % 7 ? reglas_recepcion::condicionInicialMasiva(items[i].estadoRecepcion)
                                                    : QStringLiteral("Con observaciones"),
                                 .observacion = i % 7 ? QString() : QStringLiteral("Golpe en la base"),
                                 .intervalo = QStringLiteral("0-220 g")});
            }
            LaboratorioProvider laboratorio(t.db);
            recepcion_masiva::AsignacionMasiva asignacion;
            if (conTecnicos) {
                asignacion = {.solicitud = *t.solicitudes.obtenerPorId(solicitudMasiva().id),
                              .tecnicos = {{QStringLiteral("t-1"), QStringLiteral("Ana Téllez")},
                                           {QStringLiteral("t-2"), QStringLiteral("Bruno Díaz")}},
                              .laboratorio = &laboratorio,
                              .notificaciones = &t.notificaciones};
            }
            m = medirPaso([&] {
                pruebas::runSync(
                    recepcion_masiva::guardar(&t.equipos, &t.db, std::move(items), std::move(filas), std::move(asignacion)));
            });
            if (t.equipos.cantidadPorEstado(QStringLiteral("Recibido")) != kInstrumentos) std::abort();
            if (conTecnicos && !t.equipos.obtenerPorId(BorradorIngresoEquipoRepository::idEquipo(solicitudMasiva().id, kInstrumentos))
                                    ->tecnicoId) {
                std::abort();
            }
        }
        const FilasRecepcion filas = leerRecepcion(archivoDe(bases), trazas, avisos);
        QElapsedTimer reloj;
        reloj.start();
        escribirRecepcionPlana(bases.archivoBase, filas);
        if (cifras) cifras->anotar(estado, m, ms(reloj));
    });
}

void recepcionSinTecnicos(benchmark::State& estado, bool enMemoria) { recepcionMasiva(estado, enMemoria, false); }
void recepcionConTecnicos(benchmark::State& estado, bool enMemoria) { recepcionMasiva(estado, enMemoria, true); }

const bool registrado = registrarDescarga("guardado_masivo", &guardadoMasivo) &&
                        registrarDescarga("guardado_masivo_recepcion", &recepcionSinTecnicos) &&
                        registrarDescarga("guardado_masivo_recepcion_tecnicos", &recepcionConTecnicos);

}  // namespace solicitud_ingreso_bench
