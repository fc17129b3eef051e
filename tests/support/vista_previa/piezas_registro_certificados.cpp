// The issued certificates for korvan_vista_previa: the register as a table and as cards, the
// new certificate's instrument dialog, the certificate menu and the traceability list.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "navegador.h"
#include "providers/certificado_provider.h"
#include "repositories/equipo_repository.h"
#include "repositories/modulo_documento_repository.h"
#include "screens/certificados/certificados_emitidos_screen.h"
#include "screens/certificados/certificados_screen.h"
#include "utils/diagnostico.h"
#include "widgets/capa_modal.h"

#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include <functional>
#include <map>

using namespace korvan;

namespace {

// Decodes UTF-8 literals, needed for names and companies with accented characters.
QString tReg(const char* t) { return QString::fromUtf8(t); }

struct EscenaRegistroCertificados {
    // Silences diagnostics, scripts an empty certificate list for GET /certificados_emitidos.php,
    // and signs in a technician. It then writes four certificates and twelve instruments into the
    // local database before the provider loads. The screens therefore show rows that came from the
    // database, not from the API reply.
    explicit EscenaRegistroCertificados(QSize tamano) : marco({}, tamano) {
        diagnostico::establecerSalida([](const QString&) {});
        entorno.api.responder("GET", "/certificados_emitidos.php", pruebas::RespuestaGuion::json(200, R"({"status":"ok","data":[]})"));
        marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1"), tReg("Carlos Ruiz")));
        ModuloDocumentoRepository docs(marco.db());
        // The four records cover different cases. c2 is edited at version 3, c3 has no consecutivo
        // and carries _pendiente, and c4 has neither version nor fecha_emision.
        const Json certificados[] = {
            {{"id", "c1"}, {"plantilla", "pesaje_2026"}, {"consecutivo", "CERT-2026-0141"}, {"numero_certificado", "P20260301 - 57"},
             {"empresa_nombre", "Lácteos del Valle S.A."}, {"equipo_descripcion", "Balanza Metrolab B-20"}, {"serial", "SN-4471"},
             {"responsable_nombre", "Carlos Ruiz"}, {"estado", "emitido"}, {"version", 1}, {"fecha_emision", "2026-03-01T10:15:00.000"}},
            {{"id", "c2"}, {"plantilla", "termohigrometro"}, {"consecutivo", "CERT-2026-0139"}, {"numero_certificado", "TH-2602-11"},
             {"empresa_nombre", "Farmacéutica Andes"}, {"equipo_descripcion", "Termohigrómetro Fluke 971"}, {"serial", "FL-9910"},
             {"responsable_nombre", "Ana Gómez"}, {"estado", "editado"}, {"version", 3}, {"fecha_emision", "2026-02-26T16:40:00.000"}},
            {{"id", "c3"}, {"plantilla", "phmetro"}, {"numero_certificado", "pH260305-2"}, {"empresa_nombre", "Aceites del Pacífico"},
             {"equipo_descripcion", "Medidor de pH Hanna HI98"}, {"serial", "HN-220"}, {"responsable_nombre", "Carlos Ruiz"},
             {"estado", "emitido"}, {"version", 1}, {"fecha_emision", "2026-03-05T08:00:00.000"}, {"_pendiente", true}},
            {{"id", "c4"}, {"plantilla", "servicio_antiguo"}, {"consecutivo", "CERT-2025-0900"}, {"numero_certificado", "S-900"},
             {"empresa_nombre", "Ingenio Central"}, {"equipo_descripcion", "Báscula de piso"}, {"serial", "BP-1"},
             {"responsable_nombre", "Luis Mora"}, {"estado", "emitido"}},
        };
        // Each record is stored under the certificado module, keyed by its own id field.
        for (const Json& c : certificados) docs.guardar(QStringLiteral("certificado"), json::textoODefecto(c, "id"), c);
        EquipoRepository equipos(marco.db());
        const char* nombres[] = {"Balanza", "Termómetro", "Medidor de pH", "Báscula", "Pesa patrón"};
        const char* marcas[] = {"Metrolab", "Fluke", "Hanna", "Ohaus", "Troemner"};
        // Names and brands cycle through five entries by i % 5. The serial is skipped when i % 3
        // == 2, so i = 2, 5, 8 and 11 have none. Example: i = 3 gives id eq-03, code LX-103,
        // serial SN-4421 and model M-4.
        for (int i = 0; i < 12; ++i) {
            EquipoModel e{.id = QStringLiteral("eq-%1").arg(i, 2, 10, QLatin1Char('0')), .empresaId = tReg("e1"),
                          .codigoInterno = QStringLiteral("LX-%1").arg(100 + i)};
            if (i % 3 != 2) e.serial = QStringLiteral("SN-%1").arg(4400 + i * 7);
            e.nombre = tReg(nombres[i % 5]);
            e.marca = tReg(marcas[i % 5]);
            e.modelo = QStringLiteral("M-%1").arg(i + 1);
            equipos.guardarOActualizarDesdeApi(e);
        }
        // runSync blocks until the provider's load finishes, so the register is filled before any
        // screen is pushed.
        pruebas::runSync(marco.raiz().buscar<CertificadoProvider>().cargar(false));
    }
    ContextoCertificados contexto() { return ContextoCertificados::de(marco.raiz()); }
    QImage imagen() {
        pruebas::procesarEventos(10);
        return marco.ventana().grab().toImage();
    }

    // Declared before marco, so the API environment is built before the frame and destroyed after
    // it.
    pruebas::EntornoApi entorno;
    pruebas::MarcoPrueba marco;
};

QImage registroCertificados(QSize tamano) {
    EscenaRegistroCertificados e(tamano);
    e.marco.navegador().apilar(new CertificadosEmitidosScreen(e.contexto()));
    return e.imagen();
}

// Clicks the new button and finds the dialog as the window's topmost modal layer. It then types ba
// into the dialog's search and grabs the window. If no dialog is found, it returns an empty image.
QImage dialogoNuevoCertificado() {
    EscenaRegistroCertificados e({1100, 720});
    auto* s = new CertificadosEmitidosScreen(e.contexto());
    e.marco.navegador().apilar(s);
    pruebas::procesarEventos(6);
    s->botonNuevo()->click();
    pruebas::procesarEventos(6);
    auto* d = qobject_cast<DialogoNuevoCertificado*>(CapaModal::superior(&e.marco.ventana()));
    if (!d) return {};
    d->busqueda()->setText(tReg("ba"));
    return e.imagen();
}

QImage menuCertificados() {
    EscenaRegistroCertificados e({900, 600});
    e.marco.navegador().apilar(new CertificadosScreen(e.contexto()));
    return e.imagen();
}

QImage trazabilidadCertificados() {
    EscenaRegistroCertificados e({1100, 640});
    e.marco.navegador().apilar(new CertificadosTrazabilidadScreen(e.contexto()));
    return e.imagen();
}

}  // namespace

// Maps each preview name to its builder. The register uses the same builder at a wide size and a
// narrow, tall size.
std::map<QString, std::function<QImage()>> piezasRegistroCertificados() {
    return {
        {QStringLiteral("certificados_registro_tabla"), [] { return registroCertificados({1280, 720}); }},
        {QStringLiteral("certificados_registro_tarjetas"), [] { return registroCertificados({560, 900}); }},
        {QStringLiteral("certificados_nuevo_equipo"), [] { return dialogoNuevoCertificado(); }},
        {QStringLiteral("certificados_menu"), [] { return menuCertificados(); }},
        {QStringLiteral("certificados_trazabilidad"), [] { return trazabilidadCertificados(); }},
    };
}
