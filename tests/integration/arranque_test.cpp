// The entry point: objects created before any screen, the stored token, the queue's active
// user cleared at start, and the frame placed in the host's window.

#include "carpeta_temporal.h"
#include "database/app_database.h"
#include "korvan_app.h"
#include "main.h"
#include "plataforma_falsa.h"
#include "run_sync.h"
#include "services/api/sesion_actual.h"
#include "services/auth/session_store.h"
#include "cola/contexto_sincronizacion.h"
#include "utils/diagnostico.h"

#include <QFile>
#include <QMainWindow>

#include <gtest/gtest.h>

using namespace korvan;

namespace {

// Sends diagnostic output into lineas for each test and restores the default output afterwards.
class Arranque : public ::testing::Test {
public:
    void SetUp() override {
        diagnostico::establecerSalida([this](const QString& l) { lineas.append(l); });
    }
    void TearDown() override { diagnostico::restablecer(); }

    // Stores a session through SecureSessionStore over the fake platform's key store, with an
    // expiry later than its last validation.
    void guardarSesion(const QString& token) {
        SecureSessionStore sesiones(plataforma.almacen);
        StoredSession s;
        s.token = token;
        s.expiraEn = FechaHora::utc(2030, 1, 1);
        s.ultimaValidacion = FechaHora::utc(2026, 1, 1);
        s.usuario = Json{{"id", "u1"}};
        pruebas::runSync(sesiones.guardar(s));
    }

    // Runs the entry point with a host holding the window, one argument, the data folder and the
    // fake platform's services, and returns the root it built.
    KorvanApp* arrancar(const QString& carpeta) {
        Anfitrion anfitrion{&ventana, {QStringLiteral("--ignorado")}, carpeta, plataforma.servicios, {}};
        return pruebas::runSync(korvan::main(anfitrion));
    }

    pruebas::PlataformaFalsa plataforma;
    pruebas::CarpetaTemporal carpeta;
    QMainWindow ventana;
    QStringList lineas;
};

}  // namespace

TEST_F(Arranque, CargaElTokenGuardadoYColocaElMarco) {
    guardarSesion(QStringLiteral("token-de-sesion-123"));
    KorvanApp* raiz = arrancar(carpeta.ruta());
    ASSERT_NE(raiz, nullptr);
    EXPECT_EQ(raiz->sesionActual().tokenSesionActual(), QStringLiteral("token-de-sesion-123"));
    // The entry point placed the frame as the window's central widget.
    EXPECT_EQ(ventana.centralWidget(), raiz->marco());
    // The root owns the synchronisation context and the session that the queue, the holders and
    // the push engine reach through the database; the entry point installed both handlers.
    EXPECT_EQ(&ContextoSincronizacion::de(raiz->database()), &raiz->contextoSincronizacion());
    EXPECT_EQ(&SesionActual::de(raiz->database()), &raiz->sesionActual());
    // The handler for an invalidated session is set.
    EXPECT_TRUE(raiz->sesionActual().alInvalidarSesion());
    EXPECT_TRUE(raiz->descargaPeriodica());

    // The first statement opened (created) the file and cleared the active user.
    EXPECT_TRUE(QFile::exists(carpeta.archivo(QString::fromLatin1(AppDatabase::nombreArchivo))));
    // The context table is expected to hold the active-user row with a null value after start.
    const auto filas = raiz->database().consultar(
        QStringLiteral("SELECT valor FROM korvan_contexto WHERE clave = 'usuario_activo'"));
    ASSERT_EQ(filas.size(), 1u);
    // valor gives a null pointer when the column is missing, so it is checked before being read.
    ASSERT_NE(filas[0].valor(u"valor"), nullptr);
    EXPECT_TRUE(esNulo(*filas[0].valor(u"valor")));
}

// Three ways to have no usable session: nothing stored, a store whose reads fail, and a count
// naming one chunk whose token is blank. Start must go on with no token and write nothing to the
// log.
TEST_F(Arranque, SinSesionUtilizableNoHayTokenNiMensaje) {
    struct Caso {
        const char* nombre;
        std::function<void(Arranque&)> preparar;
    };
    const Caso casos[] = {
        {"sin sesión", [](Arranque&) {}},
        {"almacén ilegible",
         [](Arranque& p) {
             p.guardarSesion(QStringLiteral("token-de-sesion-123"));
             p.plataforma.almacen->fallarLectura = true;
         }},
        {"sesión dañada",
         [](Arranque& p) {
             p.plataforma.almacen->valores.insert(QStringLiteral("korvan.sesion.n"), QStringLiteral("1"));
             p.plataforma.almacen->valores.insert(QStringLiteral("korvan.sesion.0"), QStringLiteral("{\"token\":\"\"}"));
         }},
    };
    // Each row first resets the shared store and its read fault, then clears the log after
    // preparar, so lines from saving do not count.
    for (const auto& caso : casos) {
        plataforma.almacen->valores.clear();
        plataforma.almacen->fallarLectura = false;
        caso.preparar(*this);
        lineas.clear();
        // Every row starts a new root over the same folder.
        KorvanApp* raiz = arrancar(carpeta.ruta());
        ASSERT_NE(raiz, nullptr) << caso.nombre;
        EXPECT_TRUE(raiz->sesionActual().tokenSesionActual().isEmpty()) << caso.nombre;
        EXPECT_TRUE(lineas.isEmpty()) << caso.nombre;
    }
}

// A database that cannot be opened is only logged, and start still places the frame.
TEST_F(Arranque, UnaBaseQueNoAbreSoloSeRegistraYElArranqueSigue) {
    // A plain file where the folder should be: the database cannot be created.
    const QString noCarpeta = carpeta.archivo(QStringLiteral("no_es_carpeta"));
    // Creates an empty file at the path then used as the data folder.
    QFile archivo(noCarpeta);
    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
    archivo.close();

    KorvanApp* raiz = arrancar(noCarpeta);
    ASSERT_NE(raiz, nullptr);
    EXPECT_EQ(ventana.centralWidget(), raiz->marco());
    // Exactly one line: the failed clearing of the active user, and nothing else.
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_TRUE(lineas[0].startsWith(QStringLiteral("COLA: no se pudo limpiar el usuario activo al iniciar: ")));
}
