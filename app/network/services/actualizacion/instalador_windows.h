#pragma once

// The installer script of a Windows update and what the application hands it: the names of one
// installation's files, the script's fixed text and the script host's argument list.

#include <QString>
#include <QStringList>

namespace korvan {

// The files of one installation. All but the staging folder lie in the folder that holds it (the
// user's temporary folder) and carry the installation id: the time in milliseconds since 1970,
// "_" and a secure random number.
struct NombresInstalacion {
    QString id;
    QString preparacion;   // the staging folder
    QString respaldo;      // the staging folder's path + "_respaldo"
    QString script;        // "korvan_instalar_<id>.ps1"
    QString log;           // "korvan_instalacion_<id>.log"
    QString listo;         // "korvan_inicio_<id>.txt", written first by the script
    QString confirmacion;  // "korvan_confirmacion_<id>.txt", written by the new version
    QString token;         // lower-case hexadecimal, without leading zeros

    // `aleatorio` and `token` in [0, 2147483647).
    static NombresInstalacion para(const QString& preparacion, qint64 milisegundos, quint32 aleatorio, quint32 token);
};

// The script, one fixed text that holds no value of an installation: every value reaches its
// parameter block through the argument list. Written as UTF-8 with a byte-order mark, the form
// in which the Windows script host reads text beyond ASCII.
const QString& textoScriptInstalador();

// The script host's arguments: its options, "-File" and the script, then the values by their
// parameter names in the parameter block's order (each value one argument, as it is).
QStringList argumentosInstalador(const NombresInstalacion& nombres, qint64 procesoObjetivo, const QString& ejecutable,
                                 const QString& versionObjetivo);

}  // namespace korvan
