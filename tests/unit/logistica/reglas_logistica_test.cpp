// The logistics screen's rules: the "Envío" cell, the consecutive, the detail's lines, the step
// button by permission and state, the tiles' counts, the items of a laboratory report and the
// texts of failures.

#include "screens/logistica/reglas_logistica.h"

#include "utils/errores.h"

#include <gtest/gtest.h>

#include <array>

using namespace korvan;
namespace rl = korvan::reglas_logistica;

namespace {

// Expected texts carry accents and a middle dot, so literals go through UTF-8 before they are
// compared with QString results.
QString u8Log(const char* t) { return QString::fromUtf8(t); }

// Starts from a fixed process that is pending reception, of intervened equipment, with an
// in-service equipment origin. Each key of extra then overwrites or adds to it, so a case states
// only what differs from that base.
ProcesoLogisticaModel procesoLog(Json extra) {
    Json d{{"id", "log-1"}, {"estado", "pendiente_recepcion"}, {"tipo_proceso", "intervenido"}, {"origen_tipo", "equipo_en_servicio"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
    return ProcesoLogisticaModel::fromMap(std::move(d));
}

// Only id, name and role are set; the role alone decides what puedeActuar allows below.
UserModel usuarioLog(UserRole rol) {
    UserModel u;
    u.id = QStringLiteral("u-1");
    u.nombre = QStringLiteral("Ana");
    u.rol = rol;
    return u;
}

}  // namespace

TEST(ReglasLogistica, CeldaEnvioYConsecutivo) {
    struct Caso {
        Json extra;
        const char* envio;
        const char* consecutivo;
    };
    // The shipping cell shows a dash when no modality is set. For a carrier it shows "carrier ·
    // Guía number", keeping the label even with no guide. For direct delivery it shows "Mensajero:
    // name", with an empty name left blank. An empty or missing consecutive reads as "Pendiente de
    // sincronizar".
    const Caso casos[] = {
        {Json::object(), "—", "Pendiente de sincronizar"},
        {{{"consecutivo", ""}, {"modalidad_envio", nullptr}}, "—", "Pendiente de sincronizar"},
        {{{"consecutivo", "LOG-12"}, {"modalidad_envio", "transportadora"}, {"transportadora", "Servientrega"}},
         "Servientrega · Guía ",
         "LOG-12"},
        {{{"modalidad_envio", "transportadora"}, {"transportadora", "Envia"}, {"numero_guia", "G-77"}}, "Envia · Guía G-77",
         "Pendiente de sincronizar"},
        {{{"modalidad_envio", "mensajeria_directa"}, {"mensajero", "Pedro"}}, "Mensajero: Pedro", "Pendiente de sincronizar"},
        {{{"modalidad_envio", "mensajeria_directa"}}, "Mensajero: ", "Pendiente de sincronizar"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.extra.dump());
        const ProcesoLogisticaModel p = procesoLog(c.extra);
        EXPECT_EQ(rl::textoEnvio(p), u8Log(c.envio));
        EXPECT_EQ(rl::textoConsecutivo(p), u8Log(c.consecutivo));
    }
    // With no consecutive the detail title uses a longer pending text than the cell does.
    EXPECT_EQ(rl::tituloDetalle(procesoLog(Json::object())), "Proceso pendiente de sincronizar");
    EXPECT_EQ(rl::tituloDetalle(procesoLog({{"consecutivo", "LOG-3"}})), "LOG-3");
}

TEST(ReglasLogistica, LineasDelDetalleSoloConValor) {
    using Lineas = std::vector<std::pair<QString, QString>>;
    struct Caso {
        const char* nombre;
        Json extra;
        Lineas esperadas;
    };
    // lineasDetalle yields label and value pairs in a fixed order. It skips empty texts, nulls and
    // dates that do not parse, and the process type is present in every case because the base
    // supplies it. A date at midnight shows the day only, and others add hours and minutes. Keys
    // such as "mensajeria_directa" become "Mensajeria directa": the underscore turns into a space,
    // the first letter is capitalised and no accent is added.
    const Caso casos[] = {
        {"casi vacío: sin fechas legibles ni textos", {{"empresa_nombre", ""}, {"fecha_liberacion", "no es fecha"}},
         {{"Tipo de proceso", "Equipo intervenido"}}},
        {"calibración con todo",
         {{"tipo_proceso", "calibracion_acreditada"},
          {"empresa_nombre", "Lácteos"},
          {"equipo_descripcion", "Balanza"},
          {"serial", "SN-1"},
          {"informe_ref", "INF-1"},
          {"certificado_ref", "CERT-1"},
          {"fecha_liberacion", "2026-05-01T09:30:00"},
          {"persona_recibe", "Luis"},
          {"fecha_recepcion", "2026-05-02T10:15:00"},
          {"modalidad_envio", "transportadora"},
          {"transportadora", "Envia"},
          {"numero_guia", "G-1"},
          {"fecha_envio", "2026-05-03T08:05:00"},
          {"fecha_entrega", "2026-05-04T00:00:00"},
          {"observaciones", "[recibir] ok\n[enviar] frágil"}},
         {{"Tipo de proceso", "Calibración acreditada"},
          {"Empresa", "Lácteos"},
          {"Equipo", "Balanza"},
          {"Serial", "SN-1"},
          {"Informe relacionado", "INF-1"},
          {"Certificado relacionado", "CERT-1"},
          {"Liberado", "01/05/2026 09:30"},
          {"Recibido por", "Luis"},
          {"Fecha de recepción", "02/05/2026 10:15"},
          {"Modalidad de envío", "Transportadora"},
          {"Transportadora", "Envia"},
          {"Número de guía", "G-1"},
          {"Fecha de envío", "03/05/2026 08:05"},
          {"Fecha de entrega", "04/05/2026"},
          {"Observaciones", "[recibir] ok\n[enviar] frágil"}}},
        {"mensajería directa humanizada",
         {{"modalidad_envio", "mensajeria_directa"}, {"mensajero", "Pedro"}, {"numero_guia", nullptr}},
         {{"Tipo de proceso", "Equipo intervenido"}, {"Modalidad de envío", "Mensajeria directa"}, {"Mensajero", "Pedro"}}},
    };
    for (const Caso& c : casos) {
        // SCOPED_TRACE ties each failure to the case name, since all cases share one loop.
        SCOPED_TRACE(c.nombre);
        const Lineas r = rl::lineasDetalle(procesoLog(c.extra));
        EXPECT_EQ(r, c.esperadas);
    }
}

TEST(ReglasLogistica, BotonDePasoPorPermisoYEstado) {
    struct Caso {
        std::optional<UserRole> rol;
        const char* estado;
        const char* boton;  // nullptr: none
    };
    // A button appears only when the user may act and the state has a next step. Logistics and the
    // services supervisor may act, while management, a technician or no user may not. Finished and
    // unknown states give no button, and each step carries its own label.
    const Caso casos[] = {
        {UserRole::logistica, "pendiente_recepcion", "Aceptar recepción"},
        {UserRole::logistica, "recibido", "Registrar envío"},
        {UserRole::supervisorServicios, "enviado", "Finalizar entrega"},
        {UserRole::logistica, "finalizado", nullptr},
        {UserRole::logistica, "en_bodega", nullptr},
        {UserRole::gerencia, "pendiente_recepcion", nullptr},
        {UserRole::tecnico, "recibido", nullptr},
        {std::nullopt, "recibido", nullptr},
    };
    // Default-constructed permissions are the table puedeActuar consults for every role here.
    const AppPermissions permisos;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.estado) + " " + (c.rol ? nombreRol(*c.rol).toStdString() : "sin usuario"));
        const std::optional<UserModel> u = c.rol ? std::optional(usuarioLog(*c.rol)) : std::nullopt;
        const auto paso = rl::pasoPara(procesoLog({{"estado", c.estado}}), rl::puedeActuar(u, permisos));
        // ASSERT stops the case before paso is dereferenced when its presence does not match the
        // expectation.
        ASSERT_EQ(paso.has_value(), c.boton != nullptr);
        if (paso) {
            EXPECT_EQ(paso->texto, u8Log(c.boton));
        }
    }
    // A pill of a state outside the four keys shows the key as it is.
    EXPECT_EQ(ProcesoLogisticaModel::etiquetaEstado(QStringLiteral("en_bodega")), "en_bodega");
}

TEST(ReglasLogistica, ConteoFiltrosEInformeLab) {
    std::vector<ProcesoLogisticaModel> v;
    // There are eight processes: one pending, two received, one sent, three finished and one with
    // an unknown state, which no tile counts, so the counts add up to seven.
    for (const char* e : {"pendiente_recepcion", "recibido", "recibido", "enviado", "finalizado", "finalizado", "finalizado", "otro"}) {
        v.push_back(procesoLog({{"estado", e}}));
    }
    const rl::ConteoEstados c = rl::contar(v);
    EXPECT_EQ((std::array{c.pendientes, c.recibidos, c.enviados, c.finalizados}), (std::array{1, 2, 1, 3}));

    ASSERT_EQ(rl::filtros().size(), 5u);
    EXPECT_EQ(rl::filtros()[0], (std::pair<QString, QString>{"Todos", QString()}));
    EXPECT_EQ(rl::filtros()[2], (std::pair<QString, QString>{u8Log("Recibido por Logística"), "recibido"}));

    // The base origin of equipment in service enables the laboratory report, and an equipment
    // calibration origin disables it.
    EXPECT_TRUE(rl::informeLabHabilitado(procesoLog(Json::object())));
    EXPECT_FALSE(rl::informeLabHabilitado(procesoLog({{"origen_tipo", "calibracion_equipo"}})));
    // The file name adds the "Informe_LAB_" prefix, turns the slash into an underscore and appends
    // ".pdf", so "LAB/9.2" becomes "Informe_LAB_LAB_9.2.pdf".
    EXPECT_EQ(rl::nombreInformeLab(QStringLiteral("LAB/9.2")), "Informe_LAB_LAB_9.2.pdf");
}

TEST(ReglasLogistica, EquiposDelInformeLab) {
    // Builds equipment carrying only an id and an optional request id, the two fields
    // equiposDelInforme looks at.
    const auto item = [](const char* id, std::optional<QString> solicitud) {
        EquipoEnServicioModel e;
        e.id = QString::fromUtf8(id);
        e.solicitudId = std::move(solicitud);
        return e;
    };
    const std::vector<EquipoEnServicioModel> cargados{item("a", "s1"), item("b", "s2"), item("c", "s1"), item("d", QString())};
    // Reduces a result to its ids, with a missing id shown as empty text.
    const auto ids = [](const std::vector<EquipoEnServicioModel>& v) {
        QStringList r;
        for (const auto& e : v) r << e.id.value_or(QString());
        return r;
    };
    // Loaded items that share the item's request id are kept in load order: "a" and "c" share s1,
    // so "b" with s2 and "d" are left out.
    EXPECT_EQ(ids(rl::equiposDelInforme(cargados, item("c", "s1"))), QStringList({"a", "c"}));
    // The item no longer among the loaded ones of its request is added last.
    EXPECT_EQ(ids(rl::equiposDelInforme(cargados, item("z", "s1"))), QStringList({"a", "c", "z"}));
    // A blank request id: the item alone, never the walk-in items that share the blank.
    EXPECT_EQ(ids(rl::equiposDelInforme(cargados, item("d", QString()))), QStringList({"d"}));
    // A missing request id behaves like a blank one and yields only the item itself.
    EXPECT_EQ(ids(rl::equiposDelInforme(cargados, item("e", std::nullopt))), QStringList({"e"}));
}

TEST(ReglasLogistica, TextosDeFallo) {
    // Wraps any exception object in an exception_ptr, the form both failure-text functions take.
    const auto ptr = [](auto e) { return std::make_exception_ptr(e); };
    EXPECT_EQ(rl::textoFalloPaso(ptr(ErrorEstado(QStringLiteral("Indique el nombre del mensajero.")))),
              "Indique el nombre del mensajero.");
    // Only the first prefix goes.
    EXPECT_EQ(rl::textoFalloPaso(ptr(ErrorEstado(QStringLiteral("Bad state: x")))), "Bad state: x");
    // A general failure keeps its "Exception: " prefix, while a state error's message shows as
    // written.
    EXPECT_EQ(rl::textoFalloPaso(ptr(Fallo(QStringLiteral("sin disco")))), "Exception: sin disco");
    // The lab report failure puts a fixed lead-in before the failure's own text, prefix included.
    EXPECT_EQ(rl::textoFalloInformeLab(ptr(Fallo(QStringLiteral("No se encontró el equipo asociado al informe LAB.")))),
              u8Log("No fue posible abrir el informe LAB: Exception: No se encontró el equipo asociado al informe LAB."));
}
