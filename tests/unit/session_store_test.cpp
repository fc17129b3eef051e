#include "plataforma_falsa.h"
#include "run_sync.h"
#include "services/auth/session_store.h"

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

const QString kCuenta = QStringLiteral("korvan.sesion.n");

StoredSession sesionDePrueba(const QString& relleno = QStringLiteral("x")) {
    return StoredSession{QStringLiteral("tok-123456"), FechaHora::utc(2030, 1, 2, 3, 4, 5),
                         FechaHora::utc(2024, 6, 1, 12, 0, 0, 250), Json{{"id", "u-1"}, {"rol", "tecnico"}, {"pad", json::utf8(relleno)}},
                         MapaPermisos{{"agenda.ver", "all"}}};
}

// A session whose JSON text has exactly `largo` characters.
StoredSession sesionDeLargo(qsizetype largo) {
    const qsizetype base = json::texto(sesionDePrueba(QString()).toJson()).size();
    return sesionDePrueba(QString(largo - base, u'p'));
}

class SessionStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<AlmacenSeguroMemoria> almacen = std::make_shared<AlmacenSeguroMemoria>();
    SecureSessionStore store{almacen};
};

TEST_F(SessionStoreTest, GuardaEnFragmentosDe1200YLeeLaMismaSesion) {
    for (const qsizetype largo : {qsizetype(5000), qsizetype(1201), qsizetype(1200)}) {
        SCOPED_TRACE(largo);
        const StoredSession s = sesionDeLargo(largo);
        runSync(store.guardar(s));
        const int fragmentos = static_cast<int>((largo + 1199) / 1200);
        EXPECT_EQ(almacen->valores.value(kCuenta), QString::number(fragmentos));
        EXPECT_EQ(almacen->valores.value("korvan.sesion." + QString::number(fragmentos - 1)).size(),
                  largo - (fragmentos - 1) * 1200);
        const auto leida = runSync(store.leer());
        ASSERT_TRUE(leida);
        EXPECT_EQ(json::texto(leida->toJson()), json::texto(s.toJson()));
    }
    // A shorter session leaves no chunk of the longer one behind.
    EXPECT_FALSE(almacen->valores.contains("korvan.sesion.1"));
}

TEST_F(SessionStoreTest, ElJsonTieneLasCincoClavesEnOrdenYFechasUtc) {
    EXPECT_EQ(json::texto(sesionDePrueba().toJson()),
              R"({"token":"tok-123456","expira_en":"2030-01-02T03:04:05.000Z","ultima_validacion":"2024-06-01T12:00:00.250Z",)"
              R"("usuario":{"id":"u-1","rol":"tecnico","pad":"x"},"permisos":{"agenda.ver":"all"}})");
}

TEST_F(SessionStoreTest, LoQueNoEsUnaSesionCompletaSeLeeComoNinguna) {
    runSync(store.guardar(sesionDeLargo(3000)));
    const auto original = almacen->valores;
    for (const char* cuenta : {"0", "65", "-1", "tres", ""}) {
        SCOPED_TRACE(cuenta);
        almacen->valores = original;
        almacen->valores[kCuenta] = cuenta;
        EXPECT_FALSE(runSync(store.leer()));
    }
    almacen->valores = original;
    almacen->valores.remove("korvan.sesion.1");
    EXPECT_FALSE(runSync(store.leer()));

    almacen->valores = original;
    almacen->fallarLectura = true;
    EXPECT_FALSE(runSync(store.leer()));
}

TEST_F(SessionStoreTest, FromJsonExigeTokenFechasUsuarioYPermisos) {
    const Json bueno = sesionDePrueba().toJson();
    EXPECT_TRUE(StoredSession::fromJson(bueno));
    const auto sin = [&](const char* clave) {
        Json j = bueno;
        j.erase(clave);
        return j;
    };
    EXPECT_FALSE(StoredSession::fromJson(sin("ultima_validacion")));
    EXPECT_FALSE(StoredSession::fromJson(sin("usuario")));
    EXPECT_FALSE(StoredSession::fromJson(sin("permisos")));
    Json vacio = bueno;
    vacio["token"] = "";
    EXPECT_FALSE(StoredSession::fromJson(vacio));
    Json fecha = bueno;
    fecha["expira_en"] = "mañana";
    EXPECT_FALSE(StoredSession::fromJson(fecha));
    EXPECT_FALSE(StoredSession::fromJson(Json::array()));

    // Zoned texts become UTC; permission values become text.
    Json otra = bueno;
    otra["expira_en"] = "2030-01-01T22:00:00-05:00";
    otra["permisos"] = Json{{"n", 3}, {"b", true}, {"l", Json::array({1})}};
    const auto s = StoredSession::fromJson(otra);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->expiraEn, FechaHora::utc(2030, 1, 2, 3));
    EXPECT_EQ(s->permisos, (MapaPermisos{{"n", "3"}, {"b", "true"}, {"l", "[1]"}}));
}

TEST_F(SessionStoreTest, BorrarUsaLaCuentaGuardadaHasta64) {
    for (int i = 0; i < 70; ++i) almacen->valores.insert("korvan.sesion." + QString::number(i), "f");
    almacen->valores[kCuenta] = "65";
    runSync(store.borrar());
    EXPECT_FALSE(almacen->valores.contains(kCuenta));
    EXPECT_FALSE(almacen->valores.contains("korvan.sesion.63"));
    EXPECT_TRUE(almacen->valores.contains("korvan.sesion.64"));

    almacen->valores[kCuenta] = "nada";
    runSync(store.borrar());
    EXPECT_FALSE(almacen->valores.contains(kCuenta));
    EXPECT_TRUE(almacen->valores.contains("korvan.sesion.64"));

    // A store that refuses to delete what is there.
    almacen->valores[kCuenta] = "1";
    almacen->fallarEscritura = true;
    EXPECT_THROW(runSync(store.borrar()), plataforma::ErrorAlmacenSeguro);
}

// A delete cut off by the end of the process leaves the count with some chunks gone; a store that
// answers a missing key with an error must not stop the next delete or write.
TEST_F(SessionStoreTest, LoQueYaNoEstaCuentaComoBorrado) {
    almacen->borrarFaltanteFalla = true;
    runSync(store.guardar(sesionDeLargo(3000)));
    almacen->valores.remove("korvan.sesion.0");
    almacen->valores.remove("korvan.sesion.2");
    runSync(store.guardar(sesionDePrueba()));
    EXPECT_EQ(runSync(store.leer())->token, "tok-123456");
    EXPECT_EQ(almacen->valores.keys(), (QStringList{"korvan.sesion.0", kCuenta}));

    almacen->valores.remove("korvan.sesion.0");
    runSync(store.borrar());
    EXPECT_TRUE(almacen->valores.isEmpty());
    runSync(store.borrar());  // nothing stored at all

    // A key that is there and cannot be deleted is still a failure.
    runSync(store.guardar(sesionDePrueba()));
    almacen->fallarEscritura = true;
    EXPECT_THROW(runSync(store.borrar()), plataforma::ErrorAlmacenSeguro);
}

TEST_F(SessionStoreTest, UnaSesionDeMasDe64FragmentosSeRechazaSinTocarLaGuardada) {
    runSync(store.guardar(sesionDePrueba()));
    const auto antes = almacen->valores;
    const int escrituras = almacen->escrituras;
    EXPECT_THROW(runSync(store.guardar(sesionDeLargo(64 * 1200 + 1))), plataforma::ErrorAlmacenSeguro);
    EXPECT_EQ(almacen->valores, antes);
    EXPECT_EQ(almacen->escrituras, escrituras);
    runSync(store.guardar(sesionDeLargo(64 * 1200)));
    EXPECT_EQ(almacen->valores.value(kCuenta), "64");
}

TEST_F(SessionStoreTest, LosFragmentosNoPartenParesSustitutos) {
    // The emoji's two UTF-16 halves would fall on both sides of the 1200th character.
    const StoredSession base = sesionDePrueba(QString());
    const QString prefijo = json::texto(base.toJson());
    const qsizetype antesDelRelleno = prefijo.indexOf(QStringLiteral("\"pad\":\"")) + 7;
    const QString relleno = QString(1199 - antesDelRelleno, u'a') + QString::fromUtf8("😀") + QStringLiteral("fin");
    const StoredSession s = sesionDePrueba(relleno);
    runSync(store.guardar(s));
    for (const QString& clave : almacen->valores.keys()) {
        if (clave == kCuenta) continue;
        const QString fragmento = almacen->valores.value(clave);
        EXPECT_FALSE(fragmento.back().isHighSurrogate()) << clave.toStdString();
        EXPECT_FALSE(fragmento.front().isLowSurrogate()) << clave.toStdString();
    }
    EXPECT_EQ(almacen->valores.value("korvan.sesion.0").size(), 1199);
    EXPECT_EQ(runSync(store.leer())->usuario["pad"], json::utf8(relleno));
}

TEST_F(SessionStoreTest, UnaEscrituraInterrumpidaNoDejaUnaMezclaDeSesiones) {
    runSync(store.guardar(sesionDeLargo(3000)));
    // Deleting takes 4 writes (3 chunks + count); the 2nd chunk of the new session fails.
    almacen->fallarEscrituraNumero = 4 + 2;
    EXPECT_THROW(runSync(store.guardar(sesionDeLargo(2500))), plataforma::ErrorAlmacenSeguro);
    EXPECT_FALSE(runSync(store.leer()));
}

}  // namespace
