/*
 * Converts logical window coordinates into physical pixels for a given DPI and, on Windows, asks
 * the system for the DPI of the monitor nearest a point. The main window's abrir passes
 * rectanguloVentana a DPI taken from Qt's device pixel ratio.
 */
#include "dpi.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace korvan::anfitrion {

int escalarPorDpi(int logico, unsigned dpi) {
    // Example: at 144 DPI the scale is 1.5, so 1280 gives 1920 and 10 gives 15; a DPI of 0 counts
    // as 96 and leaves values unchanged.
    const double escala = static_cast<double>(dpi == 0 ? kDpiBase : dpi) / static_cast<double>(kDpiBase);
    return static_cast<int>(logico * escala);
}

Rectangulo rectanguloVentana(int x, int y, int ancho, int alto, unsigned dpi) {
    return {escalarPorDpi(x, dpi), escalarPorDpi(y, dpi), escalarPorDpi(ancho, dpi), escalarPorDpi(alto, dpi)};
}

#ifdef _WIN32
unsigned dpiDelMonitorEn(int x, int y) {
    const POINT punto{x, y};
    HMONITOR monitor = ::MonitorFromPoint(punto, MONITOR_DEFAULTTONEAREST);
    // GetDpiForMonitor lives in shcore.dll, which older systems lack: load it when present.
    HMODULE shcore = ::LoadLibraryA("Shcore.dll");
    // Stays 96 when the DLL or the function is missing, when the call fails, or when it reports a
    // DPI of 0.
    unsigned dpi = kDpiBase;
    if (shcore != nullptr) {
        using Funcion = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
        auto obtener = reinterpret_cast<Funcion>(reinterpret_cast<void*>(::GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT dx = 0, dy = 0;
        // 0 is MDT_EFFECTIVE_DPI.
        if (obtener != nullptr && SUCCEEDED(obtener(monitor, 0, &dx, &dy)) && dx != 0) dpi = dx;
        ::FreeLibrary(shcore);
    }
    return dpi;
}
#endif

}  // namespace korvan::anfitrion
