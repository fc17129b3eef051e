#pragma once

// The one application object of the benchmark program (several benchmarks share the process).

#include <QApplication>

namespace korvan::bench {

inline void asegurarAplicacion() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char nombre[] = "korvan_bench";
    static char* argv[] = {nombre, nullptr};
    static QApplication aplicacion(argc, argv);
}

}  // namespace korvan::bench
