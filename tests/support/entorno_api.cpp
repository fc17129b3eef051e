#include "entorno_api.h"

#include "ajustes.h"

#include <QCoreApplication>
#include <QEvent>

namespace korvan::pruebas {

void borrarObjetosDiferidos() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

EntornoApi::EntornoApi() { ajustes::establecerUrlBaseApi(api.urlBase()); }

EntornoApi::~EntornoApi() {
    borrarObjetosDiferidos();
    ajustes::restablecerUrlBaseApi();
}

PeerTcp::PeerTcp(Modo modo, QByteArray respuesta) : _respuesta(std::move(respuesta)) {
    listen(QHostAddress::LocalHost);
    // Never accepted, a connection still completes in the kernel's backlog; what the client
    // sends fills the kernel's buffers and then stops.
    if (modo == Modo::NoLeer) pauseAccepting();
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = nextPendingConnection()) {
            _conexiones.append(socket);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                _recibido += socket->readAll();
                socket->write(_respuesta);
            });
        }
    });
}

QString PeerTcp::url(const QString& esquema) const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(esquema).arg(serverPort());
}

}  // namespace korvan::pruebas
