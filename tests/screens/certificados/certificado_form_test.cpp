// The certificate form and the template selector offscreen: typing recalculates in place (focus,
// cursor and undo kept), the calculated row of each form row, removing a row, the missing count,
// the conformity pill, the expiry, the issued and read-only forms, the drop-down of an older
// value, the date picker, the fields per line and their look, the reason dialog, the save that cannot build its
// PDF, a save cut off then corrected, and the selector (issued cards, a stored certificate not yet listed, a dismissed sheet, a
// caller that went away).

#include "../estilo_de_la_casa.h"
#include "entorno_api.h"
#include "marco_prueba.h"
#include "mensajes_prueba.h"
#include "run_sync.h"
#include "teclado.h"

#include "certificados/plantillas_certificado.h"
#include "korvan_app.h"
#include "navegador.h"
#include "providers/certificado_provider.h"
#include "database/app_database.h"
#include "providers/user_provider.h"
#include "repositories/usuario_repository.h"
#include "screens/certificados/certificado_form_screen.h"
#include "screens/certificados/selector_certificado.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "services/certificado_service.h"
#include "utils/fecha_hora.h"
#include "utils/json.h"
#include "widgets/barra_titulo.h"
#include "widgets/capa_modal.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/mensajes.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Polls the condition, running procesarEventos before each check so that work posted to the event
// loop (deferred saves, opening sheets, popped screens) can land between checks. It returns false
// once `ms` (10 s by default) pass without success, which is why callers wrap it in ASSERT_TRUE
// rather than carry on against a stale screen.
bool esperarEnForm(const std::function<bool()>& condicion, int ms = 10000) {
    return QTest::qWaitFor([&] {
        procesarEventos(1);
        return condicion();
    }, ms);
}

// porCodigo's result is dereferenced without a check, so the code passed here must be one the
// template catalogue holds.
const PlantillaCertificado& plantillaForm(const char* codigo) { return *PlantillasCertificado::porCodigo(QString::fromUtf8(codigo)); }

// The "accion" of every queued certificate operation, in queue order.
QStringList accionesEnCola(AppDatabase& db) {
    QStringList r;
    // Insertion order comes from rowid. The payload parse and its text lookup are dereferenced
    // unchecked, so every queued row for this endpoint must carry a JSON payload.
    for (const FilaSql& f : db.consultar(QStringLiteral("SELECT payload FROM sync_pendientes WHERE endpoint = ? ORDER BY rowid"),
                                         {QStringLiteral("certificados_emitidos.php")})) {
        r << json::textoForma((*json::parsear(*f.texto(u"payload")))["accion"]);
    }
    return r;
}

// The equipment origin shared by the tests. Its id doubles as the equipment id. Its cliente and
// serial values are what lineaOrigen is expected to join as "Serial AB12-XZ · Básculas del Café
// Ltda.".
CertificadoOrigen origenForm() {
    CertificadoOrigen o;
    o.origenTipo = QStringLiteral("equipo");
    o.origenId = QStringLiteral("cat-7");
    o.equipoId = QStringLiteral("cat-7");
    o.valores = {{QStringLiteral("cliente"), QStringLiteral("Básculas del Café Ltda.")},
                 {QStringLiteral("serial"), QStringLiteral("AB12-XZ")}};
    return o;
}

// Each test gets a fixed clock and an API whose certificate POSTs fail. It also gets a fresh
// MarcoPrueba whose user directory and session both hold the same director.
class FormCertificado : public ::testing::Test {
protected:
    void SetUp() override {
        // Freezing the clock pins the date part of every certificate number, such as "P20250314 -
        // 1". It also pins the default expiry, since 365 days after 2025-03-14 is 14/03/2026.
        reloj::fijar([] { return FechaHora::local(2025, 3, 14, 9, 0).microsegundosDesdeEpoca(); });
        // Every POST to the certificate endpoint answers a 500 error, so the server accepts no
        // certificate operation during a test.
        entorno.api.responder("POST", "/certificados_emitidos.php", RespuestaGuion::json(500, R"({"status":"error"})"));
        marco = std::make_unique<MarcoPrueba>();
        // The signed-in director is the directory's only one: the approver.
        UsuarioRepository(marco->db()).guardarOActualizarUsuario(directora());
        // The user is reloaded from the local database after it is saved, so the provider's
        // directory already holds the director when the session starts.
        marco->raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
        marco->iniciarSesion(directora());
    }
    void TearDown() override {
        // Any dialog still open is closed before the frame is destroyed. The real clock is then
        // restored so later tests do not inherit the frozen time.
        marco->cerrarDialogo();
        marco.reset();
        reloj::restablecer();
    }

    // Used both as the signed-in user and as the user passed to valoresIniciales when certificates
    // are issued outside the form.
    static UserModel directora() {
        return usuarioDePrueba(UserRole::directorServicios, QStringLiteral("d-1"), QStringLiteral("Rosa Quintero"), QStringLiteral("Directora"));
    }
    CertificadoFormScreen* abrir(const PlantillaCertificado& p, std::optional<CertificadoEmitidoModel> emitido = std::nullopt,
                                 CertificadoOrigen origen = origenForm()) {
        // Builds the form from the template, origin and optional issued certificate, then pushes
        // it on the navigator. Two event rounds run so the first build and layout are done before
        // callers look up its widgets.
        auto* f = new CertificadoFormScreen(p, std::move(origen), std::move(emitido));
        marco->navegador().apilar(f);
        procesarEventos(2);
        return f;
    }
    static QLineEdit* general(CertificadoFormScreen* f, const QString& clave) {
        // Returns null when the field is not a line edit; drop-downs share the "general-" prefix
        // but are combo boxes, as completar shows.
        return f->findChild<QLineEdit*>(QStringLiteral("general-") + clave);
    }
    static QLineEdit* celda(CertificadoFormScreen* f, const QString& tabla, int fila, const QString& columna) {
        // Cell names end with the form's generation; "repetibilidad-1-indicacion-0" becomes
        // "...-1" once a row is removed. A pointer fetched before a structural change is therefore
        // stale, and lookups must be repeated afterwards.
        return f->findChild<QLineEdit*>(QStringLiteral("%1-%2-%3-%4").arg(tabla).arg(fila).arg(columna).arg(f->generacion()));
    }
    static QString calc(CertificadoFormScreen* f, const QString& tabla, int fila, const QString& columna) {
        // Calculated labels carry no generation. A missing label yields "<sin celda>", so a wrong
        // row shows up as a readable mismatch instead of a null dereference.
        const QLabel* l = f->findChild<QLabel*>(QStringLiteral("calc-%1-%2-%3").arg(tabla).arg(fila).arg(columna));
        return l ? l->text() : QStringLiteral("<sin celda>");
    }
    // The summary item's value, or none when it is hidden.
    static std::optional<QString> resumen(CertificadoFormScreen* f, const char* nombre) {
        const QWidget* item = f->findChild<QWidget*>(QString::fromLatin1(nombre));
        // isVisibleTo(f) judges visibility relative to the form, so hidden summary items read as
        // absent even if the window itself is not shown. A visible item must contain a "valor"
        // label, which is dereferenced unchecked.
        if (!item || !item->isVisibleTo(f)) return std::nullopt;
        return item->findChild<QLabel*>(QStringLiteral("valor"))->text();
    }
    static std::optional<QString> pildora(CertificadoFormScreen* f) {
        const QWidget* caja = f->findChild<QWidget*>(QStringLiteral("resumenPildora"));
        const auto* chip = caja ? caja->findChild<EstadoChip*>(QStringLiteral("pildoraConformidad")) : nullptr;
        // Yields nullopt when the box is missing, hidden or lacks the chip, which is how the
        // unaccredited service template is expected to look.
        if (!caja || !caja->isVisibleTo(f) || !chip) return std::nullopt;
        return chip->texto();
    }
    static void escribirEn(QLineEdit* campo, const QString& texto) {
        // Focusing and selecting all first makes typing replace whatever the box held. The event
        // round afterwards lets the recalculation land before the caller reads results.
        campo->setFocus();
        campo->selectAll();
        pruebas::escribir(campo, texto);
        procesarEventos(1);
    }
    // A pesaje_2026 form with resolution, loads and EMP typed.
    CertificadoFormScreen* pesajeConDatos() {
        // Resolution 0.1 gives errors one decimal, the loads are 100 and 50, and EMP 0.5 is the
        // tolerance. Every table row is left empty.
        CertificadoFormScreen* f = abrir(plantillaForm("pesaje_2026"));
        escribirEn(general(f, QStringLiteral("resolucion")), QStringLiteral("0.1"));
        escribirEn(general(f, QStringLiteral("carga_repetibilidad")), QStringLiteral("100"));
        escribirEn(general(f, QStringLiteral("carga_excentricidad")), QStringLiteral("50"));
        escribirEn(general(f, QStringLiteral("emp")), QStringLiteral("0.5"));
        return f;
    }
    // Every required field of a new form typed ("1", or an option's first choice) and each table's
    // first rows given a value.
    static void completar(CertificadoFormScreen* f, const PlantillaCertificado& p) {
        // Only required fields are touched; optional ones stay as the form opened them.
        for (const CampoDef& campo : PlantillasCertificado::camposGenerales(p)) {
            if (!campo.requerido) continue;
            // Boxes that already hold text, such as values prefilled from the origin, are skipped,
            // so only empty required boxes receive "1". Drop-downs with no selection take their
            // first entry.
            if (QLineEdit* caja = general(f, campo.clave); caja && caja->text().trimmed().isEmpty()) escribirEn(caja, QStringLiteral("1"));
            if (auto* lista = f->findChild<QComboBox*>(QStringLiteral("general-") + campo.clave); lista && lista->currentIndex() < 0) {
                lista->setCurrentIndex(0);
            }
        }
        for (const TablaDef& tabla : p.tablas) {
            for (int i = 0; i < tabla.minFilas; ++i) {
                // The cell is looked up afresh for each row; typing does not change the
                // generation, as the first test checks, so the names stay valid.
                escribirEn(celda(f, tabla.clave, i, tabla.columnas.front().clave), QStringLiteral("Ajuste"));
            }
        }
    }
    // A service certificate of `origen` issued through the store (version 1, its "emitir" queued).
    CertificadoEmitidoModel servicioEmitido(const CertificadoOrigen& origen) {
        // Builds the same initial values the form would start from, then adds resolution, seal and
        // service type. It saves through the provider's service with no previous certificate,
        // outside any form.
        const PlantillaCertificado& p = plantillaForm("servicio");
        MapaTextos general = CertificadoService::valoresIniciales(p, origen, QStringLiteral("Rosa"), directora());
        general.poner(QStringLiteral("resolucion"), QStringLiteral("0.1"));
        general.poner(QStringLiteral("sello"), QStringLiteral("9"));
        general.poner(QStringLiteral("tipo_servicio"), QStringLiteral("Diagnóstico"));
        TablasTexto filas = CertificadoService::filasIniciales(p);
        // Each table gets exactly minFilas rows with only its first column filled, the same shape
        // completar produces on screen.
        for (const TablaDef& tabla : p.tablas) {
            std::vector<MapaTextos> llenas;
            for (int i = 0; i < tabla.minFilas; ++i) llenas.push_back({{tabla.columnas.front().clave, QStringLiteral("Ajuste")}});
            filas.poner(tabla.clave, llenas);
        }
        return marco->raiz().buscar<CertificadoProvider>().servicio().guardar(filas, general, std::nullopt, origen, p);
    }
    // Message boxes raised by the form are looked up and accepted on this main window.
    QWidget* ventana() { return &marco->ventana(); }

    // Declared before marco, so it is destroyed after it and the API stub outlives the frame.
    EntornoApi entorno;
    std::unique_ptr<MarcoPrueba> marco;
};

TEST_F(FormCertificado, UnaTeclaRecalculaEnSitioYConservaFocoCursorYDeshacer) {
    // Typing key by key must update widgets in place: same box, same focus, cursor after each new
    // character, and an undo history that survives recalculation.
    CertificadoFormScreen* f = pesajeConDatos();
    // With EMP typed but no indication yet, the number is the fixed date plus seal 1. There is no
    // maximum error, and the pill still reads "Sin tolerancia definida".
    EXPECT_EQ(resumen(f, "resumenNumero"), QStringLiteral("P20250314 - 1"));
    EXPECT_EQ(resumen(f, "resumenErrorMaximo"), std::nullopt);
    EXPECT_EQ(pildora(f), QStringLiteral("Sin tolerancia definida"));

    QLineEdit* c = celda(f, QStringLiteral("repetibilidad"), 0, QStringLiteral("indicacion"));
    ASSERT_TRUE(c);
    c->setFocus();
    const QString texto = QStringLiteral("100.2");
    for (int i = 0; i < texto.size(); ++i) {
        // Each click passes through the event loop, so any rebuild triggered by the keystroke
        // would already have happened before the checks below.
        QTest::keyClick(c, texto.at(i).toLatin1());
        // The very same box keeps the focus and the cursor stays at the end.
        ASSERT_EQ(QApplication::focusWidget(), c);
        // Finding the same pointer under the current name shows the generation did not change and
        // the box was not recreated.
        ASSERT_EQ(celda(f, QStringLiteral("repetibilidad"), 0, QStringLiteral("indicacion")), c);
        ASSERT_EQ(c->cursorPosition(), i + 1);
    }
    // 100.2 minus the load of 100 gives 0.2, shown at the resolution's one decimal. That is within
    // EMP 0.5, so the row reads "SI" and the pill "Conforme".
    EXPECT_EQ(calc(f, QStringLiteral("repetibilidad"), 0, QStringLiteral("error")), QStringLiteral("0.2"));
    EXPECT_EQ(calc(f, QStringLiteral("repetibilidad"), 0, QStringLiteral("aceptable")), QStringLiteral("SI"));
    EXPECT_EQ(resumen(f, "resumenErrorMaximo"), QStringLiteral("0.2"));
    EXPECT_EQ(pildora(f), QStringLiteral("Conforme"));

    // One more digit: 100.29 -> error 0.3 at the resolution's decimals, still within 0.5.
    QTest::keyClick(c, '9');
    EXPECT_EQ(calc(f, QStringLiteral("repetibilidad"), 0, QStringLiteral("error")), QStringLiteral("0.3"));
    // A second row beyond the EMP turns the pill and the maximum.
    escribirEn(celda(f, QStringLiteral("repetibilidad"), 1, QStringLiteral("indicacion")), QStringLiteral("101"));
    // 101 minus 100 is 1.0, above 0.5, so the maximum over rows becomes 1.0 and the pill flips.
    // With two indications the deviation item becomes visible too.
    EXPECT_EQ(resumen(f, "resumenErrorMaximo"), QStringLiteral("1.0"));
    EXPECT_EQ(pildora(f), QStringLiteral("No conforme"));
    EXPECT_TRUE(resumen(f, "resumenDesviacion").has_value());

    // The seal changes the number at once.
    escribirEn(general(f, QStringLiteral("sello")), QStringLiteral("57"));
    // The seal replaces the trailing sequence part of the number while the date part stays.
    EXPECT_EQ(resumen(f, "resumenNumero"), QStringLiteral("P20250314 - 57"));

    // Undo in the second row's box brings back the empty text and its "—".
    QLineEdit* segunda = celda(f, QStringLiteral("repetibilidad"), 1, QStringLiteral("indicacion"));
    segunda->setFocus();
    // escribirEn selected all and typed, so a single undo removes the "101". That row's result
    // returns to "—", and the remaining maximum is row 0's 0.3, back within tolerance.
    segunda->undo();
    procesarEventos(1);
    EXPECT_EQ(segunda->text(), QString());
    EXPECT_EQ(calc(f, QStringLiteral("repetibilidad"), 1, QStringLiteral("error")), QStringLiteral("—"));
    EXPECT_EQ(pildora(f), QStringLiteral("Conforme"));
}

TEST_F(FormCertificado, CadaCampoSeVeComoLosCamposDeLaCasa) {
    // quitarFoco runs before the comparison so that no field is drawn in its focused style when
    // outlines are compared.
    const TemaDeLaCasa tema;
    CertificadoFormScreen* f = abrir(plantillaForm("pesaje_2026"));
    const CampoDeLaCasa propio = campoDeLaCasa();
    const ContornoCampo& casa = propio.contorno;
    const int alto = propio.alto;
    quitarFoco();

    int campos = 0;
    // Line edits must match both outline and height. Plain-text edits are checked for outline
    // only, and drop-downs for height only.
    for (QLineEdit* campo : f->findChildren<QLineEdit*>()) {
        if (!campo->isVisibleTo(f)) continue;
        ++campos;
        EXPECT_EQ(contornoDe(campo), casa) << campo->objectName().toStdString();
        EXPECT_EQ(campo->height(), alto) << campo->objectName().toStdString();
    }
    for (QPlainTextEdit* campo : f->findChildren<QPlainTextEdit*>()) {
        if (!campo->isVisibleTo(f)) continue;
        ++campos;
        EXPECT_EQ(contornoDe(campo), casa) << campo->objectName().toStdString();
    }
    for (QComboBox* campo : f->findChildren<QComboBox*>()) {
        if (!campo->isVisibleTo(f)) continue;
        ++campos;
        EXPECT_EQ(campo->height(), alto) << campo->objectName().toStdString();
    }
    // Requiring more than 20 fields keeps the loops from passing vacuously if the lookups find
    // nothing visible.
    EXPECT_GT(campos, 20);
}

TEST(FilaCalculadaCertificado, CuentaSoloLasFilasConValor) {
    // filaCalculadaDe maps a form row to its position among the rows that hold a value, or
    // nullopt. Row 1 ("1") maps to 0 and row 3 ("2") to 1. Blank rows map to nothing, whether
    // empty, spaces only or without the key. Row 3 with only one calculated result, and the
    // out-of-range row 9, also give nullopt.
    const auto fila = [](const char* v) { return MapaTextos{{QStringLiteral("indicacion"), QString::fromUtf8(v)}}; };
    // blank, filled, blank (spaces), filled, blank.
    const std::vector<MapaTextos> filas = {fila(""), fila("1"), fila("  "), fila("2"), MapaTextos{}};
    struct Caso {
        std::size_t indice, calculadas;
        std::optional<std::size_t> esperada;
    };
    for (const Caso& c : {Caso{0, 2, std::nullopt}, Caso{1, 2, 0}, Caso{2, 2, std::nullopt}, Caso{3, 2, 1}, Caso{4, 2, std::nullopt},
                          Caso{3, 1, std::nullopt}, Caso{9, 2, std::nullopt}}) {
        EXPECT_EQ(filaCalculadaDe(filas, c.indice, c.calculadas), c.esperada) << c.indice << "/" << c.calculadas;
    }
}

TEST_F(FormCertificado, UnaFilaEnBlancoNoCorreLosCalculosYQuitarUnaFilaMuestraLaSiguiente) {
    CertificadoFormScreen* f = pesajeConDatos();
    const QString t = QStringLiteral("repetibilidad");
    // Blank rows between filled ones do not shift results: row 1 (100.1) gives 0.1 and row 3
    // (100.3) gives 0.3, while rows 0, 2 and 4 show "—".
    escribirEn(celda(f, t, 1, QStringLiteral("indicacion")), QStringLiteral("100.1"));
    escribirEn(celda(f, t, 3, QStringLiteral("indicacion")), QStringLiteral("100.3"));
    EXPECT_EQ(calc(f, t, 0, QStringLiteral("error")), QStringLiteral("—"));
    EXPECT_EQ(calc(f, t, 1, QStringLiteral("error")), QStringLiteral("0.1"));
    EXPECT_EQ(calc(f, t, 2, QStringLiteral("error")), QStringLiteral("—"));
    EXPECT_EQ(calc(f, t, 3, QStringLiteral("error")), QStringLiteral("0.3"));
    EXPECT_EQ(calc(f, t, 4, QStringLiteral("error")), QStringLiteral("—"));

    // Remove the second row: the former third and fourth move up with their own values.
    f->findChild<QPushButton*>(QStringLiteral("quitarFila-repetibilidad-1"))->click();
    procesarEventos(2);
    // Removal raises the generation to 1, which renames every cell, so the celda calls below
    // resolve the rebuilt widgets.
    EXPECT_EQ(f->generacion(), 1);
    EXPECT_EQ(f->filas().buscar(t)->size(), 4u);
    EXPECT_EQ(celda(f, t, 1, QStringLiteral("indicacion"))->text(), QString());
    // Five rows become four. The former blank row 2 is now row 1, and the former row 3 is now row
    // 2, carrying its 0.3 result. No widget for index 4 remains.
    EXPECT_EQ(celda(f, t, 2, QStringLiteral("indicacion"))->text(), QStringLiteral("100.3"));
    EXPECT_EQ(calc(f, t, 2, QStringLiteral("error")), QStringLiteral("0.3"));
    EXPECT_EQ(f->findChild<QWidget*>(QStringLiteral("fila-repetibilidad-4")), nullptr);

    f->findChild<QPushButton*>(QStringLiteral("agregarFila_repetibilidad"))->click();
    procesarEventos(2);
    // Adding a row appends a fifth blank row whose result shows "—".
    EXPECT_EQ(f->filas().buscar(t)->size(), 5u);
    ASSERT_TRUE(celda(f, t, 4, QStringLiteral("indicacion")));
    EXPECT_EQ(calc(f, t, 4, QStringLiteral("error")), QStringLiteral("—"));
}

TEST_F(FormCertificado, LosFaltantesSeCuentanYGuardarSigueOfrecidoYLoRechaza) {
    CertificadoFormScreen* f = abrir(plantillaForm("pesaje_2026"));
    escribirEn(general(f, QStringLiteral("resolucion")), QStringLiteral("0.1"));
    escribirEn(general(f, QStringLiteral("sello")), QStringLiteral("57"));
    escribirEn(general(f, QStringLiteral("carga_repetibilidad")), QStringLiteral("100"));
    // Missing: the eccentricity load, two repeatability rows, one indication row.
    ASSERT_EQ(f->resultado().faltantes.size(), 3) << f->resultado().faltantes.join(u'|').toStdString();
    // The summary label reports the same count as resultado().faltantes.
    EXPECT_EQ(f->findChild<QLabel*>(QStringLiteral("resumenFaltantes"))->text(), QStringLiteral("Faltan 3 dato(s) obligatorio(s)"));
    QPushButton* guardar = f->findChild<QPushButton*>(QStringLiteral("botonGuardarCertificado"));
    // Save stays enabled while data is missing. The rejection comes from pressing it, as a
    // "Complete: " message, not from a disabled button.
    ASSERT_TRUE(guardar && guardar->isEnabled());
    EXPECT_EQ(guardar->text(), QStringLiteral("Emitir certificado"));
    guardar->click();
    const QString mensaje = aceptarMensaje(ventana());
    EXPECT_TRUE(mensaje.startsWith(QStringLiteral("Complete: "))) << mensaje.toStdString();
    // Waiting for guardando to clear lets the later checks see the settled state: the form is
    // still on top, the typed seal is kept, and nothing is queued.
    ASSERT_TRUE(esperarEnForm([&] { return !f->guardando(); }));
    EXPECT_EQ(marco->navegador().currentWidget(), f);
    EXPECT_EQ(general(f, QStringLiteral("sello"))->text(), QStringLiteral("57"));
    EXPECT_TRUE(accionesEnCola(marco->db()).isEmpty());
}

TEST_F(FormCertificado, LaPildoraSigueLaConformidadYVenceComoFecha) {
    struct Caso {
        const char* plantilla;
        const char* emp;
        const char* indicacion;
        std::optional<QString> pildora;
    };
    // No EMP gives "Sin tolerancia definida". With the 0.2 error, EMP 0.5 gives "Conforme" and EMP
    // 0.1 gives "No conforme".
    for (const Caso& c : {Caso{"pesaje_2026", "", "100.2", QStringLiteral("Sin tolerancia definida")},
                          Caso{"pesaje_2026", "0.5", "100.2", QStringLiteral("Conforme")},
                          Caso{"pesaje_2026", "0.1", "100.2", QStringLiteral("No conforme")}}) {
        CertificadoFormScreen* f = abrir(plantillaForm(c.plantilla));
        escribirEn(general(f, QStringLiteral("resolucion")), QStringLiteral("0.1"));
        escribirEn(general(f, QStringLiteral("carga_repetibilidad")), QStringLiteral("100"));
        // An empty EMP string skips typing, leaving the field blank.
        if (*c.emp) escribirEn(general(f, QStringLiteral("emp")), QString::fromLatin1(c.emp));
        escribirEn(celda(f, QStringLiteral("repetibilidad"), 0, QStringLiteral("indicacion")), QString::fromLatin1(c.indicacion));
        EXPECT_EQ(pildora(f), c.pildora) << c.emp;
        // Each form is popped so the next case opens a fresh one on the same navigator.
        marco->navegador().retroceder();
        procesarEventos(2);
    }
    // The service template is not accredited: no pill.
    CertificadoFormScreen* servicio = abrir(plantillaForm("servicio"));
    EXPECT_EQ(pildora(servicio), std::nullopt);
    // Without a pill, the service form still shows a section title.
    EXPECT_TRUE(servicio->findChild<TituloSeccion*>() != nullptr);
    marco->navegador().retroceder();
    procesarEventos(2);
    // A temperature certificate expires 365 days after its calibration date.
    CertificadoFormScreen* temperatura = abrir(plantillaForm("termometro_punzon"));
    // The calibration date defaults to the frozen clock's day, so the expiry shown is that day one
    // year on.
    EXPECT_EQ(resumen(temperatura, "resumenVence"), QStringLiteral("14/03/2026"));
}

TEST_F(FormCertificado, UnCertificadoEmitidoMuestraSuNumeroYEsSoloLecturaSinPermiso) {
    // Issued through the service, then opened from the listed fields (the holder's list).
    const PlantillaCertificado& p = plantillaForm("pesaje_2026");
    // Class "V" is not among the drop-down's own options, which is what makes the form keep it as
    // an extra last entry.
    MapaTextos valores = CertificadoService::valoresIniciales(p, origenForm(), QStringLiteral("Rosa"), directora());
    for (const auto& [k, v] : std::initializer_list<std::pair<const char*, const char*>>{
             {"resolucion", "0.1"}, {"sello", "57"}, {"carga_repetibilidad", "100"}, {"carga_excentricidad", "50"}, {"clase", "V"}}) {
        valores.poner(QString::fromLatin1(k), QString::fromLatin1(v));
    }
    TablasTexto filas = CertificadoService::filasIniciales(p);
    filas.poner(QStringLiteral("repetibilidad"), {MapaTextos{{QStringLiteral("indicacion"), QStringLiteral("100.1")}},
                                                  MapaTextos{{QStringLiteral("indicacion"), QStringLiteral("100.2")}}});
    filas.poner(QStringLiteral("errores_indicacion"),
                {MapaTextos{{QStringLiteral("patron"), QStringLiteral("10")}, {QStringLiteral("indicacion"), QStringLiteral("10.1")}}});
    auto& certificados = marco->raiz().buscar<CertificadoProvider>();
    const CertificadoEmitidoModel emitido = certificados.servicio().guardar(filas, valores, std::nullopt, origenForm(), p);
    // cargar(false) refreshes the provider's list so delOrigen sees the certificate just saved
    // through its service.
    runSync(certificados.cargar(false));
    const std::vector<CertificadoEmitidoModel> listados = certificados.delOrigen(QStringLiteral("equipo"), QStringLiteral("cat-7"));
    ASSERT_EQ(listados.size(), 1u);
    // The listed model is not complete, so the form must open from the listing fields alone.
    ASSERT_FALSE(listados[0].completo());

    struct Caso {
        std::optional<UserRole> rol;
        bool soloLectura;
    };
    // The director may edit. Gerencia and a signed-out session both get the read-only form.
    for (const Caso& c : {Caso{UserRole::directorServicios, false}, Caso{UserRole::gerencia, true}, Caso{std::nullopt, true}}) {
        if (c.rol) {
            marco->iniciarSesion(usuarioDePrueba(*c.rol));
        } else {
            // A nullopt role signs out entirely instead of switching user.
            runSync(marco->raiz().buscar<UserProvider>().cerrarSesion());
        }
        CertificadoFormScreen* f = abrir(p, listados[0]);
        EXPECT_EQ(f->soloLectura(), c.soloLectura);
        // The title joins the template name with the number built from the frozen date and seal
        // 57.
        EXPECT_EQ(f->findChild<BarraTitulo*>()->titulo(), QStringLiteral("Calibración de pesaje 2026 · P20250314 - 57"));
        EXPECT_EQ(general(f, QStringLiteral("sello"))->text(), QStringLiteral("57"));
        EXPECT_EQ(general(f, QStringLiteral("sello"))->isReadOnly(), c.soloLectura);
        EXPECT_EQ(celda(f, QStringLiteral("repetibilidad"), 1, QStringLiteral("indicacion"))->isReadOnly(), c.soloLectura);
        // In read-only mode the save, remove-row and add-row buttons are absent, not just
        // disabled. Drop-downs stay present but are disabled.
        EXPECT_EQ(f->findChild<QPushButton*>(QStringLiteral("botonGuardarCertificado")) == nullptr, c.soloLectura);
        EXPECT_EQ(f->findChild<QPushButton*>(QStringLiteral("quitarFila-repetibilidad-0")) == nullptr, c.soloLectura);
        EXPECT_EQ(f->findChild<QPushButton*>(QStringLiteral("agregarFila_repetibilidad")) == nullptr, c.soloLectura);
        // The older value of a drop-down is its last entry, selected.
        auto* clase = f->findChild<QComboBox*>(QStringLiteral("general-clase"));
        EXPECT_EQ(clase->count(), 5);
        EXPECT_EQ(clase->currentText(), QStringLiteral("V"));
        EXPECT_EQ(clase->currentIndex(), 4);
        EXPECT_EQ(clase->isEnabled(), !c.soloLectura);
        // "Ver PDF" works in every case: the preview titled with the number.
        f->findChild<QAction*>(QStringLiteral("accionVerPdf"))->trigger();
        ASSERT_TRUE(esperarEnForm([&] { return marco->actual<VistaPreviaPdfScreen>() != nullptr; }));
        // The file name drops the spaces around the dash, while the preview's title keeps the
        // number as shown on the form.
        EXPECT_EQ(marco->actual<VistaPreviaPdfScreen>()->nombreArchivo(), QStringLiteral("P20250314-57.pdf"));
        EXPECT_EQ(marco->actual<VistaPreviaPdfScreen>()->findChild<BarraTitulo*>()->titulo(), QStringLiteral("P20250314 - 57"));
        // Two pops remove the preview and then the form, leaving the base screen for the next
        // role.
        marco->navegador().retroceder();
        marco->navegador().retroceder();
        procesarEventos(2);
    }
    (void)emitido;
}

TEST_F(FormCertificado, LaFechaAbreHoySiNoEsFechaYGuardaLaElegida) {
    CertificadoOrigen origen = origenForm();
    CertificadoFormScreen* f = abrir(plantillaForm("pesaje_2026"), std::nullopt, origen);
    // A text that is not a date: typed through the state as an older document could hold it.
    QLineEdit* fecha = general(f, QStringLiteral("fecha"));
    // The date box is read-only; it changes only through the calendar sheet opened by clicking it.
    ASSERT_TRUE(fecha && fecha->isReadOnly());
    EXPECT_EQ(fecha->text(), QStringLiteral("2025-03-14"));
    // The const_cast writes straight into the form's state, bypassing the box, so the box still
    // shows the ISO date while the state holds text that is not a date.
    const_cast<MapaTextos&>(f->general()).poner(QStringLiteral("fecha"), QStringLiteral("ayer"));
    QTest::mouseClick(fecha, Qt::LeftButton);
    ASSERT_TRUE(esperarEnForm([&] { return CapaModal::superior(f) != nullptr; }));
    auto* calendario = CapaModal::superior(f)->findChild<QCalendarWidget*>(QStringLiteral("calendarioFecha"));
    // A non-date value opens the calendar on QDate::currentDate(). That is the system's today, not
    // the frozen clock. The selectable range runs from 2015-01-01 to 2100-01-01.
    EXPECT_EQ(calendario->selectedDate(), QDate::currentDate());
    EXPECT_EQ(calendario->minimumDate(), QDate(2015, 1, 1));
    EXPECT_EQ(calendario->maximumDate(), QDate(2100, 1, 1));
    calendario->setSelectedDate(QDate(2025, 2, 28));
    CapaModal::superior(f)->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
    // Accepting writes the ISO date into both the box and the state. The number's date part
    // follows it, giving "P20250228 - 1".
    ASSERT_TRUE(esperarEnForm([&] { return fecha->text() == QStringLiteral("2025-02-28"); }));
    EXPECT_EQ(*f->general().buscar(u"fecha"), QStringLiteral("2025-02-28"));
    EXPECT_EQ(resumen(f, "resumenNumero"), QStringLiteral("P20250228 - 1"));
}

TEST_F(FormCertificado, LosCamposFluyenSegunElAnchoDeLaVentana) {
    struct Caso {
        int ancho, porLinea;
    };
    for (const Caso& c : {Caso{600, 1}, Caso{700, 2}, Caso{1001, 3}}) {
        // The window is resized before the form opens so it is laid out at that width: 600 fits
        // one field per line, 700 two and 1001 three.
        marco->ventana().resize(c.ancho, 720);
        CertificadoFormScreen* f = abrir(plantillaForm("pesaje_2026"));
        procesarEventos(3);
        const QWidget* cliente = f->findChild<QWidget*>(QStringLiteral("campo_cliente"));
        const QWidget* nit = f->findChild<QWidget*>(QStringLiteral("campo_nit"));
        const QWidget* direccion = f->findChild<QWidget*>(QStringLiteral("campo_direccion"));
        const QWidget* ciudad = f->findChild<QWidget*>(QStringLiteral("campo_ciudad"));
        // The client field counts itself, plus one for each neighbour sharing its y; at 700 only
        // nit shares it, giving 2.
        const int enLinea = 1 + (nit->y() == cliente->y()) + (direccion->y() == cliente->y()) + (ciudad->y() == cliente->y());
        EXPECT_EQ(enLinea, c.porLinea) << c.ancho;
        // A multi-line field spans the whole line.
        const QWidget* observaciones = f->findChild<QWidget*>(QStringLiteral("campo_observaciones"));
        // A multi-line field spans its parent's full width at every window width.
        EXPECT_EQ(observaciones->width(), observaciones->parentWidget()->width()) << c.ancho;
        if (c.porLinea > 1) {
            // Equal shares of the line, up to the grid's rounding.
            EXPECT_LE(std::abs(cliente->width() - nit->width()), 1) << c.ancho;
        }
        marco->navegador().retroceder();
        procesarEventos(2);
    }
}

TEST_F(FormCertificado, UnPdfQueNoSePuedeGenerarTrasGuardarSeInformaYElFormularioSeCierra) {
    // A template the catalogue does not know saves, but its PDF cannot be built.
    PlantillaCertificado p = plantillaForm("servicio");
    p.codigo = QStringLiteral("servicio_local");
    CertificadoFormScreen* f = abrir(p);
    completar(f, p);
    ASSERT_TRUE(f->resultado().faltantes.isEmpty()) << f->resultado().faltantes.join(u'|').toStdString();
    // The QPointer turns null when the form is deleted, which is what the wait below relies on;
    // the raw pointer would dangle.
    QPointer<CertificadoFormScreen> forma = f;
    f->findChild<QPushButton*>(QStringLiteral("botonGuardarCertificado"))->click();
    // The success message comes first and the PDF failure second; the form then closes and exactly
    // one "emitir" is queued.
    EXPECT_TRUE(aceptarMensaje(ventana()).endsWith(QStringLiteral(" emitido.")));
    EXPECT_EQ(aceptarMensaje(ventana()), QStringLiteral("No se pudo generar el PDF: Plantilla desconocida: servicio_local"));
    ASSERT_TRUE(esperarEnForm([&] { return forma.isNull(); }));
    EXPECT_EQ(accionesEnCola(marco->db()), QStringList{QStringLiteral("emitir")});
}

TEST_F(FormCertificado, ElMotivoCanceladoNoGuardaYElVacioSeRechaza) {
    const PlantillaCertificado& p = plantillaForm("servicio");
    const CertificadoEmitidoModel emitido = servicioEmitido(origenForm());
    // The snapshot is taken after servicioEmitido queued its "emitir", so later comparisons ignore
    // that operation.
    const QStringList antes = accionesEnCola(marco->db());
    CertificadoFormScreen* f = abrir(p, emitido);
    QPushButton* guardar = f->findChild<QPushButton*>(QStringLiteral("botonGuardarCertificado"));
    // Opening an issued certificate turns saving into a new version that first asks for a reason.
    EXPECT_EQ(guardar->text(), QStringLiteral("Guardar nueva versión"));

    guardar->click();
    ASSERT_TRUE(esperarEnForm([&] { return CapaModal::superior(f) != nullptr; }));
    CapaModal* dialogo = CapaModal::superior(f);
    EXPECT_EQ(dialogo->titulo(), QStringLiteral("Motivo de la edición"));
    auto* motivo = dialogo->findChild<QPlainTextEdit*>(QStringLiteral("motivoEdicion"));
    EXPECT_EQ(QApplication::focusWidget(), motivo);
    EXPECT_EQ(motivo->placeholderText(), QStringLiteral("Queda registrado en el historial del certificado"));
    pruebas::escribir(motivo, QStringLiteral("Corrección"));
    // Cancelling discards even a typed reason: nothing is saved, the queue is unchanged and the
    // form stays on top.
    dialogo->findChild<QPushButton*>(QStringLiteral("botonCancelarMotivo"))->click();
    procesarEventos(3);
    EXPECT_FALSE(f->guardando());
    EXPECT_EQ(accionesEnCola(marco->db()), antes);
    EXPECT_EQ(marco->navegador().currentWidget(), f);

    guardar->click();
    ASSERT_TRUE(esperarEnForm([&] { return CapaModal::superior(f) != nullptr; }));
    // Confirming with an empty reason is rejected with CertificadoService::kSinMotivo, and still
    // nothing is queued.
    CapaModal::superior(f)->findChild<QPushButton*>(QStringLiteral("botonGuardarMotivo"))->click();
    EXPECT_EQ(aceptarMensaje(ventana()), CertificadoService::kSinMotivo);
    ASSERT_TRUE(esperarEnForm([&] { return !f->guardando(); }));
    EXPECT_EQ(accionesEnCola(marco->db()), antes);
}

// A save cut off at its queued operation keeps nothing and keeps the form; the serial then
// corrected there and saved again is what the stored document and its one new queued operation
// carry: a first issue stays version 1 ("emitir"), a new version is the next one ("editar").
TEST_F(FormCertificado, UnGuardadoCortadoYCorregidoGuardaLoQueMuestraElFormulario) {
    const PlantillaCertificado& p = plantillaForm("servicio");
    for (const bool emitido : {false, true}) {
        SCOPED_TRACE(emitido ? "nueva versión" : "emisión");
        CertificadoOrigen origen = origenForm();
        // Each pass uses its own origin id, so idPara gives a different id and the second pass
        // cannot find the first pass's stored certificate.
        origen.origenId = emitido ? QStringLiteral("cat-8") : QStringLiteral("cat-9");
        origen.equipoId = origen.origenId;
        // The id is the key under which completo finds the stored document and under which queued
        // rows record registro_id.
        const QString id = CertificadoEmitidoModel::idPara(origen.origenTipo, origen.origenId, p.codigo);
        // For an edit, servicioEmitido issues version 1 before the form opens on it. For a first
        // issue, the new form is filled with completar.
        CertificadoFormScreen* f = abrir(p, emitido ? std::optional(servicioEmitido(origen)) : std::nullopt, origen);
        if (!emitido) completar(f, p);
        // Taken after servicioEmitido, so that call's "emitir" is not counted as part of the save
        // under scrutiny.
        const QStringList antes = accionesEnCola(marco->db());
        // For an edit, saving also types the reason "Serial" and confirms it. An ASSERT failure
        // inside the lambda only returns from the lambda.
        const auto guardar = [&] {
            f->findChild<QPushButton*>(QStringLiteral("botonGuardarCertificado"))->click();
            if (!emitido) return;
            ASSERT_TRUE(esperarEnForm([&] { return CapaModal::superior(f) != nullptr; }));
            pruebas::escribir(CapaModal::superior(f)->findChild<QPlainTextEdit*>(QStringLiteral("motivoEdicion")), QStringLiteral("Serial"));
            CapaModal::superior(f)->findChild<QPushButton*>(QStringLiteral("botonGuardarMotivo"))->click();
        };
        // The probe throws Fallo on any write to sync_pendientes, so the save fails at its queue
        // step with "disco lleno" in the message.
        marco->db().establecerSondaEscritura([](const QString& tabla) {
            if (tabla == u"sync_pendientes") throw Fallo(QStringLiteral("disco lleno"));
        });
        guardar();
        EXPECT_TRUE(aceptarMensaje(ventana()).contains(QStringLiteral("disco lleno")));
        // The probe is cleared before the form settles, so the corrected save below writes
        // normally.
        marco->db().establecerSondaEscritura({});
        ASSERT_TRUE(esperarEnForm([&] { return !f->guardando(); }));
        EXPECT_EQ(accionesEnCola(marco->db()), antes);

        // The serial is corrected in the same form; all other values typed or loaded before the
        // failed save are still there.
        escribirEn(general(f, QStringLiteral("serial")), QStringLiteral("AB12-XZ-2"));
        guardar();
        const QString exito = emitido ? QStringLiteral("Nueva versión guardada.")
                                      : QStringLiteral("Certificado ") + f->resultado().numero + QStringLiteral(" emitido.");
        EXPECT_EQ(aceptarMensaje(ventana()), exito);
        const std::optional<CertificadoEmitidoModel> guardado = marco->raiz().buscar<CertificadoProvider>().completo(id);
        ASSERT_TRUE(guardado);
        // An edit becomes version 2 on top of servicioEmitido's version 1. A first issue stays at
        // 1, so the cut-off attempt used up no version.
        EXPECT_EQ(guardado->version(), emitido ? 2 : 1);
        const MapaTextos valores = guardado->general();
        ASSERT_TRUE(valores.buscar(u"serial"));
        EXPECT_EQ(*valores.buscar(u"serial"), QStringLiteral("AB12-XZ-2"));
        EXPECT_EQ(accionesEnCola(marco->db()), antes + QStringList{emitido ? QStringLiteral("editar") : QStringLiteral("emitir")});
        // The newest queued row for this id; its payload nests the document under datos.datos, and
        // its general serial must be the corrected one.
        const std::vector<FilaSql> ultima = marco->db().consultar(
            QStringLiteral("SELECT payload FROM sync_pendientes WHERE registro_id = ? ORDER BY rowid DESC LIMIT 1"), {id});
        ASSERT_EQ(ultima.size(), 1u);
        const Json datos = (*json::parsear(*ultima[0].texto(u"payload")))["datos"]["datos"];
        EXPECT_EQ(json::textoForma(datos["general"]["serial"]), QStringLiteral("AB12-XZ-2"));
        while (marco->navegador().count() > 1) marco->navegador().retroceder();
        procesarEventos(2);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(SelectorCertificado, LasTarjetasMuestranLoEmitido) {
    // Only positions 0, 1 and 5 are set; the rest stay empty. The card test shows position 1 picks
    // the phmetro template and position 5 supplies the number shown as issued.
    CertificadoEmitidoModel::CamposListado campos{};
    campos[0] = QStringLiteral("cert:equipo:cat-7:phmetro");
    campos[1] = QStringLiteral("phmetro");
    campos[5] = QStringLiteral("PH-250314-3");
    const std::vector<selector_certificado::TarjetaPlantilla> tarjetas =
        selector_certificado::tarjetas({CertificadoEmitidoModel::deListado(campos)});
    // There is one card per catalogue template, issued or not. Only the matching template reads
    // "Consultar / editar" and carries its number.
    ASSERT_EQ(tarjetas.size(), PlantillasCertificado::todas().size());
    for (const auto& t : tarjetas) {
        const PlantillaCertificado& p = *t.plantilla;
        if (p.codigo == u"phmetro") {
            EXPECT_EQ(t.accion, QStringLiteral("Consultar / editar"));
            EXPECT_EQ(t.subtitulo, p.formato + QStringLiteral(" · ") + p.magnitud + QStringLiteral(" · emitido: PH-250314-3"));
        } else {
            EXPECT_EQ(t.accion, QStringLiteral("Generar")) << p.codigo.toStdString();
            EXPECT_FALSE(t.emitido.has_value());
        }
    }
    EXPECT_EQ(selector_certificado::lineaOrigen(origenForm()), QStringLiteral("Serial AB12-XZ · Básculas del Café Ltda."));
    // Only the values present are joined: no dangling separator.
    const struct {
        const char* serial;
        const char* cliente;
        const char* linea;
    } casos[] = {{"SN-A1", "", "Serial SN-A1"}, {"", "Básculas del Café Ltda.", "Básculas del Café Ltda."}, {" ", " ", ""}};
    for (const auto& caso : casos) {
        CertificadoOrigen o;
        o.valores = {{QStringLiteral("serial"), QString::fromUtf8(caso.serial)}, {QStringLiteral("cliente"), QString::fromUtf8(caso.cliente)}};
        EXPECT_EQ(selector_certificado::lineaOrigen(o), QString::fromUtf8(caso.linea)) << caso.serial << "|" << caso.cliente;
    }
    // An origin with no values at all also gives an empty line.
    EXPECT_EQ(selector_certificado::lineaOrigen(CertificadoOrigen{}), QString());
}

TEST_F(FormCertificado, ElSelectorAbreComoEmitidoLoGuardadoYNadaSiSeDescartaOSeCierraQuienLlama) {
    const PlantillaCertificado& p = plantillaForm("servicio");
    // A plain page stands in as the caller the selector sheet is opened over.
    auto* pagina = new QWidget;
    marco->navegador().apilar(pagina);
    procesarEventos(2);
    auto& certificados = marco->raiz().buscar<CertificadoProvider>();
    runSync(certificados.cargar(false));
    // Stored behind the holder's back: not in the loaded list.
    MapaTextos general = CertificadoService::valoresIniciales(p, origenForm(), QStringLiteral("Rosa"), directora());
    general.poner(QStringLiteral("resolucion"), QStringLiteral("0.1"));
    general.poner(QStringLiteral("sello"), QStringLiteral("12"));
    general.poner(QStringLiteral("tipo_servicio"), QStringLiteral("Diagnóstico"));
    TablasTexto filas;
    for (const TablaDef& tabla : p.tablas) {
        std::vector<MapaTextos> llenas;
        for (int i = 0; i < tabla.minFilas; ++i) llenas.push_back({{tabla.columnas.front().clave, QStringLiteral("Ajuste")}});
        filas.poner(tabla.clave, llenas);
    }
    // Saving through a separate CertificadoService on the same database stores the certificate
    // without updating the provider's loaded list, as the next assertion checks.
    CertificadoService otro(marco->db());
    const CertificadoEmitidoModel guardado = otro.guardar(filas, general, std::nullopt, origenForm(), p);
    ASSERT_TRUE(certificados.delOrigen(QStringLiteral("equipo"), QStringLiteral("cat-7")).empty());

    const auto abrirSelector = [&] {
        // Holding the task in a shared pointer keeps it alive after the lambda returns, so each
        // block can poll isReady.
        auto tarea = std::make_shared<QCoro::Task<>>(abrirSelectorCertificado(pagina, origenForm()));
        EXPECT_TRUE(esperarEnForm([&] { return CapaModal::superior(pagina) != nullptr; }));
        return tarea;
    };
    // Dismissed: nothing opens and the call ends.
    {
        auto tarea = abrirSelector();
        QPushButton* boton = CapaModal::superior(pagina)->findChild<QPushButton*>(QStringLiteral("plantilla_servicio"));
        // Since the provider's list lacks the stored certificate, its card still offers "Generar".
        EXPECT_EQ(boton->findChild<QLabel*>(QStringLiteral("accion"))->text(), QStringLiteral("Generar"));
        // Escape dismisses the sheet: the call completes and the page stays on top.
        QTest::keyClick(CapaModal::superior(pagina), Qt::Key_Escape);
        ASSERT_TRUE(esperarEnForm([&] { return tarea->isReady(); }));
        EXPECT_EQ(marco->navegador().currentWidget(), pagina);
    }
    // Chosen: the stored certificate opens as issued.
    {
        auto tarea = abrirSelector();
        CapaModal::superior(pagina)->findChild<QPushButton*>(QStringLiteral("plantilla_servicio"))->click();
        ASSERT_TRUE(esperarEnForm([&] { return marco->actual<CertificadoFormScreen>() != nullptr; }));
        CertificadoFormScreen* f = marco->actual<CertificadoFormScreen>();
        // Choosing the card opens the stored certificate as issued, with its stored number in the
        // title, even though the loaded list never held it.
        EXPECT_TRUE(f->esEmitido());
        EXPECT_EQ(f->findChild<BarraTitulo*>()->titulo(), p.nombre + QStringLiteral(" · ") + guardado.numeroCertificado());
        // The call stays pending while the opened form is on top and completes only once it is
        // popped.
        EXPECT_FALSE(tarea->isReady());
        marco->navegador().retroceder();
        ASSERT_TRUE(esperarEnForm([&] { return tarea->isReady(); }));
    }
    // The caller goes away while the sheet is open: the choice opens nothing.
    {
        auto tarea = abrirSelector();
        // Popping the caller may destroy the sheet and its button; the QPointer lets the click be
        // sent only if the button still exists.
        QPointer<QPushButton> boton = CapaModal::superior(pagina)->findChild<QPushButton*>(QStringLiteral("plantilla_servicio"));
        marco->navegador().retroceder();
        if (boton) boton->click();
        ASSERT_TRUE(esperarEnForm([&] { return tarea->isReady(); }));
        // Either way the call completes and no certificate form is opened.
        EXPECT_EQ(marco->actual<CertificadoFormScreen>(), nullptr);
    }
}

}  // namespace
