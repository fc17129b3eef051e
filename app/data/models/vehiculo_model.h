#pragma once

// A company vehicle (motorcycle or pick-up truck) assigned to a technician, with its three
// documents (property card, SOAT, technical-mechanical inspection), the last two with their
// expiry dates.

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvan {

namespace EstadoVehiculo {
inline const QString activo = QStringLiteral("Activo");
inline const QString inactivo = QStringLiteral("Inactivo");
}  // namespace EstadoVehiculo

// The three documents of a vehicle, in the order they are shown and sent.
enum class DocumentoVehiculo { tarjetaPropiedad, soat, tecnomecanica };
inline constexpr DocumentoVehiculo kDocumentosVehiculo[] = {DocumentoVehiculo::tarjetaPropiedad, DocumentoVehiculo::soat,
                                                            DocumentoVehiculo::tecnomecanica};
// The document's type on the wire and its multipart field: "tarjetaPropiedad", "soat",
// "tecnomecanica".
QString tipoDocumentoVehiculo(DocumentoVehiculo documento);

struct VehiculoModel {
    std::optional<QString> id{};  // the creation time in microseconds once stored
    QString placa{};
    QString marca{};
    std::optional<QString> modelo{};
    QString tipo{};  // "Moto" or "Camioneta" (a downloaded one may carry any text)
    std::optional<QString> tecnicoId{};
    QString estado = EstadoVehiculo::activo;
    std::optional<QByteArray> tarjetaPropiedad{};
    std::optional<QString> tarjetaPropiedadNombre{};
    std::optional<QByteArray> soat{};
    std::optional<QString> soatNombre{};
    std::optional<QByteArray> tecnomecanica{};
    std::optional<QString> tecnomecanicaNombre{};
    std::optional<FechaHora> fechaVencimientoSoat{};
    std::optional<FechaHora> fechaVencimientoTecnomecanica{};
    // Whether each document holds bytes in the stored row (not empty). The holder's list reads
    // only these and leaves the bytes out; a read by id carries both.
    struct Cargados {
        bool tarjetaPropiedad = false;
        bool soat = false;
        bool tecnomecanica = false;
        bool operator==(const Cargados&) const = default;
    } cargados{};

    // The same vehicle under another id.
    VehiculoModel copyWith(QString nuevoId) const {
        VehiculoModel copia = *this;
        copia.id = std::move(nuevoId);
        return copia;
    }

    // The document's bytes and file name as this record holds them.
    const std::optional<QByteArray>& bytesDe(DocumentoVehiculo documento) const;
    std::optional<QByteArray>& bytesDe(DocumentoVehiculo documento);
    const std::optional<QString>& nombreDe(DocumentoVehiculo documento) const;
    std::optional<QString>& nombreDe(DocumentoVehiculo documento);
    // Whether the stored row holds bytes for the document (`cargados`, or the bytes when this
    // record carries them).
    bool tieneDocumento(DocumentoVehiculo documento) const;
    // `cargados` from the bytes this record carries.
    void marcarCargados();

    // A vehicle of the server: each field under its camelCase key, else its snake_case key when
    // that one is absent or null (see the .cpp for the keys). Texts in their text form, not
    // trimmed ("placa", "marca", "tipo": empty when absent; "estado": "Activo" when absent; the
    // others: none when absent or empty). Documents: the text decoded as strict Base64; absent,
    // empty or invalid: none. Dates: trimmed ISO-8601, local without a zone, that instant with
    // one; empty or unreadable: none.
    static VehiculoModel desdeApi(const Json& mapa);
    // The request fields in order: "id", "placa", "marca", "modelo", "tipo", "tecnicoId",
    // "estado", the three file names, then each expiry date only when present (local
    // "yyyy-MM-ddTHH:mm:ss.mmm", no zone). Absent optional texts are null.
    Json mapaParaApi() const;
    // A date as the wire carries it.
    static QString fechaParaApi(const FechaHora& fecha);

    bool operator==(const VehiculoModel&) const = default;
};

}  // namespace korvan
