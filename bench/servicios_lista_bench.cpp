// The services list over 20,000 services, each step beside its plain baseline in the same run:
// - servicios_tecla: one keystroke in the search of the services list screen (typing
//   "srv-2026-1" and erasing it): the filter's tests, the sort by consecutive, the list model fed
//   in place and the window painted; beside the same tests and the same sort over a plain array of
//   structs. Goal: well under 50 ms.
// - servicios_excel: the export of the whole list of 20,000 services (with 500 companies, 800
//   locations, 40 technicians and 20,000 instruments for the lookups) on the screen, from the
//   press of "Excel" until the save dialog is asked for: the rows copied and the workbook built
//   on the thread pool; `pausa_max_ms` is the longest the event loop was held meanwhile (goal:
//   under 100 ms). Beside the same workbook written from the same rows (their texts looked up
//   beforehand) by a plain loop of libxlsxwriter calls, on this thread.
// Each reports `lista_ms` (also the benchmark's time), `base_ms` and `razon`.

#include "marco_prueba.h"
#include "run_sync.h"
#include "soporte_bench.h"

#include "database/app_database.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "repositories/empresa_repository.h"
#include "repositories/equipo_repository.h"
#include "repositories/servicio_tecnico_repository.h"
#include "repositories/ubicacion_repository.h"
#include "repositories/usuario_repository.h"
#include "reportes/xlsx_writer.h"
#include "screens/servicios/reglas_servicios_tecnicos.h"
#include "screens/servicios/servicios_tecnicos_screen.h"
#include "utils/diagnostico.h"
#include "widgets/barra_titulo.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <xlsxwriter.h>

#include <deque>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

using namespace korvan;
using namespace korvan::bench;

namespace servicios_lista_bench {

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

// The companies, locations, technicians and instruments the services point at.
void catalogoLista(AppDatabase& db) {
    EmpresaRepository empresas(db);
    UbicacionRepository ubicaciones(db);
    UsuarioRepository usuarios(db);
    EquipoRepository equipos(db);
    db.transaccion([&] {
        for (int i = 0; i < 500; ++i) {
            empresas.guardarOActualizarDesdeApi({.id = QStringLiteral("e%1").arg(i), .nombre = QStringLiteral("Empresa %1 S.A.S. & Cía").arg(i),
                                                 .nit = QStringLiteral("900%1-1").arg(i, 6, 10, QChar(u'0')),
                                                 .fechaCreacion = FechaHora::local(2024, 1, 1)});
        }
        for (int i = 0; i < 800; ++i) {
            ubicaciones.guardarOActualizarDesdeApi({.id = QStringLiteral("u%1").arg(i), .tipo = TipoUbicacion::sede,
                                                    .empresaId = QStringLiteral("e%1").arg(i % 500), .nombre = QStringLiteral("Sede %1").arg(i),
                                                    .direccion = QStringLiteral("Calle %1").arg(i), .ciudad = QStringLiteral("Bogotá"),
                                                    .departamento = QStringLiteral("Cundinamarca")});
        }
        for (int i = 0; i < 40; ++i) {
            usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-%1").arg(i),
                                                                        QStringLiteral("Técnico %1").arg(i)));
        }
        for (int i = 0; i < kServiciosLista; ++i) {
            equipos.guardarOActualizarDesdeApi({.id = QStringLiteral("eq-%1").arg(i), .empresaId = QStringLiteral("e%1").arg(i % 500),
                                                .ubicacionId = QStringLiteral("u%1").arg(i % 800), .codigoInterno = QStringLiteral("CI-%1").arg(i),
                                                .serial = QStringLiteral("SN-%1").arg(i), .nombre = QStringLiteral("Balanza <%1>").arg(i),
                                                .tipo = QStringLiteral("Balanza"), .marca = QStringLiteral("Marca"), .modelo = QStringLiteral("M-1")});
        }
    });
}

struct ListaServicios {
    // `conCatalogo`: with the records the lookups find (the export's fixture).
    explicit ListaServicios(bool conCatalogo = false) : marco({}, {1280, 760}) {
        diagnostico::establecerSalida([](const QString&) {});
        AppDatabase& db = marco.db();
        ServicioTecnicoRepository repositorio(db);
        db.transaccion([&] {
            for (int i = 0; i < kServiciosLista; ++i) repositorio.guardarOActualizarDesdeApi(servicioLista(i));
        });
        if (conCatalogo) catalogoLista(db);
        marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::directorServicios, QStringLiteral("d-1")));
        if (conCatalogo) {
            marco.raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
            marco.raiz().buscar<EmpresaProvider>().cargarEmpresas();
            marco.raiz().buscar<UbicacionProvider>().cargarUbicaciones();
            marco.raiz().buscar<EquipoProvider>().cargarEquipos();
        }
        auto& servicios = marco.raiz().buscar<ServicioTecnicoProvider>();
        pruebas::runSync(servicios.cargarServicios());
        // The loads the screen starts after its first frame (the services again, the companies,
        // locations and instruments) end before anything is timed.
        bool recargada = false;
        const auto conexion = QObject::connect(&servicios, &ServicioTecnicoProvider::cambiado, [&recargada] { recargada = true; });
        pantalla = new ServiciosTecnicosScreen;
        marco.navegador().apilar(pantalla);
        marco.ventana().show();
        dibujar(marco.ventana());
        esperarA([&recargada] { return recargada; });
        QObject::disconnect(conexion);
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

// The baseline: the same workbook from rows whose texts are already there, in a plain loop of
// library calls; the file read back as the export does.
QByteArray libroPlano(const std::vector<FilaXlsx>& filas) {
    QTemporaryDir carpeta;
    const QByteArray ruta = QFile::encodeName(carpeta.filePath(QStringLiteral("base.xlsx")));
    QByteArray temporales = QFile::encodeName(carpeta.path());
    lxw_workbook_options opciones{};
    opciones.tmpdir = temporales.data();
    lxw_workbook* libro = workbook_new_opt(ruta.constData(), &opciones);
    lxw_worksheet* hoja = workbook_add_worksheet(libro, "Servicios");
    lxw_format* cabecera = workbook_add_format(libro);
    format_set_bold(cabecera);
    format_set_font_color(cabecera, 0xFFFFFF);
    format_set_pattern(cabecera, LXW_PATTERN_SOLID);
    format_set_bg_color(cabecera, 0x011930);
    lxw_format* fecha = workbook_add_format(libro);
    format_set_num_format(fecha, "dd/mm/yyyy hh:mm");
    std::deque<QByteArray> titulos;
    std::vector<lxw_table_column> columnas(14);
    std::vector<lxw_table_column*> punteros;
    for (std::size_t i = 0; i < 14; ++i) {
        const auto& c = XlsxWriter::columnas()[i];
        columnas[i].header = titulos.emplace_back(c.titulo.toUtf8()).data();
        columnas[i].header_format = cabecera;
        punteros.push_back(&columnas[i]);
        worksheet_set_column(hoja, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i), (c.ancho * 7.0 - 5.0) / 7.0, nullptr);
    }
    punteros.push_back(nullptr);
    QByteArray nombre("Servicios");
    lxw_table_options tabla{};
    tabla.name = nombre.data();
    tabla.style_type = LXW_TABLE_STYLE_TYPE_MEDIUM;
    tabla.style_type_number = 2;
    tabla.columns = punteros.data();
    worksheet_add_table(hoja, 0, 0, static_cast<lxw_row_t>(filas.size()), 13, &tabla);
    worksheet_freeze_panes(hoja, 1, 0);
    lxw_row_t r = 0;
    for (const FilaXlsx& fila : filas) {
        ++r;
        for (std::size_t i = 0; i < fila.size(); ++i) {
            const auto c = static_cast<lxw_col_t>(i);
            if (const auto* f = std::get_if<FechaHora>(&fila[i])) {
                lxw_datetime dt{f->anio(), f->mes(), f->dia(), f->hora(), f->minuto(), static_cast<double>(f->segundo())};
                worksheet_write_datetime(hoja, r, c, &dt, fecha);
            } else if (const auto* texto = std::get_if<QString>(&fila[i]); texto && !texto->isEmpty()) {
                worksheet_write_string(hoja, r, c, texto->toUtf8().constData(), nullptr);
            }
        }
    }
    workbook_close(libro);
    QFile archivo(carpeta.filePath(QStringLiteral("base.xlsx")));
    archivo.open(QIODevice::ReadOnly);
    return archivo.readAll();
}

void BM_ServiciosExcel(benchmark::State& estado) {
    asegurarAplicacion();
    ListaServicios lista(true);
    dibujar(lista.marco.ventana());
    auto* exportar = lista.pantalla->findChild<QAction*>(QStringLiteral("exportarExcel"));
    auto& archivos = *lista.marco.plataforma.archivos;  // no answer: the dialog is cancelled
    // The baseline's rows: the same services and texts, looked up once, outside the timing.
    RaizApp& raiz = lista.marco.raiz();
    auto listas = std::make_shared<ListasBusqueda>(ListasBusqueda{
        raiz.buscar<EmpresaProvider>().empresas(), raiz.buscar<UbicacionProvider>().ubicaciones(),
        raiz.buscar<UserProvider>().usuarios(), raiz.buscar<EquipoProvider>().equipos()});
    const std::vector<FilaXlsx> filas = reglas_servicios::filasLibro(lista.pantalla->filasAExportar(), {},
                                                                     reglas_servicios::busquedasSobre(listas));
    CifrasPantalla cifras;
    std::size_t bytesBase = 0;
    for (auto _ : estado) {
        const std::size_t antes = archivos.llamadas.size();
        medirEsperando(
            estado, cifras,
            [&] {
                exportar->trigger();
                esperarA([&] { return archivos.llamadas.size() > antes; });
            },
            [&] { bytesBase = static_cast<std::size_t>(libroPlano(filas).size()); });
        esperarA([&] { return !accionOcupada(exportar); });
    }
    cifras.publicar(estado);
    estado.counters["filas"] = static_cast<double>(filas.size());
    estado.counters["kib_base"] = static_cast<double>(bytesBase) / 1024.0;
}

BENCHMARK(BM_ServiciosTecla)->Name("servicios_tecla")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ServiciosExcel)->Name("servicios_excel")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace servicios_lista_bench
