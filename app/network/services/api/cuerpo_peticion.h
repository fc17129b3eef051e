#pragma once

// The body of one request to the web API, read by the network layer exactly once.
//
// Qt's HTTP layer sends a request again by itself when the server closes the connection before
// the first byte of the answer, after rewinding the body. The server may have acted on the first
// copy, so a request must never reach it twice: this body refuses to be rewound, which makes
// the repeat fail instead. Every request carries one, an empty one included (a GET), so that no
// kind of request can be repeated. For the same reason a redirect that keeps the body (307, 308)
// is not followed: the request would reach the server twice.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>
#include <vector>

namespace korvan {

class CuerpoPeticion : public QIODevice {
public:
    // A body of the given bytes (empty: a request without content).
    explicit CuerpoPeticion(QByteArray bytes = {});
    // Adds bytes, or `largo` bytes of `dispositivo` read from `inicio` when the body is read (the
    // device is never held whole in memory; it must be random-access and stay open).
    void agregar(QByteArray bytes);
    void agregar(std::shared_ptr<QIODevice> dispositivo, qint64 inicio, qint64 largo);

    // Whether the network layer tried to read the body a second time and was refused: the server
    // closed the connection before answering, or answered with a redirect that keeps the body.
    bool relecturaRechazada() const { return _relecturaRechazada; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return _total; }
    bool seek(qint64 posicion) override;
    // Always refused: see above.
    bool reset() override;

protected:
    qint64 readData(char* datos, qint64 maximo) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Tramo {
        QByteArray bytes;
        std::shared_ptr<QIODevice> dispositivo;
        qint64 inicio = 0;
        qint64 largo = 0;
    };

    std::vector<Tramo> _tramos;
    qint64 _total = 0;
    qint64 _posicion = 0;
    bool _relecturaRechazada = false;
};

// A multipart/form-data body: text parts and file parts, in the order they are added.
class CuerpoMultipart {
public:
    CuerpoMultipart();
    void agregarTexto(const QString& nombre, const QString& valor);
    // A file part of content type "application/octet-stream".
    void agregarArchivo(const QString& campo, const QString& nombreArchivo, QByteArray bytes);
    void agregarArchivo(const QString& campo, const QString& nombreArchivo, std::shared_ptr<QIODevice> flujo,
                        qint64 longitud);
    // Closes the body; the content type carries the boundary.
    std::shared_ptr<CuerpoPeticion> terminar();
    QByteArray tipoContenido() const;

private:
    void cabeceraArchivo(const QString& campo, const QString& nombreArchivo);

    QByteArray _limite;
    std::shared_ptr<CuerpoPeticion> _cuerpo;
};

}  // namespace korvan
