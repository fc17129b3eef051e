#pragma once

// Light or dark title bar from the user's Windows setting. Qt-free.

#include <cstdint>
#include <optional>

namespace korvan::anfitrion {

// The title bar is dark exactly when AppsUseLightTheme is 0; a missing or unreadable value
// leaves the system default (nothing).
std::optional<bool> barraTituloOscura(std::optional<std::uint32_t> appsUseLightTheme);

#ifdef _WIN32
// Reads HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize\AppsUseLightTheme and
// sets DWMWA_USE_IMMERSIVE_DARK_MODE on the window accordingly; does nothing when unreadable.
void aplicarTemaBarraTitulo(void* ventanaNativa);
// True for the window message that announces a change of the system colours.
bool esCambioDeColores(unsigned mensaje);
#endif

}  // namespace korvan::anfitrion
