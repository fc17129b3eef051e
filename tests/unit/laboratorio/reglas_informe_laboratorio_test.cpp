// The rules of the general laboratory report form: how stored selection lines read back onto
// their boxes (options matched after trimming both sides, the "other" lines ticking their box and
// filling its field, the rest kept as entries of their own), how a selection is written, the id
// choice, the save's checks in order and what a save keeps of the stored report.

#include "screens/laboratorio/reglas_informe_laboratorio.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

namespace ril = reglas_informe_lab;

// Both options end in blanks, a tab and a space, which are part of the option text; reading trims
// both sides before matching, so the blanks come back.
const QString kRecomendacion8 = QStringLiteral("No mantener el botón PTT oprimido por tiempos prolongados\t ");
const QString kRecomendacion9 = QStringLiteral("Tener precausión manipulando las perillas de volumen y de canal ");

TEST(ReglasInformeLaboratorio, LasLineasGuardadasVuelvenASusCasillas) {
    const ril::Seleccion& tipos = ril::selecciones()[ril::kTiposServicio];
    const ril::Seleccion& recomendaciones = ril::selecciones()[ril::kRecomendaciones];
    struct Caso {
        const char* nombre;
        const ril::Seleccion& seleccion;
        Json guardado;
        QStringList entradas;
        QString otroTexto;
    };
    // A line "Otro: x" ticks the "Otro" box and puts the trimmed x in its field. A line matching
    // no option is kept as its own entry, and a repeated line appears once. A list is read like
    // lines, trimmed. A value that is neither text nor list, or only blank lines, gives no
    // entries.
    const Caso casos[] = {
        {"opción y otro", tipos, Json("Garantía\nOtro: calibración externa"), {QStringLiteral("Garantía"), QStringLiteral("Otro")},
         QStringLiteral("calibración externa")},
        // Written with their end blanks, read back trimmed: the option's exact text again.
        {"recomendaciones 8 y 9", recomendaciones, Json(json::utf8(kRecomendacion8 + u'\n' + kRecomendacion9)),
         {kRecomendacion8, kRecomendacion9}, QString()},
        {"otros de recomendaciones", recomendaciones, Json("Otros: revisar antena\nEvitar golpear el equipo."),
         {QStringLiteral("Otros"), QStringLiteral("Evitar golpear el equipo.")}, QStringLiteral("revisar antena")},
        {"lista JSON con blancos", tipos, Json::array({"  Garantía ", "Otro:  bodega  "}),
         {QStringLiteral("Garantía"), QStringLiteral("Otro")}, QStringLiteral("bodega")},
        {"línea sin opción", tipos, Json("Garantía\nRevisión especial\nGarantía"),
         {QStringLiteral("Garantía"), QStringLiteral("Revisión especial")}, QString()},
        {"ni texto ni lista", tipos, Json(5), {}, QString()},
        {"solo blancos", tipos, Json("  \n \n"), {}, QString()},
    };
    for (const Caso& c : casos) {
        // lista turns the stored value into lines before leerSeleccion matches them against the
        // selection's options.
        const ril::EstadoSeleccion leida = ril::leerSeleccion(c.seleccion, ril::lista(c.guardado));
        EXPECT_EQ(leida.entradas, c.entradas) << c.nombre;
        EXPECT_EQ(leida.otroTexto, c.otroTexto) << c.nombre;
    }
}

TEST(ReglasInformeLaboratorio, ElOtroVaAlFinalYSinTextoNoDejaRastro) {
    const struct {
        QStringList entradas;
        QString otro;
        QString esperado;
    } casos[] = {
        {{QStringLiteral("Otro"), QStringLiteral("Garantía")}, QStringLiteral("  calibración externa "),
         QStringLiteral("Garantía\nOtro: calibración externa")},
        {{QStringLiteral("Garantía"), QStringLiteral("Otro")}, QStringLiteral("   "), QStringLiteral("Garantía")},
        {{QStringLiteral("Garantía")}, QStringLiteral("texto de una casilla sin marcar"), QStringLiteral("Garantía")},
        {{kRecomendacion9, kRecomendacion8}, QString(), kRecomendacion9 + u'\n' + kRecomendacion8},
    };
    for (const auto& c : casos) EXPECT_EQ(ril::textoSeleccionado(c.entradas, QStringLiteral("Otro"), c.otro), c.esperado);
    // Read back and written again, a stored text comes out as it went in.
    const ril::Seleccion& recomendaciones = ril::selecciones()[ril::kRecomendaciones];
    // Reading then writing must give the same text back, the option's trailing blanks and the
    // "Otros" line included.
    const QString guardado = kRecomendacion8 + QStringLiteral("\nOtros: revisar antena");
    const ril::EstadoSeleccion leida = ril::leerSeleccion(recomendaciones, ril::lista(Json(json::utf8(guardado))));
    EXPECT_EQ(ril::textoSeleccionado(leida.entradas, recomendaciones.otro, leida.otroTexto), guardado);
}

TEST(ReglasInformeLaboratorio, IdentificadoresComprobacionesEInformeGuardado) {
    // resolver takes the first id that is not blank; a blank fallback with no first id gives
    // nothing.
    EXPECT_EQ(ril::resolver(QStringLiteral("  "), QStringLiteral("emp-s")), QStringLiteral("emp-s"));
    EXPECT_EQ(ril::resolver(QStringLiteral("emp-e"), QStringLiteral("emp-s")), QStringLiteral("emp-e"));
    EXPECT_EQ(ril::resolver(std::nullopt, QStringLiteral(" ")), std::nullopt);

    EquipoEnServicioModel e;
    e.id = QStringLiteral("eq-1");
    e.solicitudId = QStringLiteral("sol-1");
    e.tecnicoId = QStringLiteral("tec-1");
    e.consecutivo = QStringLiteral("LAB-125.3");
    e.fechaIngreso = FechaHora::local(2025, 3, 7, 14, 5);
    SolicitudIngresoModel s;
    s.empresaId = QStringLiteral("emp-1");
    s.ubicacionId = QStringLiteral("ubi-1");
    s.contactoId = QStringLiteral("con-1");
    // Copies the valid item and applies one change, so each check below fails for a single reason.
    const auto conCambio = [&e](auto cambio) {
        EquipoEnServicioModel c = e;
        cambio(c);
        return c;
    };
    const QString falta = QStringLiteral("Falta empresa, sede, contacto o técnico responsable.");
    // The checks run in order: item id, request id, then company, site, contact or technician,
    // then at least 2 photos. With no request at all and 2 photos, the third message comes out.
    EXPECT_EQ(ril::comprobarGuardado(conCambio([](auto& c) { c.id = QStringLiteral(" "); }), s, 0),
              QStringLiteral("El equipo no tiene identificador."));
    EXPECT_EQ(ril::comprobarGuardado(conCambio([](auto& c) { c.solicitudId = QString(); }), s, 0),
              QStringLiteral("No existe solicitud de ingreso asociada."));
    EXPECT_EQ(ril::comprobarGuardado(e, std::nullopt, 2), falta);
    EXPECT_EQ(ril::comprobarGuardado(conCambio([](auto& c) { c.tecnicoId = QStringLiteral(" "); }), s, 2), falta);
    // Everything else valid with 1 photo fails only on the photo count; with 2 it passes.
    EXPECT_EQ(ril::comprobarGuardado(e, s, 1), QStringLiteral("Debe registrar mínimo 2 fotografías de evidencia."));
    EXPECT_EQ(ril::comprobarGuardado(e, s, 2), std::nullopt);
    // A request made on this device names no contact: the report is saved with the contact blank.
    SolicitudIngresoModel sinContacto = s;
    sinContacto.contactoId = QStringLiteral("  ");
    // A blank contact is allowed, but a missing site still fails the third check.
    EXPECT_EQ(ril::comprobarGuardado(e, sinContacto, 2), std::nullopt);
    SolicitudIngresoModel sinSede = s;
    sinSede.ubicacionId.reset();
    EXPECT_EQ(ril::comprobarGuardado(e, sinSede, 2), falta);

    ril::Formulario f;
    // In the report the work text is trimmed and a blank OTS becomes no value. The selection is
    // written with "Otro" last, and the photos become a JSON array of their texts.
    f.trabajoRealizado = QStringLiteral("  Ajuste  ");
    f.ots = QStringLiteral("  ");
    f.selecciones[ril::kTiposServicio] = {{QStringLiteral("Otro"), QStringLiteral("Garantía")}, QStringLiteral("calibración externa")};
    f.estadoEquipo = QStringLiteral("Operativo");
    f.fotosBase64 = {QStringLiteral("AAAA"), QStringLiteral("BBBB")};
    // With no stored report, the new id is used. The consecutive and date come from the item, the
    // state starts as "En Proceso" and nothing is sent.
    const InformeLaboratorioModel primero = ril::informeDe(e, s, std::nullopt, f, QStringLiteral("123"));
    EXPECT_EQ(primero.id, QStringLiteral("123"));
    EXPECT_EQ(primero.consecutivo, e.consecutivo);
    EXPECT_EQ(primero.fecha, e.fechaIngreso);
    EXPECT_EQ(primero.estado, QStringLiteral("En Proceso"));
    EXPECT_FALSE(primero.enviadoCliente);
    EXPECT_EQ(primero.empresaId, QStringLiteral("emp-1"));
    EXPECT_EQ(primero.ots, std::nullopt);
    EXPECT_EQ(primero.trabajoRealizado, QStringLiteral("Ajuste"));
    EXPECT_EQ(primero.tipoServicio, QStringLiteral("Garantía\nOtro: calibración externa"));
    EXPECT_EQ(primero.fotos, QStringLiteral(R"(["AAAA","BBBB"])"));
    // A blank contact on the request is saved as an empty text.
    EXPECT_EQ(ril::informeDe(e, sinContacto, std::nullopt, f, QStringLiteral("124")).contactoId, QString());

    // A later save keeps the stored identity and sending data and the keys the form does not know.
    InformeLaboratorioModel guardado = primero;
    guardado.estado = QStringLiteral("Enviado");
    guardado.enviadoCliente = true;
    guardado.fechaEnvio = FechaHora::local(2025, 4, 1);
    guardado.consecutivo = QStringLiteral("LAB-OTRO");
    guardado.contenido = QStringLiteral(R"({"propio":{"a":1},"sello":"viejo"})");
    // With a stored report, its id, consecutive, state and sending data win over the new id "999"
    // and the item's values.
    const InformeLaboratorioModel segundo = ril::informeDe(e, s, guardado, f, QStringLiteral("999"));
    EXPECT_EQ(segundo.id, QStringLiteral("123"));
    EXPECT_EQ(segundo.consecutivo, QStringLiteral("LAB-OTRO"));
    EXPECT_EQ(segundo.estado, QStringLiteral("Enviado"));
    EXPECT_TRUE(segundo.enviadoCliente);
    EXPECT_EQ(segundo.fechaEnvio, guardado.fechaEnvio);
    // The parse result is taken as valid: the content was just written by informeDe.
    const Json contenido = *json::parsear(segundo.contenido);
    // "propio" is a key the form does not write, so it survives unchanged. "sello" is one it
    // writes, so its old value is replaced, here by an empty text.
    EXPECT_EQ(contenido["propio"], Json::parse(R"({"a":1})"));
    EXPECT_EQ(contenido["sello"], "");
    EXPECT_EQ(contenido["tiposServicio"], "Garantía\nOtro: calibración externa");
    EXPECT_EQ(contenido["otroTipo"], "calibración externa");
}

}  // namespace
}  // namespace korvan
