#pragma once

// What the push engine publishes about its passes, for the synchronisation panel and the
// module banners.

#include "utils/fecha_hora.h"

#include <QObject>

#include <cstdint>
#include <optional>

namespace korvan {

struct EstadoSincronizacion {
    bool sincronizando = false;                      // a pass is running
    std::int64_t sincronizadas = 0;                  // operations sent since the engine was built
    std::optional<FechaHora> ultimaSincronizacion{};  // end of the last complete pass (local time)
    bool ultimaPasadaCompleta = true;    // the last pass ran to its end with no error and nothing deferred
    bool ultimaPasadaFinalizada = true;  // the last pass ran to its end
    int conErrorUltimaPasada = 0;        // operations of the last pass whose send failed
    int aplazadasUltimaPasada = 0;       // deferred: permanent conflict, retry wait, missing parent
    int aisladasUltimaPasada = 0;        // skipped: of no user or of another user (never incomplete)

    bool operator==(const EstadoSincronizacion&) const = default;
};

// The current value and its change notice: every publication replaces the value and notifies.
class EstadoSincronizacionObservable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const EstadoSincronizacion& valor() const { return _valor; }
    void publicar(EstadoSincronizacion valor) {
        _valor = std::move(valor);
        Q_EMIT cambiado(_valor);
    }
Q_SIGNALS:
    void cambiado(const korvan::EstadoSincronizacion& estado);

private:
    EstadoSincronizacion _valor;
};

}  // namespace korvan
