/*
 * Reads a company vehicle from the server's map, accepting each field under a camelCase or
 * snake_case key, and writes the request map back in camelCase. The three documents share the
 * accessors bytesDe and nombreDe, whose switches pick the matching member. tieneDocumento combines
 * the bytes with the cargados flags, and desdeApi ends with marcarCargados so the flags match the
 * bytes just read. Dates are held in local time and sent as local text cut to milliseconds.
 */
#include "models/vehiculo_model.h"

#include "models/lecturas_api.h"

#include <utility>

namespace korvan {

namespace {

// The camelCase key when its value is present and not null, else the snake_case one.
std::string_view claveVehiculo(const Json& mapa, std::string_view camel, std::string_view snake) {
    const Json* valor = json::miembro(mapa, camel);
    // The snake_case key is chosen even when it is also absent, so a map with neither key reads as
    // missing; {"tecnicoId": null, "tecnico_id": "7"} reads "7".
    return valor && !valor->is_null() ? camel : snake;
}

std::optional<QString> textoVehiculo(const Json& mapa, std::string_view camel, std::string_view snake = {}) {
    // Without a snake_case name, only the camelCase key is read.
    return lectura::texto(mapa, snake.empty() ? camel : claveVehiculo(mapa, camel, snake));
}

// Strict Base64 of the member's text form; a binary value is not read as bytes here (the
// server sends text).
std::optional<QByteArray> documentoVehiculo(const Json& mapa, std::string_view camel, std::string_view snake = {}) {
    const Json* valor = json::miembro(mapa, snake.empty() ? camel : claveVehiculo(mapa, camel, snake));
    if (!valor || valor->is_null()) return std::nullopt;
    const QString texto = json::textoForma(*valor);
    // An empty text means no document rather than an empty byte array.
    if (texto.isEmpty()) return std::nullopt;
    QByteArray::FromBase64Result r =
        QByteArray::fromBase64Encoding(texto.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // AbortOnBase64DecodingErrors makes any character outside the Base64 alphabet fail the whole
    // decode, giving none rather than partial bytes.
    if (!r) return std::nullopt;
    return std::move(r.decoded);
}

Json textoONuloVehiculo(const std::optional<QString>& texto) { return texto ? Json(json::utf8(*texto)) : Json(); }

}  // namespace

QString tipoDocumentoVehiculo(DocumentoVehiculo documento) {
    switch (documento) {
    case DocumentoVehiculo::tarjetaPropiedad: return QStringLiteral("tarjetaPropiedad");
    case DocumentoVehiculo::soat: return QStringLiteral("soat");
    // tecnomecanica and any value outside the enum both fall through to the last return, so the
    // function always returns a text.
    case DocumentoVehiculo::tecnomecanica: break;
    }
    return QStringLiteral("tecnomecanica");
}

const std::optional<QByteArray>& VehiculoModel::bytesDe(DocumentoVehiculo documento) const {
    switch (documento) {
    case DocumentoVehiculo::tarjetaPropiedad: return tarjetaPropiedad;
    case DocumentoVehiculo::soat: return soat;
    case DocumentoVehiculo::tecnomecanica: break;
    }
    return tecnomecanica;
}

std::optional<QByteArray>& VehiculoModel::bytesDe(DocumentoVehiculo documento) {
    // Reuses the const switch; the cast only removes the const that std::as_const added, and the
    // member belongs to this non-const object.
    return const_cast<std::optional<QByteArray>&>(std::as_const(*this).bytesDe(documento));
}

const std::optional<QString>& VehiculoModel::nombreDe(DocumentoVehiculo documento) const {
    switch (documento) {
    case DocumentoVehiculo::tarjetaPropiedad: return tarjetaPropiedadNombre;
    case DocumentoVehiculo::soat: return soatNombre;
    case DocumentoVehiculo::tecnomecanica: break;
    }
    return tecnomecanicaNombre;
}

std::optional<QString>& VehiculoModel::nombreDe(DocumentoVehiculo documento) {
    return const_cast<std::optional<QString>&>(std::as_const(*this).nombreDe(documento));
}

bool VehiculoModel::tieneDocumento(DocumentoVehiculo documento) const {
    const std::optional<QByteArray>& bytes = bytesDe(documento);
    // Bytes on the record win, and a list read without bytes falls back to the stored flag. An
    // empty byte array counts as no bytes.
    if (bytes && !bytes->isEmpty()) return true;
    switch (documento) {
    case DocumentoVehiculo::tarjetaPropiedad: return cargados.tarjetaPropiedad;
    case DocumentoVehiculo::soat: return cargados.soat;
    case DocumentoVehiculo::tecnomecanica: break;
    }
    return cargados.tecnomecanica;
}

void VehiculoModel::marcarCargados() {
    const auto lleno = [](const std::optional<QByteArray>& b) { return b && !b->isEmpty(); };
    cargados = {lleno(tarjetaPropiedad), lleno(soat), lleno(tecnomecanica)};
}

VehiculoModel VehiculoModel::desdeApi(const Json& mapa) {
    VehiculoModel v;
    v.id = textoVehiculo(mapa, "id");
    v.placa = textoVehiculo(mapa, "placa").value_or(QString());
    v.marca = textoVehiculo(mapa, "marca").value_or(QString());
    v.modelo = textoVehiculo(mapa, "modelo");
    v.tipo = textoVehiculo(mapa, "tipo").value_or(QString());
    v.tecnicoId = textoVehiculo(mapa, "tecnicoId", "tecnico_id");
    // Absent gives "Activo"; a present text (even empty) is kept as it is.
    const Json* estado = json::miembro(mapa, "estado");
    v.estado = estado && !estado->is_null() ? json::textoForma(*estado) : EstadoVehiculo::activo;
    v.tarjetaPropiedad = documentoVehiculo(mapa, "tarjetaPropiedad", "tarjeta_propiedad");
    v.tarjetaPropiedadNombre = textoVehiculo(mapa, "tarjetaPropiedadNombre", "tarjeta_propiedad_nombre");
    v.soat = documentoVehiculo(mapa, "soat");
    v.soatNombre = textoVehiculo(mapa, "soatNombre", "soat_nombre");
    v.tecnomecanica = documentoVehiculo(mapa, "tecnomecanica");
    v.tecnomecanicaNombre = textoVehiculo(mapa, "tecnomecanicaNombre", "tecnomecanica_nombre");
    // A date with a zone is that instant, held in local time like every other date.
    const auto fechaLocal = [&mapa](std::string_view camel, std::string_view snake) -> std::optional<FechaHora> {
        const std::optional<FechaHora> f = lectura::fecha(mapa, claveVehiculo(mapa, camel, snake));
        if (!f) return std::nullopt;
        return f->aLocal();
    };
    v.fechaVencimientoSoat = fechaLocal("fechaVencimientoSoat", "fecha_vencimiento_soat");
    v.fechaVencimientoTecnomecanica = fechaLocal("fechaVencimientoTecnomecanica", "fecha_vencimiento_tecnomecanica");
    // Must run after the documents are read; otherwise the flags stay false for a vehicle whose
    // bytes did arrive.
    v.marcarCargados();
    return v;
}

QString VehiculoModel::fechaParaApi(const FechaHora& fecha) {
    // The local time without a zone: three digits of milliseconds, never microseconds.
    return fecha.aLocal().aIso8601().left(23);
}

// The document bytes are not part of this map; only their file names are.
Json VehiculoModel::mapaParaApi() const {
    Json m = Json::object();
    m["id"] = textoONuloVehiculo(id);
    m["placa"] = json::utf8(placa);
    m["marca"] = json::utf8(marca);
    m["modelo"] = textoONuloVehiculo(modelo);
    m["tipo"] = json::utf8(tipo);
    m["tecnicoId"] = textoONuloVehiculo(tecnicoId);
    m["estado"] = json::utf8(estado);
    m["tarjetaPropiedadNombre"] = textoONuloVehiculo(tarjetaPropiedadNombre);
    m["soatNombre"] = textoONuloVehiculo(soatNombre);
    m["tecnomecanicaNombre"] = textoONuloVehiculo(tecnomecanicaNombre);
    // An absent date leaves the key out, unlike the optional texts above, which are sent as null.
    if (fechaVencimientoSoat) m["fechaVencimientoSoat"] = json::utf8(fechaParaApi(*fechaVencimientoSoat));
    if (fechaVencimientoTecnomecanica) m["fechaVencimientoTecnomecanica"] = json::utf8(fechaParaApi(*fechaVencimientoTecnomecanica));
    return m;
}

}  // namespace korvan
