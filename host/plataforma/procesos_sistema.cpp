/*
 * Starts, identifies and ends system processes for the platform layer. On Windows the arguments
 * become UTF-16 and go to the Windows calls of win/procesos.h, whose zero id means failure and is
 * turned into a Fallo with the error code; elsewhere QProcess starts the program detached.
 * Starting the script host is only possible on Windows. salir flushes diagnostics before the
 * process ends.
 */
#include "procesos_sistema.h"

#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "win/procesos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <string>
#include <utility>
#include <vector>

namespace korvan::anfitrion {

// The Windows branches call the Qt-free Windows calls of win/procesos.h under
// `if constexpr (kEnWindows)`: every build compiles them; MinGW compiles the calls themselves.

namespace {

// Every start failure message names the program in native separators followed by the cause.
Fallo noIniciado(const QString& programa, const QString& detalle) {
    return Fallo(QStringLiteral("No se pudo iniciar ") + QDir::toNativeSeparators(programa) + QStringLiteral(": ") + detalle);
}

// A start as the Windows call takes it: the program's native path, the arguments and the added
// variables in UTF-16.
struct InicioNativo {
    std::u16string programa;
    std::vector<std::u16string> argumentos;
    std::vector<std::pair<std::u16string, std::u16string>> agregados;
};

// Converts the path to native separators and every argument and added variable to UTF-16, keeping
// their order.
InicioNativo inicioNativo(const QString& programa, const QStringList& argumentos, const plataforma::EntornoAgregado& entorno) {
    InicioNativo inicio{QDir::toNativeSeparators(programa).toStdU16String(), {}, {}};
    for (const QString& a : argumentos) inicio.argumentos.push_back(a.toStdU16String());
    for (const auto& [nombre, valor] : entorno) inicio.agregados.emplace_back(nombre.toStdU16String(), valor.toStdU16String());
    return inicio;
}

// The Windows call returns 0 on failure, with the reason in error; any other value is the new
// process id.
qint64 idIniciado(const QString& programa, unsigned long id, unsigned long error) {
    if (id == 0) throw noIniciado(programa, QStringLiteral("error %1").arg(error));
    return static_cast<qint64>(id);
}

}  // namespace

qint64 ProcesosSistema::iniciar(QString programa, QStringList argumentos, plataforma::EntornoAgregado entorno) {
    // Relative paths are refused on every platform before either branch runs.
    if (!QFileInfo(programa).isAbsolute()) throw noIniciado(programa, QStringLiteral("la ruta no es absoluta."));
    if constexpr (kEnWindows) {
        const InicioNativo inicio = inicioNativo(programa, argumentos, entorno);
        unsigned long error = 0;
        return idIniciado(programa, iniciarProceso(inicio.programa, inicio.argumentos, inicio.agregados, error), error);
    } else {
        QProcess proceso;
        proceso.setProgram(programa);
        proceso.setArguments(argumentos);
        // Added variables are laid over the system environment; a name already present takes the
        // added value.
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const auto& [nombre, valor] : entorno) variables.insert(nombre, valor);
        proceso.setProcessEnvironment(variables);
        qint64 id = 0;
        // startDetached leaves the child running past this QProcess and writes its id into id.
        if (!proceso.startDetached(&id)) throw noIniciado(programa, proceso.errorString());
        return id;
    }
}

qint64 ProcesosSistema::iniciarAnfitrionScripts(QStringList argumentos) {
    if constexpr (kEnWindows) {
        const std::u16string ruta = rutaAnfitrionScripts(carpetaSistema());
        // An empty path means the Windows system folder was not found.
        if (ruta.empty()) throw Fallo(QStringLiteral("No se encontró la carpeta del sistema de Windows."));
        const QString programa = QString::fromStdU16String(ruta);
        const InicioNativo inicio = inicioNativo(programa, argumentos, {});
        unsigned long error = 0;
        return idIniciado(programa, iniciarProceso(inicio.programa, inicio.argumentos, inicio.agregados, error), error);
    } else {
        Q_UNUSED(argumentos);
        throw Fallo(QStringLiteral("La instalación automática de actualizaciones solo está disponible en Windows."));
    }
}

qint64 ProcesosSistema::idPropio() const { return QCoreApplication::applicationPid(); }

QString ProcesosSistema::ejecutablePropio() const {
    if constexpr (kEnWindows) {
        // Forward slashes, the same form applicationFilePath gives on the other branch.
        return QDir::fromNativeSeparators(QString::fromStdU16String(anfitrion::ejecutablePropio()));
    } else {
        return QCoreApplication::applicationFilePath();
    }
}

void ProcesosSistema::terminar(qint64 id) {
    // Ids of zero or below are ignored; only positive ids reach terminarProceso.
    if (id <= 0) return;
    terminarProceso(static_cast<unsigned long>(id));
}

void ProcesosSistema::salir(int codigo) {
    // Diagnostics are flushed first, before the exit code is handed to salirDelProceso.
    diagnostico::vaciar();
    salirDelProceso(codigo);
}

}  // namespace korvan::anfitrion
