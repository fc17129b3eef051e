#include "procesos_sistema.h"

#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "win/procesos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdlib>

#ifndef _WIN32
#include <csignal>
#include <sys/types.h>
#endif

namespace korvan::anfitrion {

namespace {

Fallo noIniciado(const QString& programa, const QString& detalle) {
    return Fallo(QStringLiteral("No se pudo iniciar ") + QDir::toNativeSeparators(programa) + QStringLiteral(": ") + detalle);
}

#ifdef _WIN32
std::vector<std::u16string> argumentosAnchos(const QStringList& argumentos) {
    std::vector<std::u16string> salida;
    for (const QString& a : argumentos) salida.push_back(a.toStdU16String());
    return salida;
}

qint64 iniciarEnWindows(const QString& programa, const QStringList& argumentos, const plataforma::EntornoAgregado& entorno) {
    std::vector<std::pair<std::u16string, std::u16string>> agregados;
    for (const auto& [nombre, valor] : entorno) agregados.emplace_back(nombre.toStdU16String(), valor.toStdU16String());
    unsigned long error = 0;
    const unsigned long id = iniciarProceso(QDir::toNativeSeparators(programa).toStdU16String(), argumentosAnchos(argumentos),
                                            agregados, error);
    if (id == 0) throw noIniciado(programa, QStringLiteral("error %1").arg(error));
    return static_cast<qint64>(id);
}
#endif

}  // namespace

qint64 ProcesosSistema::iniciar(QString programa, QStringList argumentos, plataforma::EntornoAgregado entorno) {
    if (!QFileInfo(programa).isAbsolute()) throw noIniciado(programa, QStringLiteral("la ruta no es absoluta."));
#ifdef _WIN32
    return iniciarEnWindows(programa, argumentos, entorno);
#else
    QProcess proceso;
    proceso.setProgram(programa);
    proceso.setArguments(argumentos);
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const auto& [nombre, valor] : entorno) variables.insert(nombre, valor);
    proceso.setProcessEnvironment(variables);
    qint64 id = 0;
    if (!proceso.startDetached(&id)) throw noIniciado(programa, proceso.errorString());
    return id;
#endif
}

qint64 ProcesosSistema::iniciarAnfitrionScripts(QStringList argumentos) {
#ifdef _WIN32
    const std::u16string ruta = rutaAnfitrionScripts(carpetaSistema());
    if (ruta.empty()) throw Fallo(QStringLiteral("No se encontró la carpeta del sistema de Windows."));
    return iniciarEnWindows(QString::fromStdU16String(ruta), argumentos, {});
#else
    Q_UNUSED(argumentos);
    throw Fallo(QStringLiteral("La instalación automática de actualizaciones solo está disponible en Windows."));
#endif
}

qint64 ProcesosSistema::idPropio() const { return QCoreApplication::applicationPid(); }

QString ProcesosSistema::ejecutablePropio() const {
#ifdef _WIN32
    return QDir::fromNativeSeparators(QString::fromStdU16String(anfitrion::ejecutablePropio()));
#else
    return QCoreApplication::applicationFilePath();
#endif
}

void ProcesosSistema::terminar(qint64 id) {
    if (id <= 0) return;
#ifdef _WIN32
    terminarProceso(static_cast<unsigned long>(id));
#else
    ::kill(static_cast<pid_t>(id), SIGKILL);
#endif
}

void ProcesosSistema::salir(int codigo) {
    diagnostico::vaciar();
#ifdef _WIN32
    salirDelProceso(codigo);
#else
    std::_Exit(codigo);
#endif
}

}  // namespace korvan::anfitrion
