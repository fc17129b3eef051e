// The certificate screens' rules: the register's visible rows (filter and search), their order
// with unreadable dates, the columns' texts, the actions by role, the origin of a listed
// certificate, the instruments offered for a new certificate and the traceability filters.

#include "screens/certificados/reglas_certificados.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvan;
namespace rcr = korvan::reglas_certificados;

namespace {

// Turns a UTF-8 literal into a QString, so accented test strings such as "Lácteos" or "Báscula"
// compare equal to the strings the rules produce.
QString u8Cert(const char* t) { return QString::fromUtf8(t); }

// Writes the id into the field map and builds the model through fromMap, so every test goes
// through the same parsing as stored data; an "id" already in the map is replaced.
CertificadoEmitidoModel certificadoRegla(const char* id, Json campos) {
    campos["id"] = id;
    return CertificadoEmitidoModel::fromMap(campos);
}

// Reduces rows to their ids in row order, so one QStringList comparison checks both which rows are
// present and how they are ordered.
QStringList idsReglasCert(const std::vector<rcr::FilaCertificado>& filas) {
    QStringList r;
    for (const rcr::FilaCertificado& f : filas) r << f.certificado.id();
    return r;
}

// Three certificates: one still without consecutive, two of another template.
std::vector<CertificadoEmitidoModel> registroDePrueba() {
    // Emission dates put "b" (2 March) before "a" (1 March) and "c" (1 February), so the
    // unfiltered register reads b, a, c; "a" and "c" share a company, and only "b" carries a
    // version.
    return {certificadoRegla("a", {{"plantilla", "phmetro"},
                                   {"numero_certificado", "pH250301-7"},
                                   {"serial", "SN-ABC"},
                                   {"empresa_nombre", "Lácteos del Valle"},
                                   {"equipo_descripcion", "Medidor de pH Hanna"},
                                   {"responsable_nombre", "Carlos Ruiz"},
                                   {"estado", "emitido"},
                                   {"fecha_emision", "2026-03-01T10:00:00.000"}}),
            certificadoRegla("b", {{"plantilla", "pesaje"},
                                   {"consecutivo", "K-0042"},
                                   {"numero_certificado", "P26- 57"},
                                   {"serial", "B-77"},
                                   {"empresa_nombre", "Aceites S.A."},
                                   {"equipo_descripcion", "Balanza"},
                                   {"responsable_nombre", "Ana Gómez"},
                                   {"estado", "editado"},
                                   {"version", 3},
                                   {"fecha_emision", "2026-03-02T10:00:00.000"}}),
            certificadoRegla("c", {{"plantilla", "pesaje"},
                                   {"consecutivo", "K-0043"},
                                   {"numero_certificado", "P26- 58"},
                                   {"serial", "B-78"},
                                   {"empresa_nombre", "Lácteos del Valle"},
                                   {"equipo_descripcion", "Báscula de piso"},
                                   {"responsable_nombre", "Ana Gómez"},
                                   {"estado", "emitido"},
                                   {"fecha_emision", "2026-02-01T10:00:00.000"}})};
}

// Each case gives a template key (empty means every template) and a free-text query, and expects
// the matching ids in register order; "lácteos" without the accent finds nothing because case is
// folded but accents are not.
TEST(ReglasCertificados, FilasVisiblesPorFiltroYBusqueda) {
    rcr::FilasCertificados filas;
    filas.actualizar(registroDePrueba());
    const struct {
        const char* plantilla;
        const char* busqueda;
        QStringList esperados;
    } casos[] = {
        {"", "", {"b", "a", "c"}},
        {"pesaje", "", {"b", "c"}},
        // Without consecutive: still found by number, serial, company or equipment.
        {"", "ph250301", {"a"}},
        {"", "  sn-abc ", {"a"}},
        {"", "LÁCTEOS", {"a", "c"}},
        {"", "hanna", {"a"}},
        {"", "k-004", {"b", "c"}},
        // Lower case without folding accents; the shown "Pendiente de sincronizar" is no data.
        {"", "lacteos", {}},
        {"", "pendiente", {}},
        // Only in "Responsable" or in "Tipo": no match.
        {"", "carlos", {}},
        {"", "ajuste", {}},
        // A query never spans two fields.
        {"", "sn-abc l", {}},
        {"pesaje", "lácteos", {"c"}},
        {"phmetro", "k-0042", {}},
        {"inexistente", "", {}},
    };
    for (const auto& caso : casos) {
        // Labels any failure with the template and query of its case, since the loop reports all
        // cases under one test.
        SCOPED_TRACE(std::string(caso.plantilla) + " / " + caso.busqueda);
        EXPECT_EQ(idsReglasCert(rcr::visibles(filas.filas(), u8Cert(caso.plantilla), u8Cert(caso.busqueda))), caso.esperados);
    }
}

TEST(ReglasCertificados, OrdenPorEmisionConFechasIlegibles) {
    // A null date leaves "fecha_emision" out of the map entirely, which is a different input from
    // the empty string given to "vacio".
    const auto conFecha = [](const char* id, Json fecha) {
        Json campos = {{"plantilla", "phmetro"}};
        if (!fecha.is_null()) campos["fecha_emision"] = std::move(fecha);
        return certificadoRegla(id, campos);
    };
    // Holder's order (most recently stored first).
    const std::vector<CertificadoEmitidoModel> lista = {
        conFecha("sin-fecha", nullptr),        conFecha("viejo", "1999-12-31T23:59:00.000"), conFecha("ilegible", "ayer"),
        conFecha("nuevo", "2026-04-01T08:00:00"), conFecha("2000", "2000-01-01T00:00:00.000"), conFecha("medio", "2010-06-15"),
        conFecha("vacio", ""),
    };
    // Worked order: "sin-fecha", "ilegible" and "vacio" all fall back to 2000-01-01, which ties
    // with the row "2000", so the four keep their holder positions 0, 2, 4, 6; "nuevo" without
    // milliseconds and the date-only "medio" still parse and rank first.
    rcr::FilasCertificados filas;
    // Unreadable dates count as 1 January 2000: after every later one, before 1999; equal
    // instants keep the holder's order.
    EXPECT_EQ(idsReglasCert(filas.actualizar(lista)), (QStringList{"nuevo", "medio", "sin-fecha", "ilegible", "2000", "vacio", "viejo"}));
    // The first rows alone, as a long register shows them first, in the same order.
    EXPECT_EQ(idsReglasCert(rcr::primerasFilas(lista, 4)), (QStringList{"nuevo", "medio", "sin-fecha", "ilegible"}));
    // Asking for more rows than the list holds gives every row, in the same order as the full
    // sort.
    EXPECT_EQ(idsReglasCert(rcr::primerasFilas(lista, 100)), idsReglasCert(filas.filas()));
}

// Reloading with a changed list rebuilds the rows whose certificate changed and keeps the others,
// as the row "serie" values show.
TEST(ReglasCertificados, UnaRecargaRehaceSoloLoQueCambio) {
    std::vector<CertificadoEmitidoModel> lista = registroDePrueba();
    rcr::FilasCertificados filas;
    filas.actualizar(lista);
    // Before the reload, row 1 is "a", which has no consecutive and so shows the pending-sync text
    // in that column.
    ASSERT_EQ(filas.filas()[1].consecutivo, rcr::kPendienteSincronizar);
    // The "serie" values are captured here so the test can tell, after the reload, which rows were
    // kept and which were built again.
    const std::uint64_t serieB = filas.filas()[0].serie;
    const std::uint64_t serieA = filas.filas()[1].serie;
    // The push pass brought "a" back with its consecutive; a new certificate came first.
    lista[0] = certificadoRegla("a", {{"plantilla", "phmetro"},
                                      {"consecutivo", "K-0050"},
                                      {"numero_certificado", "pH250301-7"},
                                      {"estado", "emitido"},
                                      {"fecha_emision", "2026-03-01T10:00:00.000"}});
    // "d" has an unknown template and a date-only value of 1 May, the newest date in the list, so
    // it sorts first.
    lista.insert(lista.begin(), certificadoRegla("d", {{"plantilla", "desconocida"}, {"fecha_emision", "2026-05-01"}}));
    const std::vector<rcr::FilaCertificado>& r = filas.actualizar(lista);
    EXPECT_EQ(idsReglasCert(r), (QStringList{"d", "b", "a", "c"}));
    EXPECT_EQ(r[2].consecutivo, "K-0050");
    // The search runs on the rebuilt row: "a" now matches its new consecutive "K-0050".
    EXPECT_TRUE(rcr::pasaFiltro(r[2], {}, QStringLiteral("k-0050")));
    // A template with no known name shows its raw key as the type.
    EXPECT_EQ(r[0].tipo, "desconocida");
    // After the insertion the list reads d, a, b, c, so lista[2] is "b"; its kept row equals a row
    // built fresh from the same model.
    EXPECT_EQ(r[1], rcr::FilaCertificado::de(lista[2]));
    // "b" kept its row; "a", read again, got a new one.
    EXPECT_EQ(r[1].serie, serieB);
    // "a" changed, so its row was built again and received a new "serie".
    EXPECT_NE(r[2].serie, serieA);
    // The same list again changes nothing.
    EXPECT_TRUE(filas.deLaLista(lista));
    // An unchanged list returns the stored rows themselves, at the same address, without
    // rebuilding them.
    EXPECT_EQ(&filas.actualizar(lista), &filas.filas());
    EXPECT_EQ(filas.filas()[1].serie, serieB);
}

// The cases cover these column rules: a missing or empty consecutive shows the pending text; an
// unreadable or missing date shows "—"; a date is shown as dd/MM/yyyy; the version is appended
// only when it is above 1, whether it is given as a number or as a digit string; "abc" adds
// nothing.
TEST(ReglasCertificados, TextosDeLasColumnas) {
    const struct {
        Json campos;
        const char* consecutivo;
        const char* tipo;
        const char* emision;
        const char* estado;
    } casos[] = {
        {{{"plantilla", "pesaje"}, {"consecutivo", "K-1"}, {"estado", "editado"}, {"version", 3}, {"fecha_emision", "2026-03-02T10:00:00"}},
         "K-1", "Ajuste y verificación de pesaje", "02/03/2026", "editado v3"},
        {{{"plantilla", "phmetro"}, {"estado", "emitido"}, {"version", 1}}, "Pendiente de sincronizar", "Medidor de pH", "—", "emitido"},
        {{{"plantilla", "x"}, {"consecutivo", ""}, {"estado", "emitido"}, {"version", "2"}, {"fecha_emision", "no es fecha"}},
         "Pendiente de sincronizar", "x", "—", "emitido v2"},
        {{{"plantilla", "termohigrometro"}, {"estado", "emitido"}, {"version", "abc"}, {"fecha_emision", "2025-12-31"}}, "Pendiente de sincronizar",
         nullptr, "31/12/2025", "emitido"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.campos.dump());
        // FilaCertificado::de builds a single row straight from a model, with no holder involved.
        const rcr::FilaCertificado f = rcr::FilaCertificado::de(certificadoRegla("id", caso.campos));
        EXPECT_EQ(f.consecutivo, u8Cert(caso.consecutivo));
        if (caso.tipo) EXPECT_EQ(f.tipo, u8Cert(caso.tipo));
        else EXPECT_NE(f.tipo, "termohigrometro") << "a known template shows its name";
        EXPECT_EQ(f.emision, u8Cert(caso.emision));
        EXPECT_EQ(f.estado, u8Cert(caso.estado));
    }
}

TEST(ReglasCertificados, AccionesPorRol) {
    // Builds a user with nothing set but an id and a role, so only the role decides the actions.
    const auto usuario = [](UserRole rol) {
        UserModel u;
        u.id = QStringLiteral("u-1");
        u.rol = rol;
        return std::optional<UserModel>(u);
    };
    // Default permissions with no server map, so each role gets its built-in right to emit.
    AppPermissions permisos;
    const QStringList ver = {"Consultar", "Descargar"};
    const QStringList editar = {"Consultar", "Descargar", "Editar"};
    const struct {
        UserRole rol;
        QStringList acciones;
    } casos[] = {
        {UserRole::gerencia, ver},         {UserRole::logistica, ver},         {UserRole::tecnico, editar},
        {UserRole::superAdministrador, editar}, {UserRole::ingenieraJunior, editar},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(nombreRol(caso.rol).toStdString());
        // accionesFila receives only the yes/no answer of puedeEmitir; "Editar" is appended to the
        // view actions only when that answer is yes.
        EXPECT_EQ(rcr::accionesFila(rcr::puedeEmitir(usuario(caso.rol), permisos)), caso.acciones);
    }
    // With no signed-in user, only the view actions are offered.
    EXPECT_EQ(rcr::accionesFila(rcr::puedeEmitir(std::nullopt, permisos)), ver) << "sin usuario";
    // A server map that grants "certificados.emitir" to gerencia overrides that role's default
    // denial.
    permisos.establecerPermisosServidor(UserRole::gerencia, {{QStringLiteral("certificados.emitir"), QStringLiteral("1")}});
    EXPECT_TRUE(rcr::puedeEmitir(usuario(UserRole::gerencia), permisos)) << "el mapa del servidor manda";
}

TEST(ReglasCertificados, OrigenDeUnCertificado) {
    // A numeric "empresa_id" of 15 comes back as the text "15", a null "informe_ref" becomes
    // nullopt, and the "datos" block does not fill "valores".
    const CertificadoOrigen completo = rcr::origenDe(certificadoRegla(
        "c", {{"origen_tipo", "servicio"}, {"origen_id", "srv-1_eq-2"}, {"servicio_id", "srv-1"}, {"informe_ref", nullptr},
              {"equipo_id", "eq-2"}, {"empresa_id", 15}, {"datos", {{"general", {{"serial", "X"}}}}}}));
    EXPECT_EQ(completo.origenTipo, "servicio");
    EXPECT_EQ(completo.origenId, "srv-1_eq-2");
    EXPECT_EQ(completo.servicioId, QStringLiteral("srv-1"));
    EXPECT_EQ(completo.informeRef, std::nullopt);
    EXPECT_EQ(completo.equipoId, QStringLiteral("eq-2"));
    EXPECT_EQ(completo.empresaId, QStringLiteral("15"));
    EXPECT_TRUE(completo.valores.vacio());

    // An empty map gives empty type and id strings and leaves every other member at its default.
    const CertificadoOrigen vacio = rcr::origenDe(certificadoRegla("v", Json::object()));
    EXPECT_EQ(vacio, (CertificadoOrigen{.origenTipo = QString(), .origenId = QString()}));
}

// Index 150 is the only "Termómetro", only even indices get a serial, and the model "B-i" lets
// "b-17" match indices 17 and 170 through 179.
EquipoModel equipoRegla(int i) {
    EquipoModel e;
    e.id = QStringLiteral("eq-%1").arg(i);
    e.nombre = i == 150 ? QStringLiteral("Termómetro") : QStringLiteral("Balanza");
    e.marca = QStringLiteral("Metrolab");
    e.modelo = QStringLiteral("B-%1").arg(i);
    if (i % 2 == 0) e.serial = QStringLiteral("SN-%1").arg(i);
    e.codigoInterno = QStringLiteral("CI-%1").arg(i);
    return e;
}

TEST(ReglasCertificados, EquiposParaUnNuevoCertificado) {
    std::vector<EquipoModel> catalogo;
    for (int i = 0; i < 200; ++i) catalogo.push_back(equipoRegla(i));
    const auto ids = [](const std::vector<EquipoModel>& r) {
        QStringList l;
        for (const EquipoModel& e : r) l << *e.id;
        return l;
    };
    // An empty query returns the first 60 equipment in catalogue order, not all 200.
    const std::vector<EquipoModel> todos = rcr::equiposParaNuevo(catalogo, {});
    ASSERT_EQ(todos.size(), 60u);
    EXPECT_EQ(*todos.front().id, "eq-0");
    EXPECT_EQ(*todos.back().id, "eq-59");
    const struct {
        const char* busqueda;
        QStringList esperados;
    } casos[] = {
        {" TERMÓMETRO ", {"eq-150"}},
        {"sn-198", {"eq-198"}},
        {"ci-199", {"eq-199"}},
        {"metrolab b-17", {"eq-17", "eq-170", "eq-171", "eq-172", "eq-173", "eq-174", "eq-175", "eq-176", "eq-177", "eq-178", "eq-179"}},
        {"termometro", {}},
    };
    // A query searches the whole catalogue rather than the first 60, as eq-150 and eq-198 show; it
    // is trimmed and case-folded, but "termometro" without its accent finds nothing.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.busqueda);
        EXPECT_EQ(ids(rcr::equiposParaNuevo(catalogo, u8Cert(caso.busqueda))), caso.esperados);
    }
    // The title joins name, brand and model with single spaces.
    EXPECT_EQ(rcr::tituloEquipo(catalogo[4]), "Balanza Metrolab B-4");
    EXPECT_EQ(rcr::subtituloEquipo(catalogo[4]), u8Cert("Serial SN-4 · CI-4"));
    // A missing serial shows as "—", and " · " separates it from the internal code.
    EXPECT_EQ(rcr::subtituloEquipo(catalogo[5]), u8Cert("Serial — · CI-5"));
    EquipoModel sinCodigo = catalogo[4];
    sinCodigo.codigoInterno.clear();
    // Without an internal code, both the separator and the code are dropped.
    EXPECT_EQ(rcr::subtituloEquipo(sinCodigo), u8Cert("Serial SN-4"));
}

TEST(ReglasCertificados, TrazabilidadBuscaYFiltraPorTecnico) {
    const std::vector<CertificadoEmitidoModel> lista = registroDePrueba();
    // The query is normalised once with normalizarConsulta, and every certificate is then checked
    // against it in list order.
    const auto ids = [&](const char* consulta, const QString& tecnico) {
        QStringList r;
        for (const CertificadoEmitidoModel& c : lista) {
            // Unlike the register search, traceability matches the responsible person ("carlos")
            // but not the serial ("sn-abc"); a technician name restricts the results to that
            // person's certificates.
            if (rcr::coincideTrazabilidad(c, rcr::normalizarConsulta(u8Cert(consulta)), tecnico)) r << c.id();
        }
        return r;
    };
    const struct {
        const char* consulta;
        QString tecnico;
        QStringList esperados;
    } casos[] = {
        {"", rcr::kTodosLosTecnicos, {"a", "b", "c"}},
        {"carlos", rcr::kTodosLosTecnicos, {"a"}},
        {"k-0043", rcr::kTodosLosTecnicos, {"c"}},
        {"báscula", rcr::kTodosLosTecnicos, {"c"}},
        {"lácteos", u8Cert("Ana Gómez"), {"c"}},
        {"sn-abc", rcr::kTodosLosTecnicos, {}},
        {"", u8Cert("Nadie"), {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.consulta);
        EXPECT_EQ(ids(caso.consulta, caso.tecnico), caso.esperados);
    }
    // Each responsible person appears once even when they own several certificates ("Ana Gómez"
    // owns two), and the names are sorted.
    EXPECT_EQ(rcr::tecnicosDe(lista), (QStringList{u8Cert("Ana Gómez"), "Carlos Ruiz"}));
}

}  // namespace
