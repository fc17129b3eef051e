// `informes_guardado/10x4_fotos_3mb/{disco,memoria}`: the final save of a service report of 10
// instruments with 4 photos of 3 MB each (JPEGs), from the button to the success dialog, over the
// application's stores holding a catalogue of 20,000 instruments (the server unreachable; the
// dialogs answer at once; the service sheet built for real), beside the bare write of the same
// rows (the report, 10 catalogue instruments, 10 handled instruments, 40 photos) through prepared
// statements of a plain connection in one transaction. Reports `lista_ms` (the save, the
// benchmark's time), `base_ms`, `razon` and `pausa_max_ms`, the longest the event loop was held
// during the save. The form's draft, with its photos, is written before the save as the form does
// while the technician works. `disco` keeps the database in a temporary folder on disk; `memoria`
// in a memory folder, which leaves out the disk's own time (each commit's wait for the disk,
// which grows with its load).

#include "soporte_sqlite.h"
#include "run_sync.h"
#include "soporte_bench.h"
#include "soporte_pdf.h"

#include "ajustes.h"
#include "database/app_database.h"
#include "informes/guardado_informe.h"
#include "informes/hoja_servicio_pdf_service.h"
#include "marco_prueba.h"
#include "repositories/empresa_repository.h"
#include "repositories/servicio_tecnico_repository.h"
#include "screens/informes/informe_general_screen.h"
#include "services/api/api_client.h"
#include "utils/diagnostico.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace korvan;

namespace informes_guardado_bench {

constexpr int kEquipos = 10;
constexpr int kFotosPorEquipo = 4;

class DialogosInmediatos : public DialogosGuardado {
public:
    bool formularioMostrado() const override { return true; }
    QCoro::Task<> mostrarError(QString texto) override {
        std::fprintf(stderr, "guardado detenido: %s\n", qPrintable(texto));
        std::abort();
        co_return;
    }
    QCoro::Task<std::optional<FirmaQuienRecibe>> firmar(std::optional<ContactoModel>) override {
        co_return std::optional<FirmaQuienRecibe>(FirmaQuienRecibe{QStringLiteral("Ana Ruiz"), QStringLiteral("Jefe de planta"), QByteArray("png")});
    }
    QCoro::Task<> vistaPrevia(QByteArray, QString, QString) override { co_return; }
    QCoro::Task<> mostrarExito(QString) override { co_return; }
};

ValoresInforme formulario(int vuelta) {
    ValoresInforme v;
    v.trabajo = QStringLiteral("Mantenimiento preventivo de las balanzas de la planta");
    v.bloques.resize(kEquipos);
    for (int i = 0; i < kEquipos; ++i) {
        BloqueEquipo& b = v.bloques[static_cast<std::size_t>(i)];
        b.serial = QStringLiteral("SN-%1-%2").arg(vuelta).arg(i);
        b.nombre = QStringLiteral("Balanza %1").arg(i + 1);
        b.marca = QStringLiteral("Ohaus");
        b.modelo = QStringLiteral("PX224");
        b.ubicacion = QStringLiteral("ubi-1");
        b.trabajosSeleccionados = {QStringLiteral("Limpieza general"), QStringLiteral("Prueba operativa")};
        for (int f = 0; f < kFotosPorEquipo; ++f) {
            QByteArray foto = bench::fotoDe3Mb();
            foto.detach();
            b.fotos.emplace_back(EvidenciaFotograficaModel{.foto = std::move(foto), .fecha = FechaHora::local(2026, 3, 5, 9, f)});
        }
    }
    return v;
}

// The same rows through a plain connection, in one transaction.
void escrituraPlana(sqlite3* db, const ValoresInforme& v, int vuelta) {
    const auto paso = [db](const char* sql, const std::vector<QByteArray>& textos, const QByteArray* blob = nullptr) {
        sqlite3_stmt* s = nullptr;
        exigirSqlite(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db);
        int i = 1;
        for (const QByteArray& t : textos) sqlite3_bind_text(s, i++, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        if (blob) sqlite3_bind_blob64(s, i, blob->constData(), static_cast<sqlite3_uint64>(blob->size()), SQLITE_STATIC);
        exigirSqlite(sqlite3_step(s), db);
        sqlite3_finalize(s);
    };
    const QByteArray servicio = QStringLiteral("base-%1").arg(vuelta).toUtf8();
    exigirSqlite(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    paso("INSERT INTO informes_generales (id, servicio_id, empresa_id, ubicacion_id, contacto_id, tecnico_id, consecutivo, fecha, "
         "tipo_servicio, estado, trabajo_realizado) VALUES (?, ?, 'emp-1', 'ubi-1', 'con-1', 't-1', 'SRV', 0, 'Mantenimiento', "
         "'En Proceso', ?)",
         {servicio, servicio, v.trabajo.toUtf8()});
    for (int i = 0; i < kEquipos; ++i) {
        const BloqueEquipo& b = v.bloques[static_cast<std::size_t>(i)];
        const QByteArray equipo = servicio + "-eq-" + QByteArray::number(i);
        const QByteArray intervenido = servicio + "-ei-" + QByteArray::number(i);
        paso("INSERT INTO equipos (id, empresa_id, ubicacion_id, codigo_interno, serial, serial_interno, nombre, tipo, marca, modelo, "
             "estado) VALUES (?, 'emp-1', 'ubi-1', 'EQ', ?, 'No aplica', ?, 'Equipo', 'Ohaus', 'PX224', 'Operativo')",
             {equipo, b.serial.toUtf8(), b.nombre.toUtf8()});
        paso("INSERT INTO equipo_intervenidos (id, intervencion_id, fecha_intervencion, tipo_intervencion, equipo_id, nombre, "
             "estado_equipo) VALUES (?, ?, 0, 'Mantenimiento', ?, ?, 'Operativo')",
             {intervenido, servicio, equipo, b.nombre.toUtf8()});
        int f = 0;
        for (const FotoInforme& foto : b.fotos) {
            paso("INSERT INTO evidencias_fotograficas (id, equipo_intervenido_id, intervencion_id, fecha, foto) VALUES (?, ?, ?, 0, ?)",
                 {intervenido + "-f" + QByteArray::number(f++), intervenido, servicio}, &foto.foto().foto);
        }
    }
    exigirSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

void BM_GuardadoInforme(benchmark::State& estado) {
    bench::asegurarAplicacion();
    diagnostico::establecerSalida([](const QString&) {});
    // Nothing answers there: every request fails at once.
    ajustes::establecerUrlBaseApi(QStringLiteral("http://127.0.0.1:9"));
    {
        const auto carpeta = bench::carpetaTemporal(estado.range(0) == 1);
        pruebas::MarcoPrueba marco({}, {1100, 900}, carpeta->path());
        AppDatabase& db = marco.db();
        EmpresaRepository(db).guardarOActualizarDesdeApi({.id = QStringLiteral("emp-1"), .nombre = QStringLiteral("Básculas del Café"),
                                                         .nit = QStringLiteral("900.123.456-7")});
        // A catalogue of 20,000 instruments of other clients, as a device holds after a download.
        db.transaccion([&] {
            for (int i = 0; i < 20000; ++i) {
                db.ejecutar(QStringLiteral("INSERT INTO equipos (id, empresa_id, ubicacion_id, codigo_interno, serial, serial_interno, "
                                           "nombre, tipo, marca, modelo, estado) VALUES (?, ?, 'u', ?, ?, 'No aplica', ?, 'Balanza', "
                                           "'Ohaus', 'PX', 'Activo')"),
                            {QStringLiteral("cat-%1").arg(i), QStringLiteral("e%1").arg(i % 400), QStringLiteral("EQ-%1").arg(i),
                             QStringLiteral("X-%1").arg(i), QStringLiteral("Balanza %1").arg(i)});
            }
        });
        marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::superAdministrador, QStringLiteral("t-1")));
        auto colaboradores = std::make_shared<ColaboradoresInformeRaiz>(fuentesInformeDe(marco.raiz()),
                                                                        marco.raiz().buscar<HojaServicioPdfService>(),
                                                                        marco.raiz().buscar<ApiClient>());
        auto dialogos = std::make_shared<DialogosInmediatos>();
        sqlite3* plano = nullptr;
        exigirSqlite(sqlite3_open(db.ruta().toUtf8().constData(), &plano), plano);
        sqlite3_busy_timeout(plano, 5000);

        bench::CifrasPantalla cifras;
        int vuelta = 0;
        for (auto _ : estado) {
            ++vuelta;
            const ServicioTecnicoModel servicio{.id = QStringLiteral("srv-%1").arg(vuelta),
                                                .consecutivo = QStringLiteral("SRV-%1").arg(vuelta),
                                                .empresaId = QStringLiteral("emp-1"),
                                                .ubicacionId = QStringLiteral("ubi-1"),
                                                .contactoId = QStringLiteral("con-1"),
                                                .tecnicoId = QStringLiteral("t-1"),
                                                .fecha = FechaHora::local(2026, 3, 5, 8),
                                                .tipoServicio = QStringLiteral("Mantenimiento")};
            ServicioTecnicoRepository(db).guardarOActualizarDesdeApi(servicio);
            auto form = std::make_unique<EstadoInformeGeneral>(servicio, fuentesInformeDe(marco.raiz()));
            pruebas::runSync(form->cargar());
            const ValoresInforme valores = formulario(vuelta);
            form->modificar([&valores](ValoresInforme& v) { v = valores; });
            pruebas::runSync(form->escribirBorradorYEsperar());
            bench::medirEsperando(
                estado, cifras,
                [&] {
                    const ResultadoGuardado r = pruebas::runSync(guardarInformeGeneral(form.get(), colaboradores, dialogos));
                    if (r != ResultadoGuardado::completado) std::abort();
                },
                [&] { escrituraPlana(plano, valores, vuelta); });
            form.reset();
        }
        cifras.publicar(estado);
        sqlite3_close(plano);
    }
    ajustes::restablecerUrlBaseApi();
    diagnostico::restablecer();
}

BENCHMARK(BM_GuardadoInforme)->Name("informes_guardado/10x4_fotos_3mb/disco")->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GuardadoInforme)->Name("informes_guardado/10x4_fotos_3mb/memoria")->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace informes_guardado_bench
