#pragma once

#include "plataforma/servicios_plataforma.h"

namespace korvan::anfitrion {

// Network state from QNetworkInformation (the backend with reachability). Without a backend
// the machine is assumed online: the answer of the server decides.
class EstadoRedQt : public plataforma::EstadoRed {
    Q_OBJECT
public:
    EstadoRedQt();
    bool hayRed() const override;
};

}  // namespace korvan::anfitrion
