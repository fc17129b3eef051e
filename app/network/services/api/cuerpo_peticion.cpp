/*
 * A read-only, unbuffered QIODevice presents a request body as a chain of pieces, each either held
 * bytes or a byte range of another device, and a multipart/form-data builder sits on top of it.
 * readData walks the pieces from the current position, so a range is read straight from its source
 * when the network asks, and seek jumps to any offset up to the total. CuerpoMultipart appends
 * boundaries, headers and parts in call order; terminar adds the closing boundary and must come
 * last, after which the shared body is handed over.
 */
#include "services/api/cuerpo_peticion.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstring>

namespace korvan {

CuerpoPeticion::CuerpoPeticion(QByteArray bytes) {
    agregar(std::move(bytes));
    // Opened right away so the device is readable; later agregar calls still extend _total.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void CuerpoPeticion::agregar(QByteArray bytes) {
    // Empty pieces are dropped, so every piece in the chain has a length above zero.
    if (bytes.isEmpty()) return;
    _total += bytes.size();
    _tramos.push_back({std::move(bytes), nullptr, 0, 0});
}

// A range of `largo` bytes starting at `inicio` in a shared device, which must stay open and
// seekable while the body is read.
void CuerpoPeticion::agregar(std::shared_ptr<QIODevice> dispositivo, qint64 inicio, qint64 largo) {
    if (largo <= 0) return;
    _total += largo;
    _tramos.push_back({{}, std::move(dispositivo), inicio, largo});
}

bool CuerpoPeticion::seek(qint64 posicion) {
    // The base class's seek is still called so its position agrees with _posicion; a position past
    // _total is refused.
    if (posicion < 0 || posicion > _total || !QIODevice::seek(posicion)) return false;
    _posicion = posicion;
    return true;
}

bool CuerpoPeticion::reset() {
    // Rewinding is always refused; the refusal is recorded in _relecturaRechazada.
    _relecturaRechazada = true;
    return false;
}

// Example: pieces of 10 and 20 bytes, _posicion 8, maximo 5: the first piece gives 2 bytes from
// offset 8, the second 3 from offset 0; returns 5 and leaves _posicion at 13.
qint64 CuerpoPeticion::readData(char* datos, qint64 maximo) {
    qint64 leidos = 0;
    qint64 inicioTramo = 0;
    for (const Tramo& tramo : _tramos) {
        const qint64 largo = tramo.dispositivo ? tramo.largo : tramo.bytes.size();
        const qint64 finTramo = inicioTramo + largo;
        // Pieces wholly before the position only advance inicioTramo.
        if (leidos < maximo && _posicion < finTramo) {
            const qint64 desde = _posicion - inicioTramo;
            const qint64 cuantos = std::min(maximo - leidos, largo - desde);
            if (tramo.dispositivo) {
                // The source is seeked on every read because its own position is not trusted; a
                // failed seek or read returns the bytes already copied, or -1 when there are none.
                if (!tramo.dispositivo->seek(tramo.inicio + desde)) return leidos > 0 ? leidos : -1;
                const qint64 n = tramo.dispositivo->read(datos + leidos, cuantos);
                if (n <= 0) return leidos > 0 ? leidos : -1;
                leidos += n;
                _posicion += n;
                // Stopping at a short read keeps the next piece from being read past a gap.
                if (n < cuantos) return leidos;  // read the rest next time
            } else {
                std::memcpy(datos + leidos, tramo.bytes.constData() + desde, static_cast<size_t>(cuantos));
                leidos += cuantos;
                _posicion += cuantos;
            }
        }
        inicioTramo = finTramo;
    }
    return leidos;
}

namespace {

// A value inside a Content-Disposition header: quotes and line breaks cannot end the value.
QByteArray valorDisposicion(const QString& valor) {
    QByteArray bytes = valor.toUtf8();
    // Example: the name a"b followed by a line feed and c becomes a%22b%0Ac.
    bytes.replace("\r\n", "%0D%0A").replace('\r', "%0D").replace('\n', "%0A").replace('"', "%22");
    return bytes;
}

}  // namespace

// The boundary is "korvan-" followed by two random 64-bit values in hex.
CuerpoMultipart::CuerpoMultipart()
    : _limite("korvan-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
              QByteArray::number(QRandomGenerator::global()->generate64(), 16)),
      _cuerpo(std::make_shared<CuerpoPeticion>()) {}

void CuerpoMultipart::agregarTexto(const QString& nombre, const QString& valor) {
    // Only the field name is escaped; the value goes in as raw UTF-8.
    _cuerpo->agregar("--" + _limite + "\r\nContent-Disposition: form-data; name=\"" + valorDisposicion(nombre) +
                     "\"\r\n\r\n" + valor.toUtf8() + "\r\n");
}

void CuerpoMultipart::cabeceraArchivo(const QString& campo, const QString& nombreArchivo) {
    _cuerpo->agregar("--" + _limite + "\r\nContent-Disposition: form-data; name=\"" + valorDisposicion(campo) +
                     "\"; filename=\"" + valorDisposicion(nombreArchivo) +
                     "\"\r\nContent-Type: application/octet-stream\r\n\r\n");
}

void CuerpoMultipart::agregarArchivo(const QString& campo, const QString& nombreArchivo, QByteArray bytes) {
    cabeceraArchivo(campo, nombreArchivo);
    _cuerpo->agregar(std::move(bytes));
    _cuerpo->agregar(QByteArrayLiteral("\r\n"));
}

void CuerpoMultipart::agregarArchivo(const QString& campo, const QString& nombreArchivo,
                                     std::shared_ptr<QIODevice> flujo, qint64 longitud) {
    cabeceraArchivo(campo, nombreArchivo);
    // The stream is read from offset 0 for `longitud` bytes, whatever its current position.
    _cuerpo->agregar(std::move(flujo), 0, longitud);
    _cuerpo->agregar(QByteArrayLiteral("\r\n"));
}

std::shared_ptr<CuerpoPeticion> CuerpoMultipart::terminar() {
    // Closing boundary; anything appended after this falls outside the form.
    _cuerpo->agregar("--" + _limite + "--\r\n");
    return _cuerpo;
}

QByteArray CuerpoMultipart::tipoContenido() const { return "multipart/form-data; boundary=" + _limite; }

}  // namespace korvan
