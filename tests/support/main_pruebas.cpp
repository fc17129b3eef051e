// Test programs' main: a QApplication on the offscreen platform with the es_CO locale.
// TZ=America/Bogota and the locale variables come from the test command.

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
