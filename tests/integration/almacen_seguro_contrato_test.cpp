// One contract for every secure key store: the in-memory one of the tests and the system key
// store through qtkeychain. Where the system store is required (KORVAN_REQUIERE_LLAVERO=1, as in
// CI) an unavailable store fails the test instead of skipping it.

#include "plataforma/almacen_seguro_keychain.h"
#include "plataforma_falsa.h"
#include "run_sync.h"
#include "services/auth/session_store.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Each value is one implementation that the whole contract runs against, so every TEST_P below
// runs once per value.
enum class Implementacion { Memoria, Llavero };

// gtest calls this PrintTo to show the parameter in failure messages, so a failure reads "memoria"
// or "llavero" and not a raw enum value.
void PrintTo(Implementacion i, std::ostream* salida) { *salida << (i == Implementacion::Memoria ? "memoria" : "llavero"); }

// Builds the suffix of each generated test name, so a run lists names such as
// EscribeLeeReemplazaYBorra/Memoria and EscribeLeeReemplazaYBorra/Llavero.
std::string nombre(const ::testing::TestParamInfo<Implementacion>& info) {
    return info.param == Implementacion::Memoria ? "Memoria" : "Llavero";
}

// Every key the tests may leave behind, including the counter and the fragments under
// korvan.sesion and korvan.sesion.copia. TearDown deletes each one so the system store keeps
// nothing after a run.
const QStringList kClaves = {"korvan.prueba.a",       "korvan.prueba.b",       "korvan.sesion.n",
                             "korvan.sesion.0",       "korvan.sesion.1",       "korvan.sesion.2",
                             "korvan.sesion.3",       "korvan.sesion.copia.n", "korvan.sesion.copia.0",
                             "korvan.sesion.copia.1", "korvan.sesion.copia.2", "korvan.sesion.copia.3"};

class AlmacenSeguroContrato : public ::testing::TestWithParam<Implementacion> {
protected:
    std::shared_ptr<plataforma::AlmacenSeguro> almacen;

    void SetUp() override {
        if (GetParam() == Implementacion::Memoria) {
            almacen = std::make_shared<AlmacenSeguroMemoria>();
            return;
        }
        // A service name of its own, so that the test never touches a real installation's keys.
        almacen = std::make_shared<anfitrion::AlmacenSeguroKeychain>(
            QStringLiteral("korvan-pruebas-%1").arg(QCoreApplication::applicationPid()));
        try {
            // The probe write doubles as the availability check for the system store. It writes
            // korvan.prueba.a, which the first test deletes before it relies on it being absent.
            runSync(almacen->escribir(QStringLiteral("korvan.prueba.a"), QStringLiteral("sonda")));
        } catch (const plataforma::ErrorAlmacenSeguro& e) {
            // With the variable set to "1", FAIL() ends SetUp with a fatal failure. Otherwise the
            // test is skipped.
            if (qEnvironmentVariable("KORVAN_REQUIERE_LLAVERO") == u"1") {
                FAIL() << "El almacén seguro del sistema no está disponible: " << e.what();
            }
            GTEST_SKIP() << "Sin almacén seguro del sistema: " << e.what();
        }
    }

    void TearDown() override {
        // A skipped test never reached a working store, so there is nothing to clean.
        if (!almacen || IsSkipped()) return;
        for (const QString& clave : kClaves) {
            // A failed delete is swallowed, so one bad key neither stops the cleanup of the rest
            // nor fails the test.
            try {
                runSync(almacen->borrar(clave));
            } catch (const plataforma::ErrorAlmacenSeguro&) {
            }
        }
    }

    std::optional<QString> leer(const QString& clave) { return runSync(almacen->leer(clave)); }
};

TEST_P(AlmacenSeguroContrato, EscribeLeeReemplazaYBorra) {
    const QString a = QStringLiteral("korvan.prueba.a");
    const QString b = QStringLiteral("korvan.prueba.b");
    runSync(almacen->borrar(a));
    EXPECT_FALSE(leer(a));
    // Deleting the same missing key a second time must not raise.
    runSync(almacen->borrar(a));  // deleting a missing key succeeds

    // Quotes, non-ASCII letters, an emoji, a backslash, separator characters and a newline must
    // all come back unchanged.
    const QString especial = QStringLiteral("contraseña \"ñandú\" 😀 \\ ; = \n fin");
    runSync(almacen->escribir(a, especial));
    // A 1200-character value is stored beside the first one; the later checks show that replacing
    // or deleting a never touches b.
    runSync(almacen->escribir(b, QString(1200, u'z')));
    EXPECT_EQ(leer(a), especial);
    EXPECT_EQ(leer(b), QString(1200, u'z'));

    runSync(almacen->escribir(a, QStringLiteral("segundo")));
    EXPECT_EQ(leer(a), QStringLiteral("segundo"));

    runSync(almacen->borrar(a));
    EXPECT_FALSE(leer(a));
    EXPECT_EQ(leer(b), QString(1200, u'z'));
}

TEST_P(AlmacenSeguroContrato, GuardaYRecuperaUnaSesionEnFragmentos) {
    SecureSessionStore sesiones(almacen);
    // The 2600-character note makes the session too large for one entry, so SecureSessionStore
    // splits it into fragments.
    const StoredSession s{QStringLiteral("tok-contrato-123456"), FechaHora::utc(2030, 1, 1), FechaHora::utc(2024, 1, 1),
                          Json{{"id", "u-1"}, {"rol", "tecnico"}, {"nota", std::string(2600, 'n')}},
                          MapaPermisos{{"agenda.ver", "all"}}};
    runSync(sesiones.guardar(s));
    // The counter key records how many fragments were written, here 3.
    EXPECT_EQ(leer(QStringLiteral("korvan.sesion.n")), QStringLiteral("3"));
    const auto leida = runSync(sesiones.leer());
    ASSERT_TRUE(leida);
    EXPECT_EQ(json::texto(leida->toJson()), json::texto(s.toJson()));

    runSync(sesiones.borrar());
    EXPECT_FALSE(runSync(sesiones.leer()));
    // After borrar, the first fragment key is gone as well, not only the session as seen through
    // sesiones.leer().
    EXPECT_FALSE(leer(QStringLiteral("korvan.sesion.0")));
}

INSTANTIATE_TEST_SUITE_P(Implementaciones, AlmacenSeguroContrato,
                         ::testing::Values(Implementacion::Memoria, Implementacion::Llavero), nombre);

}  // namespace
