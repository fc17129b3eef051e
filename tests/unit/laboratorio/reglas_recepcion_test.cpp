// The rules of receiving instruments: who may receive, the consolidated state of a request, the
// colours, a mass row's starting condition, and the received copies of both receptions.

#include "models/cliente_equipo_laboratorio.h"
#include "screens/laboratorio/reglas_recepcion.h"

#include <gtest/gtest.h>

using namespace korvan;
namespace rr = korvan::reglas_recepcion;

namespace {

// Each test below feeds a table of cases to one function of reglas_recepcion, or to
// clienteDeEquipo, and streams the case's input or uses SCOPED_TRACE so a failure names its row.
// This helper builds the request handed to the consolidation rule. It has a fixed id and a state
// that defaults to SOLICITADA, so any case the items cannot settle shows that text. The later
// tests build EquipoEnServicioModel values by hand and compare whole models or single fields. A
// few of them take an item the same way through two calls, once without and once with optional
// data.
SolicitudIngresoModel solicitud(const QString& estado = QStringLiteral("SOLICITADA")) {
    SolicitudIngresoModel s;
    s.id = QStringLiteral("s-1");
    s.estado = estado;
    return s;
}

TEST(ReglasRecepcion, SoloCuatroRolesRecibenPorSuRol) {
    for (const UserRole rol : todosLosRoles()) {
        UserModel u;
        u.rol = rol;
        const bool esperado = rol == UserRole::superAdministrador || rol == UserRole::controlInternoCalidad ||
                              rol == UserRole::directorServicios || rol == UserRole::ingenieraJunior;
        EXPECT_EQ(rr::puedeRecibirEquipo(u), esperado) << nombreRol(rol).toStdString();
    }
    // An empty optional stands for no session and is expected to be refused whatever the roles
    // allow.
    EXPECT_FALSE(rr::puedeRecibirEquipo(std::nullopt)) << "nobody signed in";
}

TEST(ReglasRecepcion, EstadoConsolidado) {
    // Each row pairs the items' states with the expected result. An empty list gives the request's
    // own state. Padding is trimmed, and equal states give that state. Mixes are expected to pick
    // one state: Recibido over En diagnóstico and Finalizado, En intervención over Entregado, and
    // Entregado over Enviado. Listo para entrega with Enviado falls back to the request's state. A
    // differently cased spelling resolves to the table's spelling, as with recibido and EN
    // DIAGNÓSTICO giving Recibido.
    const struct {
        QStringList estados;
        const char* esperado;
    } casos[] = {
        {{}, "SOLICITADA"},
        {{"Recibido", "Recibido", "Recibido"}, "Recibido"},
        {{"Recibido", "En diagnóstico", "Finalizado"}, "Recibido"},
        {{"En intervención", "Entregado"}, "En intervención"},
        {{"Listo para entrega", "Enviado"}, "SOLICITADA"},
        {{"Enviado", "Entregado"}, "Entregado"},
        {{"Enviado", "Enviado"}, "Enviado"},
        {{" Pendiente de recepción", "Pendiente de recepción "}, "Pendiente de recepción"},
        // Two spellings are two texts: the table decides, and gives its own spelling.
        {{"Recibido", "recibido"}, "Recibido"},
        {{"recibido", "EN DIAGNÓSTICO"}, "Recibido"},
        {{"en diagnóstico ", "Finalizado"}, "En diagnóstico"},
    };
    for (const auto& c : casos) {
        // The table holds a QStringList for brace initialisation, but the rule takes a
        // std::vector, so each case is copied into one.
        const std::vector<QString> estados(c.estados.begin(), c.estados.end());
        // solicitud() is used with its default, so every fallback in the table reads SOLICITADA.
        EXPECT_EQ(rr::estadoSolicitudConsolidado(solicitud(), estados), QString::fromUtf8(c.esperado))
            << c.estados.join(u',').toStdString();
    }
}

TEST(ReglasRecepcion, ColoresPorEstadoYPorRecepcion) {
    // gris is the colour expected for any text that neither mapping knows.
    const QColor gris(0x9E9E9E);
    // Each text is checked against both mappings at once. Case and accents are ignored, so en
    // diagnostico and pendiente de recepcion match. RECIBIDO is the only text coloured by both.
    // Pendiente de recepción and Rechazado colour only the reception. The working states colour
    // only the state. A leading space, an unrelated word or the empty text fall to gris in both.
    const struct {
        const char* texto;
        QColor estado, recepcion;
    } casos[] = {
        {"Ingresado al laboratorio", QColor(0x2196F3), gris},
        {"RECIBIDO", QColor(0x4CAF50), QColor(0x4CAF50)},
        {"En diagnóstico", QColor(0xFF9800), gris},
        {"en diagnostico", QColor(0xFF9800), gris},
        {"En Intervención", QColor(0xFF5722), gris},
        {"en intervencion", QColor(0xFF5722), gris},
        {"Finalizado", QColor(0x009688), gris},
        {"Entregado", QColor(0x388E3C), gris},
        {"Pendiente de recepción", gris, QColor(0xFF9800)},
        {"pendiente de recepcion", gris, QColor(0xFF9800)},
        {"Rechazado", gris, QColor(0xF44336)},
        {" Recibido", gris, gris},  // not trimmed
        {"SOLICITADA", gris, gris},
        {"Conforme", gris, gris},
        {"", gris, gris},
    };
    for (const auto& c : casos) {
        // fromUtf8 keeps the accented literals intact, and the raw pointer serves as the failure
        // label.
        const QString t = QString::fromUtf8(c.texto);
        EXPECT_EQ(rr::colorEstado(t), c.estado) << c.texto;
        EXPECT_EQ(rr::colorRecepcion(t), c.recepcion) << c.texto;
    }
}

TEST(ReglasRecepcion, CondicionInicialDeUnaFilaMasiva) {
    // The starting condition is derived from the item's reception state after trimming. Con daño
    // becomes Daño, and the three condition names stay as they are. Anything else, such as
    // Pendiente de recepción, Recibido or the empty text, starts as Conforme.
    const struct {
        const char *recepcion, *condicion;
    } casos[] = {
        {"Con daño", "Daño"},
        {" Con daño ", "Daño"},
        {"Pendiente de recepción", "Conforme"},
        {"Con observaciones", "Con observaciones"},
        {"Daño", "Daño"},
        {"No es posible verificar", "No es posible verificar"},
        {"Recibido", "Conforme"},
        {"", "Conforme"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(rr::condicionInicialMasiva(QString::fromUtf8(c.recepcion)), QString::fromUtf8(c.condicion)) << c.recepcion;
    }
}

TEST(ReglasRecepcion, EquipoRecibidoMasivo) {
    // actual is a pending item with notes, a range, a technician and accessories, so the test can
    // show which fields a mass reception rewrites and which it leaves alone.
    EquipoEnServicioModel actual;
    actual.id = QStringLiteral("e-1");
    actual.estado = QStringLiteral("Ingresado al laboratorio");
    actual.estadoRecepcion = QStringLiteral("Pendiente de recepción");
    actual.observacionesGenerales = QStringLiteral("Llegó sin caja");
    actual.intervaloMedicion = QStringLiteral("0-30 kg");
    actual.tecnicoId = QStringLiteral("t-7");
    actual.accesorios = {QStringLiteral("Cable — Conforme")};
    // The observation is trimmed and replaces the stored one only under Con observaciones, and
    // only when it is not blank. Under Conforme and Daño it is ignored even when filled. The range
    // is trimmed and replaces the stored one under any condition unless it is blank, so Daño with
    // 1-2 m stores 1-2 m, while the blank cases keep 0-30 kg.
    const struct {
        const char *condicion, *observacion, *intervalo, *obsEsperada, *intervaloEsperado;
    } casos[] = {
        {"Con observaciones", "  Golpe leve  ", " 0-50 kg ", "Golpe leve", "0-50 kg"},
        {"Con observaciones", "   ", "", "Llegó sin caja", "0-30 kg"},
        {"Conforme", "Texto que no se guarda", "  ", "Llegó sin caja", "0-30 kg"},
        {"Daño", "Golpe", "1-2 m", "Llegó sin caja", "1-2 m"},
    };
    for (const auto& c : casos) {
        const EquipoEnServicioModel r = rr::equipoRecibidoMasivo(
            actual, {.condicion = QString::fromUtf8(c.condicion), .observacion = QString::fromUtf8(c.observacion), .intervalo = QString::fromUtf8(c.intervalo)});
        SCOPED_TRACE(c.condicion);
        // Every mass reception sets the item state to Recibido and copies the chosen condition
        // into estadoRecepcion unchanged.
        EXPECT_EQ(r.estado, QStringLiteral("Recibido"));
        EXPECT_EQ(r.estadoRecepcion, QString::fromUtf8(c.condicion));
        EXPECT_EQ(r.observacionesGenerales, QString::fromUtf8(c.obsEsperada));
        EXPECT_EQ(r.intervaloMedicion, QString::fromUtf8(c.intervaloEsperado));
        // The four fields that may change are copied back from actual onto a copy, and the whole
        // model is compared. This catches any other field moving, and it relies on the model's
        // operator==.
        EquipoEnServicioModel resto = r;
        resto.estado = actual.estado;
        resto.estadoRecepcion = actual.estadoRecepcion;
        resto.observacionesGenerales = actual.observacionesGenerales;
        resto.intervaloMedicion = actual.intervaloMedicion;
        EXPECT_EQ(resto, actual) << "nothing else changes";
    }
}

// A field still holding what the earlier attempt stored goes back to the item before it; one
// changed since stays; nothing else is taken from before.
TEST(ReglasRecepcion, BaseDeUnaRecepcionMasivaRepetida) {
    // antes is the item before the earlier mass reception and guardado what that attempt stored.
    // Each case starts from guardado and edits it as a user would.
    EquipoEnServicioModel antes;
    antes.id = QStringLiteral("e-1");
    antes.estado = QStringLiteral("Ingresado al laboratorio");
    antes.observacionesGenerales = QStringLiteral("Llegó sin caja");
    antes.intervaloMedicion = QStringLiteral("0-30 kg");
    EquipoEnServicioModel guardado = antes;
    guardado.estado = QStringLiteral("Recibido");
    guardado.observacionesGenerales = QStringLiteral("Golpe");
    guardado.intervaloMedicion = QStringLiteral("0-50 kg");
    // The two fields are judged separately. An observation still equal to the stored Golpe goes
    // back to Llegó sin caja, while Otra mano stays. A range still at 0-50 kg goes back to 0-30
    // kg, while 0-80 kg stays.
    const struct {
        const char *observacion, *intervalo, *obsEsperada, *intervaloEsperado;
    } casos[] = {
        {"Golpe", "0-50 kg", "Llegó sin caja", "0-30 kg"},
        {"Otra mano", "0-50 kg", "Otra mano", "0-30 kg"},
        {"Golpe", "0-80 kg", "Llegó sin caja", "0-80 kg"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.observacion);
        EquipoEnServicioModel actual = guardado;
        // marca is edited on each copy to show that fields other than the two tracked ones are
        // taken from actual, never from antes.
        actual.marca = QStringLiteral("Marca corregida");
        actual.observacionesGenerales = QString::fromUtf8(c.observacion);
        actual.intervaloMedicion = QString::fromUtf8(c.intervalo);
        const EquipoEnServicioModel base = rr::baseRecepcionRepetida(actual, antes, guardado);
        EXPECT_EQ(base.observacionesGenerales, QString::fromUtf8(c.obsEsperada));
        EXPECT_EQ(base.intervaloMedicion, QString::fromUtf8(c.intervaloEsperado));
        // estado keeps the stored Recibido even though antes holds Ingresado al laboratorio,
        // because only the two tracked fields go back.
        EXPECT_EQ(base.estado, QStringLiteral("Recibido"));
        EXPECT_EQ(base.marca, QStringLiteral("Marca corregida"));
    }
}

TEST(ReglasRecepcion, EquipoRecibidoDeUnaRecepcion) {
    EquipoEnServicioModel actual;
    actual.id = QStringLiteral("e-1");
    actual.tecnicoId = QStringLiteral("t-actual");
    actual.presentaGolpes = true;
    actual.equipoEnciende = false;
    actual.observacionesCarcasa = QStringLiteral("Antes");
    actual.accesorios = {QStringLiteral("Manual — Conforme")};
    actual.fotoEquipo = std::nullopt;
    actual.imagenesLeidas = false;

    // The form's answers are indexed by question. The expectations below show index 0 maps to
    // presentaGolpes, 1 to presentaFisuras and 13 to equipoEnciende.
    rr::DatosRecepcion d;
    d.condicion = QStringLiteral("Con daño");
    d.respuestas[0] = std::nullopt;  // "No verificado": the stored answer stays
    d.respuestas[13] = true;         // "¿El equipo enciende?"
    d.respuestas[1] = false;         // "¿Presenta fisuras?"
    d.observacionesCarcasa = QStringLiteral("   ");
    d.observacionesGenerales = QStringLiteral("  Con golpe en la base ");
    // Accessory rows are name and condition pairs. Names are trimmed, a blank name drops the row,
    // and each kept row is stored as the name, an em dash and the condition.
    d.accesorios = {{QStringLiteral(" Cable "), QStringLiteral("Con daño")}, {QStringLiteral("   "), QStringLiteral("Conforme")}};

    const EquipoEnServicioModel r = rr::equipoRecibido(actual, d);
    EXPECT_EQ(r.estado, QStringLiteral("Recibido"));
    EXPECT_EQ(r.estadoRecepcion, QStringLiteral("Con daño"));
    EXPECT_EQ(r.tecnicoId, QStringLiteral("t-actual")) << "no technician chosen keeps the current one";
    EXPECT_EQ(r.presentaGolpes, true) << "No verificado keeps the stored answer";
    EXPECT_EQ(r.equipoEnciende, true);
    EXPECT_EQ(r.presentaFisuras, false);
    // displayFunciona was neither answered nor stored, so it is expected to stay empty.
    EXPECT_EQ(r.displayFunciona, std::nullopt);
    EXPECT_EQ(r.observacionesCarcasa, QString()) << "a blank note clears";
    EXPECT_EQ(r.observacionesGenerales, QStringLiteral("Con golpe en la base"));
    EXPECT_EQ(r.accesorios, QStringList{QStringLiteral("Cable \u2014 Con daño")}) << "the blank row is dropped";
    EXPECT_EQ(r.fotoEquipo, std::nullopt) << "without a new photo the stored one stays (not carried)";

    // The same form, now with a technician and a photo: both are expected to replace the item's
    // values, and the photo is stored as the given text.
    d.tecnicoId = QStringLiteral("t-nuevo");
    d.fotoBase64 = QStringLiteral("QUJD");
    const EquipoEnServicioModel conTecnico = rr::equipoRecibido(actual, d);
    EXPECT_EQ(conTecnico.tecnicoId, QStringLiteral("t-nuevo"));
    EXPECT_EQ(conTecnico.fotoEquipo, QStringLiteral("QUJD"));
}

TEST(ReglasRecepcion, BotonYSolicitudMasiva) {
    // The button is disabled only for Recibido in any letter case. A trailing space makes it
    // another text, so Recibido with a space stays enabled, like the working states.
    const struct {
        const char* estado;
        bool habilitado;
    } estados[] = {{"Recibido", false}, {"recibido", false}, {"RECIBIDO", false}, {"Recibido ", true},
                   {"En diagnóstico", true}, {"Ingresado al laboratorio", true}};
    for (const auto& c : estados) EXPECT_EQ(rr::recepcionHabilitada(QString::fromUtf8(c.estado)), c.habilitado) << c.estado;
    // tipoSolicitud is compared with MASIVA ignoring case. Any other value, such as INDIVIDUAL, is
    // not a mass request.
    SolicitudIngresoModel s;
    for (const char* tipo : {"MASIVA", "masiva", "Masiva"}) {
        s.tipoSolicitud = QString::fromUtf8(tipo);
        EXPECT_TRUE(rr::esMasiva(s)) << tipo;
    }
    s.tipoSolicitud = QStringLiteral("INDIVIDUAL");
    EXPECT_FALSE(rr::esMasiva(s));
}

TEST(ClienteDeEquipo, ElPropioOElDeSuSolicitud) {
    std::vector<SolicitudIngresoModel> solicitudes(2);
    solicitudes[0].id = QStringLiteral("s-1");
    solicitudes[0].aNombreDe = QStringLiteral("Básculas del Norte S.A.S.");
    solicitudes[0].nit = QStringLiteral("900123456-7");
    solicitudes[1].id = QStringLiteral("s-2");
    // The index looks requests up by id. s-2 carries no name and no NIT.
    const IndiceSolicitudes indice(solicitudes);
    EquipoEnServicioModel guardado;
    guardado.solicitudId = QStringLiteral("s-1");
    // An item with no client of its own takes the name and NIT of the request its solicitudId
    // points to.
    EXPECT_EQ(clienteDeEquipo(guardado, indice).nombre, QStringLiteral("Básculas del Norte S.A.S."));
    EXPECT_EQ(clienteDeEquipo(guardado, indice).nit, QStringLiteral("900123456-7"));
    EquipoEnServicioModel enMemoria = guardado;
    // The item's own client name wins over the request's. A NIT of spaces counts as missing, so it
    // is filled from the request.
    enMemoria.cliente = QStringLiteral("Cliente propio");
    enMemoria.nit = QStringLiteral(" ");
    EXPECT_EQ(clienteDeEquipo(enMemoria, indice).nombre, QStringLiteral("Cliente propio"));
    EXPECT_EQ(clienteDeEquipo(enMemoria, indice).nit, QStringLiteral("900123456-7")) << "a blank NIT takes the request's";
    EquipoEnServicioModel otro;
    otro.solicitudId = QStringLiteral("s-2");
    // A request without client data, or an item without a request id, is expected to give empty
    // client fields.
    EXPECT_TRUE(clienteDeEquipo(otro, indice).nombre.isEmpty());
    EquipoEnServicioModel sinSolicitud;
    EXPECT_TRUE(clienteDeEquipo(sinSolicitud, indice).nit.isEmpty());
}

}  // namespace
