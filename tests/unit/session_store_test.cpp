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

// A session whose JSON text has exactly `largo` characters, padded with `relleno`.
StoredSession sesionDeLargo(qsizetype largo, char16_t relleno = u'p') {
    const qsizetype base = json::texto(sesionDePrueba(QString()).toJson()).size();
    return sesionDePrueba(QString(largo - base, relleno));
}

QString textoDe(const std::optional<StoredSession>& s) { return s ? json::texto(s->toJson()) : QStringLiteral("ninguna"); }

// The keys a session of `fragmentos` chunks leaves when its write is done: the main ones alone.
QStringList clavesDeUnaSesion(int fragmentos) {
    QStringList claves;
    for (int i = 0; i < fragmentos; ++i) claves << QStringLiteral("korvan.sesion.") + QString::number(i);
    claves << kCuenta;
    claves.sort();
    return claves;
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

// The process ends after the first k writes or deletes of a write, for every k: the next start
// reads the session stored before or the whole new one, never none and never a mixture of the two
// (the same number of chunks, written over in place, would make one). A later write leaves the
// usual keys alone.
TEST_F(SessionStoreTest, UnaEscrituraCortadaDejaLaSesionAnteriorOLaNueva) {
    struct Caso {
        const char* nombre;
        qsizetype antes;
        qsizetype despues;
    };
    for (const Caso& caso : {Caso{"crece", 1500, 3500}, Caso{"mengua", 3500, 1500}, Caso{"mismos fragmentos", 2500, 2500}}) {
        SCOPED_TRACE(caso.nombre);
        const StoredSession anterior = sesionDeLargo(caso.antes, u'a');
        const StoredSession nueva = sesionDeLargo(caso.despues, u'n');
        bool leidaAnterior = false;
        bool leidaNueva = false;
        bool cortada = true;
        for (int k = 0; cortada && k < 100; ++k) {
            SCOPED_TRACE(k);
            almacen->valores.clear();
            almacen->escriturasHastaElCorte.reset();
            runSync(store.guardar(anterior));
            almacen->escriturasHastaElCorte = k;
            try {
                runSync(store.guardar(nueva));
                cortada = false;
            } catch (const plataforma::ErrorAlmacenSeguro&) {
            }
            almacen->escriturasHastaElCorte.reset();

            SecureSessionStore otroArranque(almacen);
            const QString leida = textoDe(runSync(otroArranque.leer()));
            leidaAnterior |= leida == textoDe(anterior);
            leidaNueva |= leida == textoDe(nueva);
            ASSERT_TRUE(leida == textoDe(anterior) || leida == textoDe(nueva)) << leida.left(80).toStdString();
            if (!cortada) {
                EXPECT_EQ(leida, textoDe(nueva));
            }

            const StoredSession otra = sesionDeLargo(1300, u'o');
            runSync(otroArranque.guardar(otra));
            EXPECT_EQ(textoDe(runSync(otroArranque.leer())), textoDe(otra));
            EXPECT_EQ(almacen->valores.keys(), clavesDeUnaSesion(2));
        }
        EXPECT_FALSE(cortada) << "la escritura terminó con algún corte";
        EXPECT_TRUE(leidaAnterior && leidaNueva);
    }
}

// Calls made while others are under way wait for them: each reads what the calls before it left,
// and the key store never sees two of them at once.
TEST_F(SessionStoreTest, LasOperacionesVanUnaTrasOtraEnElOrdenDeLlamada) {
    almacen->diferir = true;
    const StoredSession primera = sesionDeLargo(2500, u'p');
    const StoredSession segunda = sesionDeLargo(1300, u's');
    auto guardado = store.guardar(primera);
    auto lecturaTrasGuardar = store.leer();
    auto borrado = store.borrar();
    auto lecturaTrasBorrar = store.leer();
    auto otroGuardado = store.guardar(segunda);
    auto lecturaFinal = store.leer();

    runSync(std::move(guardado));
    EXPECT_EQ(textoDe(runSync(std::move(lecturaTrasGuardar))), textoDe(primera));
    runSync(std::move(borrado));
    EXPECT_EQ(textoDe(runSync(std::move(lecturaTrasBorrar))), QStringLiteral("ninguna"));
    runSync(std::move(otroGuardado));
    EXPECT_EQ(textoDe(runSync(std::move(lecturaFinal))), textoDe(segunda));
    EXPECT_EQ(almacen->maximoSimultaneas, 1);
    EXPECT_EQ(almacen->valores.keys(), clavesDeUnaSesion(2));
}

}  // namespace
