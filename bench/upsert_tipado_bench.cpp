// `upsert_20000_empresas`: 20,000 companies written by insert-or-update in one transaction
// through the typed layer (companion, integrity check, upsert) and, as the baseline, with one
// prepared SQLite statement bound and stepped per row by hand, on a file of the same schema.
// Reports `lista_ms` (ours, the benchmark's time), `base_ms` and their ratio (`razon`).

#include "soporte_bench.h"
#include "soporte_sqlite.h"

#include "database/app_database.h"
#include "database/tablas/empresas.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace korvan;
using namespace korvan::bench;

namespace upsert_tipado_bench {

constexpr int kFilas = 20000;

struct FilaEmpresa {
    QString id, nombre, nit, codigoCliente, nombreComercial;
    bool activa;
    FechaHora creacion, actualizacion;
};

// The baseline reads the same rows already as UTF-8, as plain C code holds them.
struct FilaC {
    std::string id, nombre, nit, codigoCliente, nombreComercial;
    int activa;
    sqlite3_int64 creacion, actualizacion;
};

const std::vector<FilaEmpresa>& filas() {
    static const std::vector<FilaEmpresa> todas = [] {
        std::vector<FilaEmpresa> r;
        r.reserve(kFilas);
        const FechaHora base = FechaHora::local(2025, 3, 1, 8);
        for (int i = 0; i < kFilas; ++i) {
            r.push_back({QStringLiteral("emp-%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("Empresa número %1").arg(i),
                         QStringLiteral("900%1").arg(i), QStringLiteral("C-%1").arg(i), QStringLiteral("Comercial %1").arg(i),
                         i % 7 != 0, base.sumarSegundos(i), base.sumarSegundos(2 * i)});
        }
        return r;
    }();
    return todas;
}

std::vector<FilaC> filasC() {
    std::vector<FilaC> r;
    r.reserve(kFilas);
    for (const FilaEmpresa& f : filas()) {
        r.push_back({f.id.toStdString(), f.nombre.toStdString(), f.nit.toStdString(), f.codigoCliente.toStdString(),
                     f.nombreComercial.toStdString(), f.activa ? 1 : 0, f.creacion.segundosDesdeEpoca(),
                     f.actualizacion.segundosDesdeEpoca()});
    }
    return r;
}

// The plain C side: the same schema, a file of its own left to SQLite's C API, one prepared
// statement bound and stepped per row by hand.
class BasePlana {
public:
    explicit BasePlana(const QString& carpeta) {
        {
            AppDatabase esquema(carpeta);
            esquema.ejecutar(QStringLiteral("SELECT 1"));
        }
        const QByteArray ruta = QFile::encodeName(QDir(carpeta).filePath(QLatin1String(AppDatabase::nombreArchivo)));
        exigirSqlite(sqlite3_open_v2(ruta.constData(), &_db, SQLITE_OPEN_READWRITE, nullptr), _db);
    }
    ~BasePlana() { sqlite3_close(_db); }
    BasePlana(const BasePlana&) = delete;
    BasePlana& operator=(const BasePlana&) = delete;

    void vaciar() { exigirSqlite(sqlite3_exec(_db, "DELETE FROM empresas", nullptr, nullptr, nullptr), _db); }

    void escribir(const std::vector<FilaC>& datos) {
        const char* sql =
            "INSERT INTO \"empresas\" (\"id\", \"nombre\", \"nit\", \"codigo_cliente\", \"nombre_comercial\", \"activa\", "
            "\"fecha_creacion\", \"fecha_actualizacion\") VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (\"id\") DO UPDATE SET "
            "\"id\" = \"excluded\".\"id\", \"nombre\" = \"excluded\".\"nombre\", \"nit\" = \"excluded\".\"nit\", "
            "\"codigo_cliente\" = \"excluded\".\"codigo_cliente\", \"nombre_comercial\" = \"excluded\".\"nombre_comercial\", "
            "\"activa\" = \"excluded\".\"activa\", \"fecha_creacion\" = \"excluded\".\"fecha_creacion\", "
            "\"fecha_actualizacion\" = \"excluded\".\"fecha_actualizacion\"";
        exigirSqlite(sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), _db);
        sqlite3_stmt* s = nullptr;
        exigirSqlite(sqlite3_prepare_v2(_db, sql, -1, &s, nullptr), _db);
        for (const FilaC& f : datos) {
            sqlite3_bind_text(s, 1, f.id.data(), static_cast<int>(f.id.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 2, f.nombre.data(), static_cast<int>(f.nombre.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 3, f.nit.data(), static_cast<int>(f.nit.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 4, f.codigoCliente.data(), static_cast<int>(f.codigoCliente.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 5, f.nombreComercial.data(), static_cast<int>(f.nombreComercial.size()), SQLITE_STATIC);
            sqlite3_bind_int(s, 6, f.activa);
            sqlite3_bind_int64(s, 7, f.creacion);
            sqlite3_bind_int64(s, 8, f.actualizacion);
            exigirSqlite(sqlite3_step(s), _db);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        exigirSqlite(sqlite3_exec(_db, "COMMIT TRANSACTION", nullptr, nullptr, nullptr), _db);
    }

private:
    sqlite3* _db = nullptr;
};

// Each iteration writes the 20,000 rows both ways, ours first, each into its own emptied file:
// a machine that slows down or speeds up during the run weighs on both sides of the ratio alike.
void upsert(benchmark::State& estado) {
    // The files live in memory when the system offers a memory folder: the figures are then the
    // work of the two ways of writing, not the disk's flush at the commit (identical in both).
    const auto carpeta = carpetaTemporal(true);
    const auto carpetaBase = carpetaTemporal(true);
    AppDatabase db(carpeta->path());
    db.ejecutar(QStringLiteral("SELECT 1"));  // opens and creates the file outside the timing
    const auto& empresas = db.empresas();
    BasePlana base(carpetaBase->path());
    // Both sides' rows are made before the timing.
    const std::vector<FilaEmpresa>& datos = filas();
    const std::vector<FilaC> datosC = filasC();
    double nuestro = 0, plano = 0;
    for (auto _ : estado) {
        db.ejecutar(QStringLiteral("DELETE FROM empresas"));
        base.vaciar();
        medir(estado, nuestro, plano,
              [&] {
                  db.transaccion([&] {
                      for (const FilaEmpresa& f : datos) {
                          db.insertar(empresas,
                                      EmpresasCompanion::insert({.id = f.id, .nombre = f.nombre, .nit = f.nit,
                                                                 .codigoCliente = f.codigoCliente,
                                                                 .nombreComercial = f.nombreComercial, .activa = f.activa,
                                                                 .fechaCreacion = f.creacion,
                                                                 .fechaActualizacion = f.actualizacion}),
                                      ModoInsercion::InsertarOActualizar);
                      }
                  });
              },
              [&] { base.escribir(datosC); });
    }
    informar(estado, nuestro, plano);
}

const bool kRegistrado = [] {
    benchmark::RegisterBenchmark("upsert_20000_empresas", upsert)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
    return true;
}();

}  // namespace upsert_tipado_bench
