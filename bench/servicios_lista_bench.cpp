// The services list over 20,000 services, each step beside its plain baseline in the same run:
// - servicios_tecla: one keystroke in the search of the services list screen (typing
//   "srv-2026-1" and erasing it): the filter's tests, the sort by consecutive, the list model fed
//   in place and the window painted; beside the same tests and the same sort over a plain array of
//   structs. Goal: well under 50 ms.
// - servicios_excel: the workbook of 20,000 rows (the eight parts built as text and zipped in
//   memory); beside zipping the same eight prebuilt texts with libzip straight (Deflate, the same
//   order, in memory).
// Each reports `lista_ms` (also the benchmark's time), `base_ms` and `razon`.

#include "marco_prueba.h"
#include "run_sync.h"
#include "soporte_bench.h"

#include "database/app_database.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/user_provider.h"
#include "repositories/servicio_tecnico_repository.h"
#include "reportes/xlsx_writer.h"
#include "screens/servicios/reglas_servicios_tecnicos.h"
#include "screens/servicios/servicios_tecnicos_screen.h"
#include "utils/diagnostico.h"

#include <QLineEdit>
#include <QMainWindow>

#include <benchmark/benchmark.h>

#include <zip.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

using namespace korvan;
using namespace korvan::bench;

namespace {

constexpr int kServiciosLista = 20000;
const QString kBusquedaLista = QStringLiteral("srv-2026-1");
const char* const kEstadosLista[] = {"Programado", "En proceso", "Finalizado", "Reprogramado", "Completado", "Cancelado"};

ServicioTecnicoModel servicioLista(int i) {
    ServicioTecnicoModel s;
    s.id = QString::number(1700000000000000LL + i);
    s.consecutivo = i % 50 == 0 ? QStringLiteral("PENDIENTE-%1").arg(i) : QStringLiteral("SRV-2026-%1").arg(i, 5, 10, QChar(u'0'));
    s.empresaId = QStringLiteral("e%1").arg(i % 500);
    s.ubicacionId = QStringLiteral("u%1").arg(i % 800);
    s.contactoId = QStringLiteral("c1");
    s.tecnicoId = QStringLiteral("t-%1").arg(i % 40);
    s.fecha = FechaHora::local(2025, 1, 1 + i % 700, 7 + i % 10, (i * 7) % 60);
    if (i % 23 == 0) s.fechaReprogramacion = s.fecha.sumarSegundos(3 * 86400);
    if (i % 3 == 0) s.ots = QStringLiteral("OT-%1").arg(50000 + i);
    s.tipoServicio = QStringLiteral("Calibración por Trazabilidad");
    s.estado = QString::fromUtf8(kEstadosLista[i % 6]);
    s.equiposIds = {QStringLiteral("eq-%1").arg(i)};
    return s;
}

// The plain record of the baseline: what the filter reads, as plain members.
struct ServicioPlano {
    QString id, consecutivo, ots, tecnicoId, empresaId, estado;
    std::int64_t referencia;
};

// ---- one keystroke ----

struct ListaServicios {
    ListaServicios() : marco({}, {1280, 760}) {
        diagnostico::establecerSalida([](const QString&) {});
        AppDatabase& db = marco.db();
        ServicioTecnicoRepository repositorio(db);
        db.transaccion([&] {
            for (int i = 0; i < kServiciosLista; ++i) repositorio.guardarOActualizarDesdeApi(servicioLista(i));
        });
        marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::directorServicios, QStringLiteral("d-1")));
        pruebas::runSync(marco.raiz().buscar<ServicioTecnicoProvider>().cargarServicios());
        pantalla = new ServiciosTecnicosScreen;
        marco.navegador().apilar(pantalla);
        marco.ventana().show();
        dibujar(marco.ventana());
        campo = pantalla->findChild<QLineEdit*>(QStringLiteral("busquedaServicios"));
        campo->setFocus();
        for (const ServicioTecnicoModel& s : marco.raiz().buscar<ServicioTecnicoProvider>().servicios()) {
            planos.push_back({s.id.value_or(QString()), s.consecutivo, s.ots.value_or(QString()), s.tecnicoId, s.empresaId, s.estado,
                              reglas_servicios::fechaReferencia(s).microsegundosDesdeEpoca()});
        }
    }
    void tecla(const QString& letra) {
        teclear(campo, letra);
        dibujar(marco.ventana());
    }

    pruebas::MarcoPrueba marco;
    ServiciosTecnicosScreen* pantalla = nullptr;
    QLineEdit* campo = nullptr;
    std::vector<ServicioPlano> planos;
};

// The same seven tests (the ones not set cost their check) and the same sort, over the structs.
std::size_t filtrarPlano(const std::vector<ServicioPlano>& planos, const QString& texto) {
    const QString busqueda = texto.trimmed();
    const QString tecnico, empresa, estado, soloDe;
    const std::int64_t desde = std::numeric_limits<std::int64_t>::min(), hasta = std::numeric_limits<std::int64_t>::max();
    std::vector<const ServicioPlano*> visibles;
    for (const ServicioPlano& s : planos) {
        if (!soloDe.isEmpty() && s.tecnicoId != soloDe) continue;
        if (s.referencia < desde || s.referencia > hasta) continue;
        if (!tecnico.isEmpty() && s.tecnicoId != tecnico) continue;
        if (!empresa.isEmpty() && s.empresaId != empresa) continue;
        if (!estado.isEmpty() && s.estado.compare(estado, Qt::CaseInsensitive) != 0) continue;
        if (!busqueda.isEmpty() && !s.consecutivo.contains(busqueda, Qt::CaseInsensitive) &&
            !s.ots.contains(busqueda, Qt::CaseInsensitive))
            continue;
        visibles.push_back(&s);
    }
    std::stable_sort(visibles.begin(), visibles.end(), [](const auto* a, const auto* b) { return b->consecutivo < a->consecutivo; });
    return visibles.size();
}

void BM_ServiciosTecla(benchmark::State& estado) {
    asegurarAplicacion();
    ListaServicios lista;
    double tiempo = 0, base = 0;
    int paso = 0;
    std::size_t filas = 0;
    for (auto _ : estado) {
        const Pulsacion p = pulsacion(kBusquedaLista, paso++);
        medir(estado, tiempo, base, [&] { lista.tecla(p.letra); }, [&] { filas += filtrarPlano(lista.planos, p.despues); });
    }
    informar(estado, tiempo, base);
    estado.counters["filas"] = static_cast<double>(filas) / static_cast<double>(estado.iterations());
}

// ---- the export ----

std::vector<FilaXlsx> filasExcel() {
    const BusquedasServicio busquedas{
        [](const QString& id) { return QStringLiteral("Empresa ") + id + QStringLiteral(" S.A.S. & Cía"); },
        [](const QString& id) { return QStringLiteral("900") + id; },
        [](const QString& id) { return QStringLiteral("Sede ") + id; },
        [](const QString& id) { return QStringLiteral("Técnico ") + id; },
        [](const ServicioTecnicoModel& s) { return QStringList{QStringLiteral("Balanza <") + s.equiposIds.front() + u'>'}; },
        [](const ServicioTecnicoModel& s) { return QStringList{QStringLiteral("SN-") + s.equiposIds.front()}; }};
    std::vector<FilaXlsx> filas;
    filas.reserve(kServiciosLista);
    for (int i = 0; i < kServiciosLista; ++i) filas.push_back(reglas_servicios::filaExcel(servicioLista(i), busquedas));
    return filas;
}

// libzip straight: the texts as they are, each a Deflate entry in order, in memory.
std::size_t comprimirPlano(const std::vector<std::pair<QByteArray, QByteArray>>& partes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* fuente = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archivo = zip_open_from_source(fuente, ZIP_TRUNCATE, &error);
    zip_source_keep(fuente);
    for (const auto& [nombre, texto] : partes) {
        zip_source_t* parte = zip_source_buffer(archivo, texto.constData(), static_cast<zip_uint64_t>(texto.size()), 0);
        const zip_int64_t i = zip_file_add(archivo, nombre.constData(), parte, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(archivo, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 0);
    }
    zip_close(archivo);
    zip_source_open(fuente);
    zip_source_seek(fuente, 0, SEEK_END);
    const auto tamano = static_cast<std::size_t>(zip_source_tell(fuente));
    QByteArray bytes(static_cast<qsizetype>(tamano), Qt::Uninitialized);
    zip_source_seek(fuente, 0, SEEK_SET);
    zip_source_read(fuente, bytes.data(), tamano);
    zip_source_close(fuente);
    zip_source_free(fuente);
    zip_error_fini(&error);
    return static_cast<std::size_t>(bytes.size());
}

void BM_ServiciosExcel(benchmark::State& estado) {
    const std::vector<FilaXlsx> filas = filasExcel();
    std::vector<std::pair<QByteArray, QByteArray>> prehechas;
    for (const auto& [nombre, texto] : XlsxWriter::partes(filas)) prehechas.emplace_back(nombre.toUtf8(), texto.toUtf8());
    double tiempo = 0, base = 0;
    std::size_t bytes = 0, bytesBase = 0;
    for (auto _ : estado) {
        medir(estado, tiempo, base, [&] { bytes = static_cast<std::size_t>(XlsxWriter::generar(filas).size()); },
              [&] { bytesBase = comprimirPlano(prehechas); });
    }
    informar(estado, tiempo, base);
    estado.counters["kib"] = static_cast<double>(bytes) / 1024.0;
    estado.counters["kib_base"] = static_cast<double>(bytesBase) / 1024.0;
}

}  // namespace

BENCHMARK(BM_ServiciosTecla)->Name("servicios_tecla")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ServiciosExcel)->Name("servicios_excel")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
