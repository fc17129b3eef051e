// The save of a mass admission request of 500 instruments (`ingreso::guardarSolicitud`: every
// draft written in one transaction, the engine held, the request with its queued creation, one
// laboratory item per instrument through the items' holder with its traceability entry, alerts
// and queued rows, the drafts deleted), beside a bare baseline in the same run: the same request,
// item, entry, alert and queue rows the save left, written with one prepared insert per table,
// the request in one transaction and each item with its rows in one of its own
// (guardado_masivo/memoria, /disco: guardado_ms, base_ms, razon). Goal: a ratio under 1.5.

#include "run_sync.h"
#include "soporte_descarga.h"

#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/equipo_provider.h"
#include "providers/horario_empresa_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "repositories/borrador_ingreso_equipo_repository.h"
#include "screens/laboratorio/guardado_ingreso.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <variant>
#include <vector>

using namespace korvan;
using namespace korvan::bench;
namespace rgi = korvan::reglas_ingreso;

namespace {

constexpr int kInstrumentos = 500;

// One stored row, its values as SQLite gave them.
using ValorPlano = std::variant<std::monostate, sqlite3_int64, double, std::string, std::vector<unsigned char>>;
struct TablaLeida {
    std::string insertar;                         // the prepared insert of the table
    std::vector<std::vector<ValorPlano>> filas;   // in rowid order
};

TablaLeida leerTabla(sqlite3* db, const char* tabla, const char* donde = "1") {
    TablaLeida t;
    sqlite3_stmt* s = nullptr;
    const std::string sql = std::string("SELECT * FROM ") + tabla + " WHERE " + donde + " ORDER BY rowid";
    exigir(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), db);
    const int columnas = sqlite3_column_count(s);
    std::string nombres, marcas;
    for (int c = 0; c < columnas; ++c) {
        nombres += (c ? "," : "") + std::string(sqlite3_column_name(s, c));
        marcas += c ? ",?" : "?";
    }
    t.insertar = std::string("INSERT INTO ") + tabla + " (" + nombres + ") VALUES (" + marcas + ")";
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
    const auto preparar = [db](const TablaLeida& t) {
        sqlite3_stmt* s = nullptr;
        exigir(sqlite3_prepare_v2(db, t.insertar.c_str(), -1, &s, nullptr), db);
        return s;
    };
    exigir(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    for (const TablaLeida* t : {&f.solicitud, &f.colaSolicitud}) {
        sqlite3_stmt* s = preparar(*t);
        for (const auto& fila : t->filas) insertarFila(db, s, fila);
        sqlite3_finalize(s);
    }
    exigir(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    std::vector<sqlite3_stmt*> sentencias;
    for (const TablaLeida& t : f.porEquipo) sentencias.push_back(preparar(t));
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

// One save over the iteration's database: its holders, a signed-in user and the engine's hold
// (the suspension the push engine gives, without a pass to wait for).
double guardarUnaVez(BasesIteracion& bases) {
    AppDatabase& db = bases.db;
    UserProvider usuarios(db, {});
    UserModel u;
    u.id = QStringLiteral("u-1");
    u.nombre = QStringLiteral("Paula Ríos");
    u.rol = UserRole::ingenieraJunior;
    pruebas::runSync(usuarios.iniciarSesion(u, {}));
    EmpresaProvider empresas(db, usuarios, false);
    UbicacionProvider ubicaciones(db);
    ContactoProvider contactos(db);
    HorarioEmpresaProvider horarios(db);
    EquipoProvider catalogo(db);
    NotificacionProvider notificaciones(db);
    EquipoEnServicioProvider equipos(db, notificaciones);
    SolicitudIngresoProvider solicitudes(db);
    BorradorIngresoEquipoRepository borradores(db);
    ContextoSincronizacion& contexto = bases.contexto;
    contexto.suspenderSincronizacion = [&contexto] { return contexto.suspension().suspenderYEsperar(); };
    const ContextoIngreso ingreso{{db, usuarios, empresas, ubicaciones, contactos, horarios}, catalogo, solicitudes, equipos, borradores};
    const SolicitudIngresoModel solicitud = solicitudMasiva();
    const std::vector<rgi::EntradaEquipo> lista = entradas();
    QElapsedTimer t;
    t.start();
    const int n = pruebas::runSync(ingreso::guardarSolicitud(ingreso, solicitud, lista));
    const double transcurrido = ms(t);
    contexto.suspenderSincronizacion = {};
    if (n != kInstrumentos) std::abort();
    return transcurrido;
}

void guardadoMasivo(benchmark::State& estado, bool enMemoria) {
    diagnostico::establecerSalida([](const QString&) {});
    double guardado = 0, base = 0;
    const auto ronda = [&](bool contar) {
        BasesIteracion bases(enMemoria);
        const double g = guardarUnaVez(bases);
        const FilasGuardado filas = leerGuardado(bases.carpeta->path() + u'/' + QString::fromLatin1(AppDatabase::nombreArchivo));
        QElapsedTimer t;
        t.start();
        escribirPlano(bases.archivoBase, filas);
        const double b = ms(t);
        if (contar) {
            guardado += g;
            base += b;
            estado.SetIterationTime(g / 1000);
        }
    };
    ronda(false);  // warm-up: both sides alike
    for (auto _ : estado) ronda(true);
    const double n = static_cast<double>(estado.iterations());
    estado.counters["guardado_ms"] = guardado / n;
    estado.counters["base_ms"] = base / n;
    estado.counters["razon"] = base > 0 ? guardado / base : 0;
    diagnostico::restablecer();
}

const bool registrado = registrarDescarga("guardado_masivo", &guardadoMasivo);

}  // namespace
