#pragma once

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <optional>

namespace korvan {

// One client company. Its NIT is unique among the stored companies once trimmed and put in
// lower case (the repository enforces it).
struct EmpresaModel {
    std::optional<QString> id{};  // absent only before the company is first stored
    QString nombre{};
    QString nit{};
    std::optional<QString> codigoCliente{};
    std::optional<QString> nombreComercial{};
    bool activa = true;
    FechaHora fechaCreacion{};
    std::optional<FechaHora> fechaActualizacion{};  // last change on the server

    // A copy with another id.
    EmpresaModel copyWith(std::optional<QString> nuevoId) const;

    // The request payload: "id", "nombre", "nit", "codigoCliente", "nombreComercial", "activa"
    // (boolean). The dates are never sent.
    Json mapaParaApi() const;

    // A company of the server. Keys camelCase first, then snake_case ("codigoCliente",
    // "codigo_cliente"); a missing id, name or NIT is the empty text; "activa" is true only for
    // true, 1 or "1"; a missing creation date is now. The five texts must be JSON strings and
    // the dates readable ISO-8601 (without zone: local time), else ErrorFormato.
    static EmpresaModel fromMap(const Json& mapa);

    bool operator==(const EmpresaModel&) const = default;
};

}  // namespace korvan
