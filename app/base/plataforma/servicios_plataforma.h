#pragma once

// The four services of the platform that the host registers before the application starts:
// network state, file selection, secure storage and printing. The host hands them to the entry
// point, whose root object owns them; the application reaches them only through these
// interfaces and never knows the host.

#include "utils/errores.h"

#include <QByteArray>
#include <QObject>
#include <QString>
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
// never holds a value.
class ErrorAlmacenSeguro : public ErrorKorvan {
public:
    explicit ErrorAlmacenSeguro(const QString& mensaje) : ErrorKorvan("", mensaje, CodigoError::almacenSeguro) {}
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

// Printing of a finished PDF document through the system's print dialog. Answers false when
// the user cancelled.
class Impresion {
public:
    virtual ~Impresion() = default;
    virtual QCoro::Task<bool> imprimirPdf(QByteArray pdf, QString nombreTrabajo) = 0;
};

// The registry the host fills, in this order: network state, file selection, secure storage,
// printing, and hands to the entry point (`Anfitrion::plataforma`). Looking up a service that
// was never registered is a programming error (ErrorEstado).
class ServiciosPlataforma {
public:
    void registrarEstadoRed(std::shared_ptr<EstadoRed> servicio);
    void registrarSelectorArchivos(std::shared_ptr<SelectorArchivos> servicio);
    void registrarAlmacenSeguro(std::shared_ptr<AlmacenSeguro> servicio);
    void registrarImpresion(std::shared_ptr<Impresion> servicio);

    EstadoRed& estadoRed() const;
    SelectorArchivos& selectorArchivos() const;
    AlmacenSeguro& almacenSeguro() const;
    std::shared_ptr<AlmacenSeguro> almacenSeguroCompartido() const;
    Impresion& impresion() const;

    // Names of the registered services in registration order ("estado_red", "selector_archivos",
    // "almacen_seguro", "impresion").
    const QStringList& ordenDeRegistro() const { return _orden; }

private:
    void _anotar(const QString& nombre);

    std::shared_ptr<EstadoRed> _estadoRed;
    std::shared_ptr<SelectorArchivos> _selectorArchivos;
    std::shared_ptr<AlmacenSeguro> _almacenSeguro;
    std::shared_ptr<Impresion> _impresion;
    QStringList _orden;
};

}  // namespace korvan::plataforma
