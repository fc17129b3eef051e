#pragma once

// The laboratory states an item passes through, in order, and the rule that decides which state
// an item ends up in when a step proposes a new one. States travel and are stored as their texts;
// there is no numeric code outside this table.

#include <QString>

#include <optional>

namespace korvan {

class EstadosLaboratorio {
public:
    EstadosLaboratorio() = delete;

    // The rank of a state (0 .. 7), looked up by its exact text once surrounding white space is
    // removed; none for any other text, the empty text or none.
    static std::optional<int> rango(const std::optional<QString>& estado);
    // The state to store when `propuesto` is proposed for an item in `actual`: always one of the
    // two arguments as given. The proposal wins unless it is a step back; the one step back
    // allowed is from "Finalizado" to "En diagnóstico" or "En intervención".
    static QString resultante(const std::optional<QString>& actual, const QString& propuesto);
    // True for the two texts of rank 5 ("Listo para entrega", "Listos para entrega").
    static bool esListoParaEntrega(const std::optional<QString>& estado);
};

}  // namespace korvan
