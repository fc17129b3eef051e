#pragma once

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace korvan {

// One hand tool of the company's register (table inventario_herramientas,
// "inventario_herramientas.php"), or a number of identical units of it. The state is free text;
// "INACTIVO" marks a deleted tool, which keeps its row.
struct InventarioHerramientaModel {
    // Made on this device: the current microseconds as decimal text; downloaded: the server's.
    std::optional<QString> id{};
    QString codigoInterno{};
    QString nombre{};
    std::optional<QString> marca{};
    std::optional<QString> modelo{};
    std::optional<QString> serial{};
    QString estado{};
    std::int64_t cantidad = 1;
    // A user of the directory; none: unassigned.
    std::optional<QString> responsableUsuarioId{};
    std::optional<QString> observaciones{};
    FechaHora fechaActualizacion{};

    inline static const QString kInactivo = QStringLiteral("INACTIVO");

    // A whole decimal number with an optional sign, blanks around it ignored ("7", "-2", "+3");
    // none for anything else ("2.5", "3.0", "7a", "", a number beyond 64 bits).
    static std::optional<std::int64_t> leerEntero(const QString& texto);
    // A whole number in the JSON value's own form: an integer as it is, a text read by
    // `leerEntero`; none for anything else (3.0 and "2.5" included).
    static std::optional<std::int64_t> enteroDe(const Json& valor);

    // A tool of the server: "id" trimmed (blank: none); "codigoInterno", else "codigo_interno",
    // untrimmed (neither: empty); "nombre" untrimmed; brand, model, serial and remarks trimmed
    // (empty: none); "estado" untrimmed ("Activo" when absent or null); "cantidad" by `enteroDe`
    // (else 1); "responsableUsuarioId", else "responsable_usuario_id", trimmed; the change time of
    // "fechaActualizacion", else "fecha_actualizacion" (local without a zone; absent or unreadable:
    // now). The second key of a pair is read when the first is absent or null.
    static InventarioHerramientaModel fromApiMap(const Json& mapa);
    // The request map: the eleven keys of the wire record in order, "cantidad" a number, the
    // change time as local ISO-8601 without a zone, absent optional values as null (sent as
    // empty text).
    Json mapaParaApi() const;

    // The deleted form of the tool: state "INACTIVO", changed at `cuando`.
    InventarioHerramientaModel inactiva(FechaHora cuando) const;

    bool operator==(const InventarioHerramientaModel&) const = default;
};

}  // namespace korvan
