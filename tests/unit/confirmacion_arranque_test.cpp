/*
 * Tests the Windows startup confirmation, which writes the update token named by
 * KORVAN_UPDATE_TOKEN to the file named by KORVAN_UPDATE_CONFIRM_FILE. The fixture captures
 * diagnostic lines in "lineas" and, after each test, clears both variables and restores the
 * diagnostic output. The cases cover missing variables, writing once per object, an existing file
 * with the same or another token, and a failed write that is logged and thrown again.
 */
#include "carpeta_temporal.h"
#include "run_sync.h"
#include "services/confirmacion_arranque_windows.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Open errors are ignored, so an unreadable file reads as an empty array.
QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void escribir(const QString& ruta, const QByteArray& datos) {
    QFile f(ruta);
    f.open(QIODevice::WriteOnly);
    f.write(datos);
}

class ConfirmacionArranqueTest : public ::testing::Test {
protected:
    CarpetaTemporal carpeta;
    // Initialised from "carpeta", which is declared earlier and so is constructed first.
    QString archivo = carpeta.archivo("confirmado.txt");
    QStringList lineas;

    ConfirmacionArranqueWindows confirmacion;

    void SetUp() override { diagnostico::establecerSalida([this](const QString& l) { lineas << l; }); }
    void TearDown() override {
        qunsetenv("KORVAN_UPDATE_CONFIRM_FILE");
        qunsetenv("KORVAN_UPDATE_TOKEN");
        diagnostico::restablecer();
    }
    void entorno(const QString& ruta, const QByteArray& token) {
        qputenv("KORVAN_UPDATE_CONFIRM_FILE", ruta.toUtf8());
        qputenv("KORVAN_UPDATE_TOKEN", token);
    }
    QStringList archivosEnCarpeta() const { return QDir(carpeta.ruta()).entryList(QDir::Files); }
};

// A missing or empty token writes nothing, and the same object checks again on a later call,
// writing once both values are set.
TEST_F(ConfirmacionArranqueTest, SinVariablesNoHaceNadaYVuelveAMirarDespues) {
    runSync(confirmacion.confirmarArranque());
    entorno(archivo, "");
    runSync(confirmacion.confirmarArranque());
    EXPECT_TRUE(archivosEnCarpeta().isEmpty());

    entorno(archivo, "a1b2c3");
    runSync(confirmacion.confirmarArranque());
    EXPECT_EQ(leer(archivo), "a1b2c3");
}

// After one success, the same object neither rewrites the removed file nor logs again.
TEST_F(ConfirmacionArranqueTest, EscribeElTokenUnaSolaVezPorArranque) {
    entorno(archivo, "a1b2c3");
    runSync(confirmacion.confirmarArranque());
    EXPECT_EQ(leer(archivo), "a1b2c3");
    EXPECT_EQ(archivosEnCarpeta(), QStringList{"confirmado.txt"});
    EXPECT_EQ(lineas, QStringList{"ACTUALIZACIÓN: arranque confirmado correctamente."});

    QFile::remove(archivo);
    runSync(confirmacion.confirmarArranque());
    EXPECT_FALSE(QFile::exists(archivo));
    EXPECT_EQ(lineas.size(), 1);
}

// A file holding the same token with a trailing newline counts as already confirmed: nothing is
// logged and the file is left as it was.
TEST_F(ConfirmacionArranqueTest, UnArchivoExistenteCuentaSoloConElMismoToken) {
    escribir(archivo, "a1b2c3\n");
    entorno(archivo, "a1b2c3");
    runSync(confirmacion.confirmarArranque());
    EXPECT_TRUE(lineas.isEmpty());
    EXPECT_EQ(leer(archivo), "a1b2c3\n");

    // Another start (a new confirmation object) finds a confirmation of another token.
    ConfirmacionArranqueWindows otroArranque;
    // A different token raises ErrorEstado and leaves the file unchanged.
    escribir(archivo, "ajeno");
    try {
        runSync(otroArranque.confirmarArranque());
        ADD_FAILURE();
    } catch (const ErrorEstado& e) {
        EXPECT_EQ(e.mensaje(), "Existe una confirmación de arranque con un token diferente.");
    }
    EXPECT_EQ(leer(archivo), "ajeno");
}

TEST_F(ConfirmacionArranqueTest, UnFalloDeEscrituraSeRegistraYSeRelanza) {
    // The parent folder does not exist, so the write fails; one line is logged and Fallo is
    // thrown.
    entorno(carpeta.archivo("no-existe/confirmado.txt"), "a1b2c3");
    EXPECT_THROW(runSync(confirmacion.confirmarArranque()), Fallo);
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_TRUE(lineas.at(0).startsWith("ACTUALIZACIÓN: no se pudo confirmar el arranque: Exception: ")) << lineas.at(0).toStdString();
    EXPECT_TRUE(archivosEnCarpeta().isEmpty());
}

}  // namespace
