#pragma once

namespace korvan::anfitrion {

// Registers the real platform services in the order the application expects: network state,
// file selection, secure storage, printing.
void registrarServiciosDePlataforma();

}  // namespace korvan::anfitrion
