/*
 * Chooses a dark or light title bar from the user's Windows app theme and applies it through DWM.
 * The main window calls aplicarTemaBarraTitulo once its native window exists. It calls it again
 * whenever esCambioDeColores recognises a colour-change message, so the bar follows the setting
 * while the program runs.
 */
#include "tema.h"

#ifdef _WIN32
#include <windows.h>
#include <dwmapi.h>
#endif

namespace korvan::anfitrion {

std::optional<bool> barraTituloOscura(std::optional<std::uint32_t> appsUseLightTheme) {
    if (!appsUseLightTheme) return std::nullopt;
    // Any non-zero value, not only 1, counts as light.
    return *appsUseLightTheme == 0;
}

#ifdef _WIN32
namespace {
std::optional<std::uint32_t> leerAppsUseLightTheme() {
    DWORD valor = 0;
    DWORD tamano = sizeof(valor);
    const LSTATUS r = ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &valor, &tamano);
    // A missing value, or one that is not a DWORD, gives nothing, and the title bar is left
    // unchanged.
    if (r != ERROR_SUCCESS) return std::nullopt;
    return static_cast<std::uint32_t>(valor);
}
constexpr DWORD kUsarModoOscuroInmersivo = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE
}  // namespace

void aplicarTemaBarraTitulo(void* ventanaNativa) {
    const auto oscura = barraTituloOscura(leerAppsUseLightTheme());
    if (!oscura) return;
    const BOOL valor = *oscura ? TRUE : FALSE;
    ::DwmSetWindowAttribute(static_cast<HWND>(ventanaNativa), kUsarModoOscuroInmersivo, &valor, sizeof(valor));
}

bool esCambioDeColores(unsigned mensaje) { return mensaje == WM_DWMCOLORIZATIONCOLORCHANGED; }
#endif

}  // namespace korvan::anfitrion
