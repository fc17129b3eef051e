#pragma once

#include "plataforma/servicios_plataforma.h"

#include <memory>

namespace korvan::anfitrion {

// The real platform services, registered in the order the application expects: network state,
// file selection, secure storage, printing, then the process layer. The host hands them to the
// entry point.
std::shared_ptr<plataforma::ServiciosPlataforma> registrarServiciosDePlataforma();

}  // namespace korvan::anfitrion
