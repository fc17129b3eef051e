// The certificate form for korvan_vista_previa: the template selector with one issued template,
// a new weighing form (its top, a table with calculated cells, the summary), an issued form
// opened read-only, and the reason dialog of an edit.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"
#include "teclado.h"

#include "certificados/plantillas_certificado.h"
#include "navegador.h"
#include "providers/certificado_provider.h"
#include "screens/certificados/certificado_form_screen.h"
#include "screens/certificados/selector_certificado.h"
#include "services/certificado_service.h"
#include "utils/diagnostico.h"
#include "utils/fecha_hora.h"
#include "widgets/capa_modal.h"

#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>
#include <map>

using namespace korvan;

namespace {

// Builds the same origin on every call: service s1 with equipment cat-7, whose origenId joins the
// two. `valores` holds client and instrument data.
CertificadoOrigen origenVistaCert() {
    CertificadoOrigen o;
    o.origenTipo = QStringLiteral("servicio");
    o.origenId = QStringLiteral("s1_cat-7");
    o.servicioId = QStringLiteral("s1");
    o.informeRef = QStringLiteral("SRV-0142");
    o.equipoId = QStringLiteral("cat-7");
    o.valores = {{QStringLiteral("cliente"), QString::fromUtf8("Básculas del Café Ltda.")},
                 {QStringLiteral("nit"), QStringLiteral("900.123.456-7")},
                 {QStringLiteral("ciudad"), QString::fromUtf8("Chinchiná")},
                 {QStringLiteral("instrumento"), QStringLiteral("Balanza de piso")},
                 {QStringLiteral("marca"), QStringLiteral("Mettler")},
                 {QStringLiteral("modelo"), QStringLiteral("PBA220")},
                 {QStringLiteral("serial"), QStringLiteral("AB12-XZ")}};
    return o;
}

struct EscenaCertificadoForm {
    // Fixes the clock to 14 March 2025 9:00 and signs in. A blank page is stacked to serve as
    // `pagina`, the parent of the selector dialog.
    EscenaCertificadoForm() : marco({}, QSize(1100, 820)) {
        diagnostico::establecerSalida([](const QString&) {});
        reloj::fijar([] { return FechaHora::local(2025, 3, 14, 9, 0).microsegundosDesdeEpoca(); });
        marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::directorServicios, QStringLiteral("d-1"), QString::fromUtf8("Rosa Quintero"),
                                                     QStringLiteral("Directora de servicios")));
        pagina = new QWidget;
        marco.navegador().apilar(pagina);
        pruebas::procesarEventos(3);
    }
    // Any dialog still open is closed before the clock is restored.
    ~EscenaCertificadoForm() {
        marco.cerrarDialogo();
        reloj::restablecer();
    }
    // A weighing certificate issued for the origin, as the service stores it.
    CertificadoEmitidoModel emitir() {
        // The template is dereferenced directly, so "pesaje_2026" must exist among the templates.
        const PlantillaCertificado& p = *PlantillasCertificado::porCodigo(u"pesaje_2026");
        // Starts from the values the service derives from the origin, then overwrites seven
        // general fields with fixed readings.
        MapaTextos general = CertificadoService::valoresIniciales(p, origenVistaCert(), QString::fromUtf8("Rosa Quintero"), std::nullopt);
        for (const auto& [k, v] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"resolucion", "0.1"}, {"sello", "57"}, {"carga_repetibilidad", "100"}, {"carga_excentricidad", "50"}, {"emp", "0.5"},
                 {"clase", "III"}, {"unidad", "kg"}}) {
            general.poner(QString::fromLatin1(k), QString::fromLatin1(v));
        }
        TablasTexto filas = CertificadoService::filasIniciales(p);
        std::vector<MapaTextos> repetibilidad;
        // Five repeatability readings and two error-of-indication rows replace the initial rows of
        // those two tables.
        for (const char* v : {"100.1", "100.0", "100.2", "99.9", "100.1"}) repetibilidad.push_back({{QStringLiteral("indicacion"), QString::fromLatin1(v)}});
        filas.poner(QStringLiteral("repetibilidad"), repetibilidad);
        filas.poner(QStringLiteral("errores_indicacion"),
                    {MapaTextos{{QStringLiteral("patron"), QStringLiteral("10")}, {QStringLiteral("indicacion"), QStringLiteral("10.1")}},
                     MapaTextos{{QStringLiteral("patron"), QStringLiteral("50")}, {QStringLiteral("indicacion"), QStringLiteral("50.3")}}});
        auto& certificados = marco.raiz().buscar<CertificadoProvider>();
        // Saved through the provider's service. The provider is then reloaded, so `delOrigen`
        // finds the new certificate.
        CertificadoEmitidoModel m = certificados.servicio().guardar(filas, general, std::nullopt, origenVistaCert(), p);
        pruebas::runSync(certificados.cargar(false));
        return m;
    }
    // `std::nullopt` opens a new form. A model opens that issued certificate.
    CertificadoFormScreen* abrirForm(std::optional<CertificadoEmitidoModel> emitido) {
        auto* f = new CertificadoFormScreen(*PlantillasCertificado::porCodigo(u"pesaje_2026"), origenVistaCert(), std::move(emitido));
        marco.navegador().apilar(f);
        pruebas::procesarEventos(5);
        return f;
    }
    QImage imagen() {
        pruebas::procesarEventos(10);
        return marco.ventana().grab().toImage();
    }

    pruebas::EntornoApi entorno;
    pruebas::MarcoPrueba marco;
    QWidget* pagina = nullptr;
};

QImage selectorConEmitido() {
    EscenaCertificadoForm e;
    e.emitir();
    // The task is kept alive in a shared_ptr while the selector dialog is open and drawn.
    auto tarea = std::make_shared<QCoro::Task<>>(abrirSelectorCertificado(e.pagina, origenVistaCert()));
    QImage r = e.imagen();
    // Closes the selector before the scene ends, so its destructor finds no dialog open.
    e.marco.cerrarDialogo();
    pruebas::procesarEventos(3);
    return r;
}

// `desplazamiento`: where the body is scrolled to, as a share of its height (0 top, 1 bottom).
QImage formularioNuevo(double desplazamiento) {
    // Fields are found by object name, and a name that matches no QLineEdit is skipped silently.
    // Repeatability rows 0, 1 and 3 are filled and row 2 is left empty.
    EscenaCertificadoForm e;
    CertificadoFormScreen* f = e.abrirForm(std::nullopt);
    const auto teclear = [f](const QString& nombre, const char* texto) {
        if (auto* c = f->findChild<QLineEdit*>(nombre)) {
            c->setText(QString::fromUtf8(texto));
        }
    };
    teclear(QStringLiteral("general-resolucion"), "0.1");
    teclear(QStringLiteral("general-sello"), "57");
    teclear(QStringLiteral("general-carga_repetibilidad"), "100");
    teclear(QStringLiteral("general-emp"), "0.5");
    teclear(QStringLiteral("repetibilidad-0-indicacion-0"), "100.1");
    teclear(QStringLiteral("repetibilidad-1-indicacion-0"), "100.3");
    teclear(QStringLiteral("repetibilidad-3-indicacion-0"), "100.8");
    // The first grab is taken only so that layout settles and the scroll bar gets its maximum
    // before scrolling.
    e.imagen();
    // The position is a share of the maximum. For example, 0.42 with a maximum of 1000 gives 420.
    // A value of 0 leaves the body at the top.
    if (desplazamiento > 0) {
        QScrollBar* barra = f->findChild<QScrollArea*>()->verticalScrollBar();
        barra->setValue(static_cast<int>(barra->maximum() * desplazamiento));
    }
    return e.imagen();
}

QImage emitidoSoloLectura() {
    EscenaCertificadoForm e;
    const CertificadoEmitidoModel m = e.emitir();
    // The certificate is issued by the director, then the session switches to a gerencia user
    // before the form is opened.
    e.marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::gerencia, QStringLiteral("g-1"), QStringLiteral("Carlos Arango")));
    // Opens the first certificate stored for the origin, as the provider returns it.
    CertificadoFormScreen* f = e.abrirForm(e.marco.raiz().buscar<CertificadoProvider>().delOrigen(m.origenTipo(), m.origenId()).front());
    QScrollBar* barra = f->findChild<QScrollArea*>()->verticalScrollBar();
    e.imagen();
    // Integer arithmetic: with a maximum of 1800 this scrolls to 810.
    barra->setValue(barra->maximum() * 45 / 100);
    return e.imagen();
}

QImage dialogoMotivo() {
    EscenaCertificadoForm e;
    CertificadoFormScreen* f = e.abrirForm(e.emitir());
    // Pressing save on an issued certificate opens the reason dialog, which is drawn and then
    // closed.
    f->findChild<QPushButton*>(QStringLiteral("botonGuardarCertificado"))->click();
    QImage r = e.imagen();
    e.marco.cerrarDialogo();
    pruebas::procesarEventos(3);
    return r;
}

}  // namespace

// Maps each piece name to a function. Three of them are the new form at different scroll shares.
std::map<QString, std::function<QImage()>> piezasCertificadosFormulario() {
    return {
        {QStringLiteral("certificado_selector"), [] { return selectorConEmitido(); }},
        {QStringLiteral("certificado_formulario_arriba"), [] { return formularioNuevo(0); }},
        {QStringLiteral("certificado_formulario_tabla"), [] { return formularioNuevo(0.42); }},
        {QStringLiteral("certificado_formulario_cierre"), [] { return formularioNuevo(1); }},
        {QStringLiteral("certificado_emitido_solo_lectura"), [] { return emitidoSoloLectura(); }},
        {QStringLiteral("certificado_motivo_edicion"), [] { return dialogoMotivo(); }},
    };
}
