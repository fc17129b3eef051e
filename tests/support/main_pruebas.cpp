// Test programs' main: a QApplication on the offscreen platform with the es_CO locale.
// TZ=America/Bogota and the locale variables come from the test command.
// A run whose every case was skipped (none passed or failed) ends with kCodigoOmitida, which CTest
// reports as "Not Run" instead of "Passed".

#include "utils/diagnostico.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
    // The program's lines reach the printer through the toolkit's logging, as in the application.
    korvan::diagnostico::instalar();
    ::testing::InitGoogleTest(&argc, argv);
    const int resultado = RUN_ALL_TESTS();
    const ::testing::UnitTest& pruebas = *::testing::UnitTest::GetInstance();
    constexpr int kCodigoOmitida = 77;
    if (resultado == 0 && pruebas.skipped_test_count() > 0 && pruebas.successful_test_count() == 0) return kCodigoOmitida;
    return resultado;
}
