// Authorised devices: grouped by user, release of active devices only when allowed.

#include "base_pantallas_usuarios.h"

#include "screens/dispositivos/dispositivos_screen.h"
#include "widgets/comunes.h"
#include "widgets/lista_agrupada.h"

#include <QAction>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Five entries. The plain string is not an object and never shows. The rest are grouped by user in
// order of first appearance: Luis (11, 13), then Ana (12, 14). Only 12 is retired, with a motive,
// and only 11 has a computer name.
const Json kRegistro = Json::parse(R"({"status":"ok","data":[
    {"id": 11, "usuario_id": "u2", "usuario_nombre": "Luis", "device_tipo": "pc", "estado": "activo",
     "device_ref": "a1", "nombre_equipo": "OFICINA-01"},
    {"id": 12, "usuario_id": "u1", "usuario_nombre": "Ana", "device_tipo": "android", "estado": "retirado",
     "device_ref": "b2", "motivo_retiro": "Robo"},
    "no es un objeto",
    {"id": 13, "usuario_id": "u2", "usuario_nombre": "Luis", "device_tipo": "android", "estado": "activo", "device_ref": "c3"},
    {"id": 14, "usuario_id": "u1", "usuario_nombre": "Ana", "device_tipo": "pc", "estado": "activo", "device_ref": "d4"}]})");

class DispositivosScreenTest : public BasePantallasUsuarios {
protected:
    DispositivosScreen* abrir(bool puedeLiberar) {
        // The screen gets the release permission and the database's session directly, then the
        // helper waits until loading ends.
        auto* s = mostrar(new DispositivosScreen(puedeLiberar, sesion));
        esperarCarga(s);
        return s;
    }
    void esperarCarga(DispositivosScreen* s) {
        // Events are processed first so the request starts; then the helper waits up to 5 s for
        // cargando() to turn false.
        procesarEventos();
        (void)QTest::qWaitFor([s] { return !s->cargando(); }, 5000);
    }
    // "user: device title [end]" per entry, in the order shown.
    static QStringList vistos(DispositivosScreen* s) {
        QStringList r;
        for (const GrupoAgrupado& g : s->lista()->grupos()) {
            for (const ElementoAgrupado& e : g.elementos) {
                // For example, device 11 for Luis reads "Luis: Computador Windows · Activo
                // [Liberar]" when release is allowed.
                r << g.titulo + ": " + e.titulo + (e.textoFinal.isEmpty() ? "" : " [" + e.textoFinal + "]");
            }
        }
        return r;
    }
};


TEST_F(DispositivosScreenTest, AgrupadosPorUsuarioEnOrdenDeAparicionYLiberarSoloActivosSiSePuede) {
    api.responder("GET", "/dispositivos.php", RespuestaGuion::json(200, kRegistro.dump()));
    for (const bool puede : {true, false}) {
        SCOPED_TRACE(puede);
        DispositivosScreen* s = abrir(puede);
        // Only active entries get the "Liberar" end text, and only when release is allowed; the
        // retired entry never gets it.
        const QString liberar = puede ? " [Liberar]" : "";
        EXPECT_EQ(vistos(s), (QStringList{"Luis: Computador Windows · Activo" + liberar, "Luis: Celular Android · Activo" + liberar,
                                          "Ana: Celular Android · Retirado", "Ana: Computador Windows · Activo" + liberar}));
        EXPECT_EQ(s->lista()->grupos()[1].elementos[0].subtitulo, "Ref. b2 · Motivo: Robo");
        // Goes back so that the next round's screen sits on top of a clean stack.
        navegador->retroceder();
    }
    const auto pedidas = api.peticionesA("/dispositivos.php");
    // The first load sends no query and no x-korvan-token header.
    EXPECT_TRUE(pedidas.at(0).consulta.empty());
    EXPECT_FALSE(pedidas.at(0).tieneCabecera("x-korvan-token"));

    // The history button asks for the retired devices too, and back.
    DispositivosScreen* s = abrir(true);
    // Each trigger reloads: the first adds incluir_retirados=1 and relabels the action, the second
    // drops the query and restores the label.
    s->accionHistorial()->trigger();
    esperarCarga(s);
    EXPECT_EQ(api.peticionesA("/dispositivos.php").back().parametro("incluir_retirados"), "1");
    EXPECT_EQ(s->accionHistorial()->text(), "Ocultar retirados");
    s->accionHistorial()->trigger();
    esperarCarga(s);
    EXPECT_TRUE(api.peticionesA("/dispositivos.php").back().consulta.empty());
    EXPECT_EQ(s->accionHistorial()->text(), "Ver retirados");
}

TEST_F(DispositivosScreenTest, ErrorDeCargaYLiberacionConMotivo) {
    api.responder("GET", "/dispositivos.php", RespuestaGuion::json(500, R"({"message":"caído"})"));
    DispositivosScreen* s = abrir(true);
    // A failed load builds its error from a fixed sentence plus the server's status and message,
    // and shows it among the screen's texts.
    EXPECT_EQ(s->error(), "No fue posible consultar los dispositivos. Se requiere conexión. (ApiException (500): caído)");
    EXPECT_TRUE(textos(s).contains(*s->error()));

    // A data field that is not a list is not an error: the screen clears the error and shows the
    // empty text.
    api.responder("GET", "/dispositivos.php", RespuestaGuion::json(200, R"({"status":"ok","data":{"no":"lista"}})"));
    s->accionActualizar()->trigger();
    esperarCarga(s);
    EXPECT_EQ(s->error(), std::nullopt);
    EXPECT_TRUE(textos(s).contains("No hay dispositivos registrados."));

    api.responder("GET", "/dispositivos.php", RespuestaGuion::json(200, kRegistro.dump()));
    s->accionActualizar()->trigger();
    esperarCarga(s);
    // Group 0, entry 0 is Luis's computer, device 11, so its dialog names the computer OFICINA-01.
    emit s->lista()->finalPulsado(0, 0);
    CapaModal* d = dialogo();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->titulo(), "Liberar Computador Windows");
    EXPECT_TRUE(textos(d).contains("Usuario: Luis\nEquipo: OFICINA-01"));
    // The motive is typed with spaces around it; the motive that is sent has them trimmed.
    escribir(d->findChild<QLineEdit*>("motivoLiberacion"), "  Cambio de equipo ");
    api.responder("POST", "/dispositivos.php", RespuestaGuion::json(200, R"({"status":"ok"})"));
    const std::size_t antes = api.peticionesA("/dispositivos.php").size();
    pulsar(d, 1);
    EXPECT_EQ(textoMensaje(), "Dispositivo liberado.");
    const auto envio = api.peticionesA("/dispositivos.php").at(antes);
    EXPECT_EQ(envio.metodo, "POST");
    const CamposFormulario campos = camposFormulario(envio.cuerpo);
    ASSERT_EQ(campos.size(), 2u);
    // The form carries two fields in this order: accion=retirar, then a JSON object whose id is
    // the text "11", not a number.
    EXPECT_EQ(campos[0], (std::pair<std::string, std::string>{"accion", "retirar"}));
    EXPECT_EQ(Json::parse(campos[1].second), (Json{{"id", "11"}, {"motivo", "Cambio de equipo"}}));
    aceptarMensaje();
    (void)QTest::qWaitFor([&] { return api.peticionesA("/dispositivos.php").size() == antes + 2; }, 5000);  // reloaded

    // A refused release says why and does not reload.
    esperarCarga(s);
    // Group 1, entry 1 is Ana's device 14, which has no computer name.
    emit s->lista()->finalPulsado(1, 1);
    d = dialogo();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(textos(d).contains("Usuario: Ana\nEquipo: d4"));  // no computer name: the reference
    api.responder("POST", "/dispositivos.php", RespuestaGuion::json(422, R"({"message":"Motivo requerido"})"));
    pulsar(d, 1);
    EXPECT_EQ(textoMensaje(), "No se liberó: ApiException (422): Motivo requerido");
    aceptarMensaje();
    // antes + 3 counts the first POST, the reload after it and this refused POST, so no reload
    // followed the refusal.
    EXPECT_EQ(api.peticionesA("/dispositivos.php").size(), antes + 3);
}

}  // namespace
