#pragma once

// The services of the platform that the host registers before the application starts: network
// state, file selection, secure storage and printing, then the process layer. The host hands them to the entry
// point, whose root object owns them; the application reaches them only through these
// interfaces and never knows the host.

#include "utils/errores.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QList>
#include <QPair>
#include <QSizeF>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace korvan::plataforma {

// Whether the machine believes it has a network. Only a hint for triggers: whether the server
// answers is learned by calling it.
class EstadoRed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~EstadoRed() override = default;
    virtual bool hayRed() const = 0;
Q_SIGNALS:
    void cambio(bool hayRed);
};

// The system's file dialogs. Extensions are given without dot ("pdf", "jpg"); an empty list
// allows every file. Nothing (or an empty list) means the user cancelled.
class SelectorArchivos {
public:
    virtual ~SelectorArchivos() = default;
    virtual QCoro::Task<std::optional<QString>> abrirArchivo(QString titulo, QStringList extensiones) = 0;
    virtual QCoro::Task<QStringList> abrirArchivos(QString titulo, QStringList extensiones) = 0;
    virtual QCoro::Task<std::optional<QString>> guardarArchivo(QString titulo, QString nombreSugerido,
                                                               QStringList extensiones) = 0;
};

// A failure of the secure key store (locked, missing, refused). Its text (the message as it is)
// never holds a value. The message often carries the system store's own words, in English, so a
// screen shows kMensajeUsuario instead; the log keeps the message.
class ErrorAlmacenSeguro : public ErrorKorvan {
public:
    static constexpr const char* kMensajeUsuario = "No se pudo usar el almacén seguro de este equipo. Intenta de nuevo.";
    explicit ErrorAlmacenSeguro(const QString& mensaje) : ErrorKorvan("", mensaje, CodigoError::almacenSeguro) {}
    QString mensajeUsuario() const override { return QString::fromUtf8(kMensajeUsuario); }
};

// The operating system's secure key-value store. A key that does not exist reads as nothing;
// deleting a missing key succeeds. Failures raise ErrorAlmacenSeguro.
class AlmacenSeguro {
public:
    virtual ~AlmacenSeguro() = default;
    virtual QCoro::Task<std::optional<QString>> leer(QString clave) = 0;
    virtual QCoro::Task<> escribir(QString clave, QString valor) = 0;
    virtual QCoro::Task<> borrar(QString clave) = 0;
};

// Deletes `clave` from `almacen`. What is not there counts as deleted: a failed delete of a key
// that then reads as absent is done, since some stores answer a key that is already gone with
// an error of their own ("Object does not exist"). Any other failure passes.
QCoro::Task<> borrarClave(std::shared_ptr<AlmacenSeguro> almacen, QString clave);

// A paper to print on: its name, its size and its margins (all round), in points.
struct FormatoPapel {
    QString nombre;
    QSizeF tamano;
    double margen = 0;
    // A4 with 2 cm margins, and US Letter with 1 inch margins.
    static FormatoPapel a4() { return {QStringLiteral("A4"), QSizeF(595.28, 841.89), 72.0 * 2 / 2.54}; }
    static FormatoPapel carta() { return {QStringLiteral("Letter"), QSizeF(612, 792), 72.0}; }
    bool operator==(const FormatoPapel&) const = default;
};

// Printing of a finished PDF document through the system's print dialog. Answers false when
// the user cancelled.
class Impresion {
public:
    virtual ~Impresion() = default;
    virtual QCoro::Task<bool> imprimirPdf(QByteArray pdf, QString nombreTrabajo) = 0;
    // The same on paper of `formato` (turned as the document's first page), each page scaled to
    // fit inside its margins. By default as `imprimirPdf`.
    virtual QCoro::Task<bool> imprimirPdfEnPapel(QByteArray pdf, QString nombreTrabajo, FormatoPapel formato);
};

// Variables added to the environment that a started program inherits (name, value).
using EntornoAgregado = QList<QPair<QString, QString>>;

// The operating system's processes: starting a program with an argument list (each argument
// reaches the program as it is; never through a shell), this process's id and executable,
// ending a process by its id and ending this one.
class Procesos {
public:
    virtual ~Procesos() = default;
    // Starts `programa` (an absolute path) with `argumentos` and this process's environment plus
    // `entorno`; gives the new process's id. Raises Fallo when it cannot be started.
    virtual qint64 iniciar(QString programa, QStringList argumentos, EntornoAgregado entorno) = 0;
    // Starts the Windows script host (PowerShell), by its absolute path under the system folder,
    // with `argumentos`. Raises Fallo where there is none.
    virtual qint64 iniciarAnfitrionScripts(QStringList argumentos) = 0;
    virtual qint64 idPropio() const = 0;
    // The full path of this process's executable.
    virtual QString ejecutablePropio() const = 0;
    // Ends the process `id` at once; nothing when it is already gone.
    virtual void terminar(qint64 id) = 0;
    // Ends this process at once with `codigo`, without any clean-up but the diagnostic log's.
    virtual void salir(int codigo) = 0;
};

// The registry the host fills, in this order: network state, file selection, secure storage,
// printing, processes, and hands to the entry point (`Anfitrion::plataforma`). Looking up a service that
// was never registered is a programming error (ErrorEstado).
class ServiciosPlataforma {
public:
    void registrarEstadoRed(std::shared_ptr<EstadoRed> servicio);
    void registrarSelectorArchivos(std::shared_ptr<SelectorArchivos> servicio);
    void registrarAlmacenSeguro(std::shared_ptr<AlmacenSeguro> servicio);
    void registrarImpresion(std::shared_ptr<Impresion> servicio);
    void registrarProcesos(std::shared_ptr<Procesos> servicio);

    EstadoRed& estadoRed() const;
    SelectorArchivos& selectorArchivos() const;
    AlmacenSeguro& almacenSeguro() const;
    std::shared_ptr<AlmacenSeguro> almacenSeguroCompartido() const;
    Impresion& impresion() const;
    Procesos& procesos() const;
    std::shared_ptr<Procesos> procesosCompartidos() const;

    // Names of the registered services in registration order ("estado_red", "selector_archivos",
    // "almacen_seguro", "impresion", "procesos").
    const QStringList& ordenDeRegistro() const { return _orden; }

private:
    void _anotar(const QString& nombre);

    std::shared_ptr<EstadoRed> _estadoRed;
    std::shared_ptr<SelectorArchivos> _selectorArchivos;
    std::shared_ptr<AlmacenSeguro> _almacenSeguro;
    std::shared_ptr<Impresion> _impresion;
    std::shared_ptr<Procesos> _procesos;
    QStringList _orden;
};

}  // namespace korvan::plataforma
