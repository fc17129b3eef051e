#pragma once

// Fixtures of the tests that talk to the web API: the loopback stand-in with the base address
// pointed at it, and a raw TCP peer for what an HTTP server cannot be made to do.

#include "api_simulada.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace korvan::pruebas {

// Deletes the objects whose deletion was deferred (network managers of destroyed clients), so
// that their connections close before the stand-in stops.
void borrarObjetosDiferidos();

// The stand-in with the API base address pointed at it. On destruction the deferred deletions
// run first, then the base address is restored. Declare it before the clients of a test so that
// they are destroyed first.
class EntornoApi {
public:
    EntornoApi();
    ~EntornoApi();
    ApiSimulada api;
};

// A TCP peer on 127.0.0.1 that either never accepts nor reads (the sender's buffers fill up)
// or answers every chunk it receives with fixed bytes.
class PeerTcp : public QTcpServer {
public:
    enum class Modo { NoLeer, Responder };
    explicit PeerTcp(Modo modo, QByteArray respuesta = {});
    QString url(const QString& esquema = QStringLiteral("http")) const;
    // Every byte received so far (Responder mode).
    const QByteArray& recibido() const { return _recibido; }

private:
    QByteArray _respuesta;
    QByteArray _recibido;
    QList<QPointer<QTcpSocket>> _conexiones;
};

}  // namespace korvan::pruebas
