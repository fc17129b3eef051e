// The admission screens for korvan_vista_previa: the new-request form with a company and its
// site chosen, the items of an individual request as cards (one listing catalogue suggestions),
// a mass request's table of six rows and its services dialog.

#include "marco_prueba.h"
#include "run_sync.h"
#include "teclado.h"

#include "database/app_database.h"
#include "navegador.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_provider.h"
#include "repositories/empresa_repository.h"
#include "repositories/equipo_repository.h"
#include "repositories/ubicacion_repository.h"
#include "screens/laboratorio/crear_solicitud_ingreso_screen.h"
#include "screens/laboratorio/detalle_equipo_servicio_screen.h"
#include "screens/laboratorio/tabla_equipos_masivos.h"
#include "screens/laboratorio/tarjeta_equipo_ingreso.h"
#include "utils/diagnostico.h"

#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTableView>

#include <functional>
#include <map>

using namespace korvan;
namespace rgi = korvan::reglas_ingreso;

namespace {

using pruebas::procesarEventos;

// One company, one of its sites and three catalogue instruments at that site, all stored as if
// they came from the API.
void datosDeMuestra(AppDatabase& db) {
    EmpresaModel e;
    e.id = QStringLiteral("emp-1");
    e.nombre = QStringLiteral("Molinos del Valle S.A.S.");
    e.nit = QStringLiteral("900123456-7");
    e.fechaCreacion = FechaHora::local(2025, 1, 1);
    EmpresaRepository(db).guardarOActualizarDesdeApi(e);
    UbicacionModel u;
    u.id = QStringLiteral("ubi-1");
    u.empresaId = e.id;
    u.nombre = QStringLiteral("Planta Yumbo");
    u.direccion = QStringLiteral("Calle 10 # 4-20, Zona Industrial");
    u.ciudad = QStringLiteral("Yumbo");
    u.departamento = QStringLiteral("Valle del Cauca");
    u.telefono = QStringLiteral("602 555 0101");
    u.correo = QStringLiteral("planta@molinos.co");
    UbicacionRepository(db).guardarOActualizarDesdeApi(u);
    const struct {
        const char *id, *serial, *interno, *nombre, *marca, *modelo;
    } catalogo[] = {{"eq-1", "AB-1020", nullptr, "Balanza analítica", "Ohaus", "PX-224"},
                    {"eq-2", "XAB-77", "LX-0042", "Termómetro digital", "Fluke", "54-II"},
                    {"eq-3", "AB-3301", nullptr, "Báscula de plataforma", "Mettler Toledo", "ICS-439"}};
    for (const auto& c : catalogo) {
        EquipoModel m;
        m.id = QString::fromUtf8(c.id);
        m.empresaId = e.id.value();
        m.ubicacionId = u.id.value();
        // The internal code is the instrument's own id.
        m.codigoInterno = m.id.value();
        m.serial = QString::fromUtf8(c.serial);
        // Only eq-2 has an internal serial.
        if (c.interno) m.serialInterno = QString::fromUtf8(c.interno);
        m.nombre = QString::fromUtf8(c.nombre);
        // The type is copied from the name.
        m.tipo = m.nombre;
        m.marca = QString::fromUtf8(c.marca);
        m.modelo = QString::fromUtf8(c.modelo);
        EquipoRepository(db).guardarOActualizarDesdeApi(m);
    }
}

struct EscenaIngreso {
    // Steps run in order: silence output, sign in a junior engineer, seed the data, then load
    // companies and instruments so the providers read the seeded rows.
    EscenaIngreso(QSize tamano) : marco({}, tamano) {
        diagnostico::establecerSalida([](const QString&) {});
        marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::ingenieraJunior, QStringLiteral("u-1"), QStringLiteral("Paula Ríos")));
        datosDeMuestra(marco.db());
        marco.raiz().buscar<EmpresaProvider>().cargarEmpresas();
        marco.raiz().buscar<EquipoProvider>().cargarEquipos();
    }
    // Any open dialog is closed before output is restored, while the frame still exists.
    ~EscenaIngreso() {
        marco.cerrarDialogo();
        diagnostico::restablecer();
    }
    QImage captura() {
        procesarEventos(6);
        return marco.ventana().grab().toImage();
    }
    // A request with a fixed id, the given type and instrument count; the screen is pushed and
    // given four event rounds before it is returned.
    DetalleEquipoServicioScreen* equipos(const QString& tipo, int cantidad) {
        SolicitudIngresoModel s;
        s.id = QStringLiteral("1741100000000000");
        s.tipoSolicitud = tipo;
        s.cantidadEquipos = cantidad;
        auto* p = new DetalleEquipoServicioScreen(contextoIngreso(marco.raiz()), s);
        marco.navegador().apilar(p);
        procesarEventos(4);
        return p;
    }
    pruebas::MarcoPrueba marco;
};

QImage nuevaSolicitud() {
    // The window is 1860 pixels tall so the whole form fits in one grab.
    EscenaIngreso e({1280, 1860});
    auto* s = new CrearSolicitudIngresoScreen(contextoIngreso(e.marco.raiz()));
    e.marco.navegador().apilar(s);
    procesarEventos(4);
    // `front()` needs at least one company; `datosDeMuestra` stores one.
    s->seleccionarEmpresa(e.marco.raiz().buscar<EmpresaProvider>().empresas().front());
    s->elegirSede(0);
    // `campo` returns a widget that is cast here to the type each field is known to have.
    static_cast<QLineEdit*>(s->campo(CrearSolicitudIngresoScreen::Campo::centroCostos))->setText(QStringLiteral("CC-PRODUCCIÓN"));
    static_cast<QLineEdit*>(s->campo(CrearSolicitudIngresoScreen::Campo::correoFacturacion))->setText(QStringLiteral("facturas@molinos.co"));
    static_cast<QPlainTextEdit*>(s->campo(CrearSolicitudIngresoScreen::Campo::observacionesFacturacion))
        ->setPlainText(QStringLiteral("Facturar a la sede principal."));
    // The type is chosen last, after the company, site and billing fields.
    s->elegirTipo(rgi::kMasiva);
    return e.captura();
}

QImage equiposEnTarjetas() {
    EscenaIngreso e({1280, 1400});
    DetalleEquipoServicioScreen* p = e.equipos(rgi::kIndividual, 2);
    // Only the second card (index 1) is filled in by hand; the first is left to the typing below.
    p->cambiarEntrada(1, [](rgi::EntradaEquipo& x) {
        x.serialInterno = QStringLiteral("LX-0090");
        x.nombre = QStringLiteral("Termohigrómetro");
        x.marca = QStringLiteral("Extech");
        x.modelo = QStringLiteral("RHT10");
        x.ubicacion = QStringLiteral("Laboratorio de control");
        x.servicios = {QStringLiteral("Calibración por Trazabilidad")};
    });
    QLineEdit* serial = p->tarjeta(0)->linea(TarjetaEquipoIngreso::Campo::serial);
    // "ab" is typed into the first card's serial field through the keyboard helper; this is the
    // card that lists catalogue suggestions.
    pruebas::escribir(serial, QStringLiteral("ab"));
    return e.captura();
}

DetalleEquipoServicioScreen* tablaMasiva(EscenaIngreso& e) {
    DetalleEquipoServicioScreen* p = e.equipos(rgi::kMasiva, 6);
    const char* const tipos[] = {"Balanza", "Balanza", "Termómetro", "Pesa patrón", "Báscula", "Manómetro"};
    for (int i = 0; i < 6; ++i) {
        // Rows 2 and 5 get internal serials LX-102 and LX-105; rows 0, 1, 3 and 4 get serials
        // SN-001, SN-002, SN-004 and SN-005. Rows 0 to 3 get a brand, odd rows a model and rows 0
        // to 2 the traceability service. Row 1 adds two more services, and row 0 alone has an
        // observation.
        p->cambiarEntrada(i, [i, &tipos](rgi::EntradaEquipo& x) {
            if (i % 3 == 2) {
                x.serialInterno = QStringLiteral("LX-%1").arg(100 + i);
            } else if (i != 5) {
                x.serial = QStringLiteral("SN-00%1").arg(i + 1);
            }
            x.nombre = QString::fromUtf8(tipos[i]);
            x.marca = i < 4 ? QStringLiteral("Ohaus") : QString();
            x.modelo = i % 2 ? QStringLiteral("PX-224") : QString();
            if (i < 3) x.servicios = {QStringLiteral("Calibración por Trazabilidad")};
            if (i == 1) x.servicios << QStringLiteral("Mantenimiento Preventivo") << QStringLiteral("Ajuste");
            if (i == 0) x.observacionesSolicitud = QStringLiteral("Llega con su caja original y el cable de poder");
        });
    }
    return p;
}

QImage equiposMasivos() {
    EscenaIngreso e({1280, 760});
    DetalleEquipoServicioScreen* p = tablaMasiva(e);
    // The services cell of the second instrument selected, as the services dialog leaves it.
    p->tablaMasiva()->setFocus();
    // Row 1's services column is made current with the table focused, so it draws as selected.
    p->tablaMasiva()->setCurrentIndex(p->modeloMasivo()->index(1, ModeloEquiposMasivos::servicio));
    procesarEventos(2);
    return e.captura();
}

QImage dialogoServicios() {
    EscenaIngreso e({1280, 760});
    DetalleEquipoServicioScreen* p = tablaMasiva(e);
    // The services dialog opens for row 1, the row with three services.
    p->mostrarServiciosMasivos(1);
    procesarEventos(4);
    return e.captura();
}

}  // namespace

std::map<QString, std::function<QImage()>> piezasLaboratorio() {
    return {
        {QStringLiteral("laboratorio_nueva_solicitud"), nuevaSolicitud},
        {QStringLiteral("laboratorio_equipos_tarjetas"), equiposEnTarjetas},
        {QStringLiteral("laboratorio_equipos_masiva"), equiposMasivos},
        {QStringLiteral("laboratorio_servicios_equipo"), dialogoServicios},
    };
}
