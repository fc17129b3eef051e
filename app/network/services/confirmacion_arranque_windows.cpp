/*
 * Publishes the update token at a confirmation path by writing a temporary file beside it and
 * renaming that onto the path, so the path only ever gets a complete file. A file already there
 * with the same token counts as confirmed; one with another token is an ErrorEstado. Read and
 * write failures become Fallo, and a failed attempt removes its temporary file.
 */
#include "services/confirmacion_arranque_windows.h"

#include "plataforma/archivos_sistema.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/fecha_hora.h"

#include <QCoreApplication>
#include <QFile>

#include <string>

namespace korvan {

namespace {

const QString kPrefijo = QStringLiteral("ACTUALIZACIÓN: ");

// The trimmed content of an existing file.
QString contenido(const QString& ruta) {
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) {
        throw Fallo(QStringLiteral("No se pudo leer la confirmación de arranque: ") + archivo.errorString());
    }
    return QString::fromUtf8(archivo.readAll()).trimmed();
}

void escribirTemporal(const QString& ruta, const QString& token) {
    QFile archivo(ruta);
    // A failure to open, to write or to flush all raise the same Fallo, carrying QFile's error
    // text.
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || archivo.write(token.toUtf8()) < 0 || !archivo.flush()) {
        throw Fallo(QStringLiteral("No se pudo escribir la confirmación de arranque: ") + archivo.errorString());
    }
}

void renombrar(const QString& desde, const QString& hacia) {
    // An empty error string means the rename succeeded.
    const std::string error = plataforma::renombrar(desde.toStdU16String(), hacia.toStdU16String());
    if (!error.empty()) {
        throw Fallo(QStringLiteral("No se pudo publicar la confirmación de arranque: ") + QString::fromLocal8Bit(error.c_str()));
    }
}

}  // namespace

QCoro::Task<> ConfirmacionArranqueWindows::confirmarArranque() {
    // The flag is set only on success, so a failed call can be retried.
    if (_confirmado) co_return;
    const QString ruta = qEnvironmentVariable("KORVAN_UPDATE_CONFIRM_FILE");
    const QString token = qEnvironmentVariable("KORVAN_UPDATE_TOKEN");
    if (ruta.isEmpty() || token.isEmpty()) co_return;

    // A confirmation left by an earlier start with the same token is accepted without rewriting.
    if (QFile::exists(ruta)) {
        if (contenido(ruta) != token) {
            throw ErrorEstado(QStringLiteral("Existe una confirmación de arranque con un token diferente."));
        }
        _confirmado = true;
        co_return;
    }

    // Process id and microseconds keep concurrent writers apart: path "c.txt", pid 1234 and 5 µs
    // give "c.txt.1234_5.tmp".
    const QString temporal = ruta + u'.' + QString::number(QCoreApplication::applicationPid()) + u'_' +
                             QString::number(reloj::microsegundosActuales()) + QStringLiteral(".tmp");
    try {
        escribirTemporal(temporal, token);
        // Checked again after writing, since another process may have published meanwhile; a
        // matching token makes this copy unnecessary.
        if (QFile::exists(ruta)) {
            if (contenido(ruta) != token) throw ErrorEstado(QStringLiteral("La confirmación cambió durante la escritura."));
            QFile::remove(temporal);
            _confirmado = true;
            co_return;
        }
        renombrar(temporal, ruta);
    } catch (const std::exception& e) {
        // Logged, then the temporary file is removed and the original exception rethrown.
        diagnostico::error(diagnostico::categoria::actualizacion(), kPrefijo, QStringLiteral("no se pudo confirmar el arranque: "), e);
        QFile::remove(temporal);
        throw;
    }
    _confirmado = true;
    diagnostico::escribir(diagnostico::categoria::actualizacion(), kPrefijo, QStringLiteral("arranque confirmado correctamente."));
}

}  // namespace korvan
