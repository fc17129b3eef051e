/*
 * Maps each laboratory state text to a rank through one fixed table and uses those ranks to settle
 * proposed changes. Two pending texts share rank 0, and the singular and plural "ready" texts
 * share rank 5. A proposal with an unknown rank on either side passes through unchanged.
 */
#include "laboratorio/estados_laboratorio.h"

#include <array>
#include <utility>

namespace korvan {

namespace {
struct EstadoConRango {
    const char16_t* texto;
    int rango;
};

constexpr std::array<EstadoConRango, 10> kEstados{{
    {u"Ingresado al laboratorio", 0},
    {u"Pendiente de recepción", 0},
    {u"Recibido", 1},
    {u"En diagnóstico", 2},
    {u"En intervención", 3},
    {u"Finalizado", 4},
    {u"Listo para entrega", 5},
    {u"Listos para entrega", 5},
    {u"Enviado", 6},
    {u"Entregado", 7},
}};
}  // namespace

std::optional<int> EstadosLaboratorio::rango(const std::optional<QString>& estado) {
    const QString texto = estado.value_or(QString()).trimmed();
    for (const EstadoConRango& e : kEstados) {
        if (texto == QStringView(e.texto)) return e.rango;
    }
    return std::nullopt;
}

QString EstadosLaboratorio::resultante(const std::optional<QString>& actual, const QString& propuesto) {
    const std::optional<int> rangoActual = rango(actual);
    const std::optional<int> rangoPropuesto = rango(propuesto);
    // Example: actual "Enviado" (6) with proposed "Recibido" (1) keeps "Enviado".
    if (!rangoActual || !rangoPropuesto || *rangoPropuesto >= *rangoActual) return propuesto;
    const bool vuelveATrabajo =
        propuesto == QStringLiteral("En diagnóstico") || propuesto == QStringLiteral("En intervención");
    // actual holds a value here, since its rank was found.
    if (actual->trimmed() == QStringLiteral("Finalizado") && vuelveATrabajo) return propuesto;
    return *actual;
}

bool EstadosLaboratorio::esListoParaEntrega(const std::optional<QString>& estado) { return rango(estado) == 5; }

}  // namespace korvan
