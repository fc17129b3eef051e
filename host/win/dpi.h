#pragma once

// Window placement by monitor DPI. Qt-free: shared by the Windows build and the tests.

namespace korvan::anfitrion {

inline constexpr unsigned kDpiBase = 96;

struct Rectangulo {
    int x = 0;
    int y = 0;
    int ancho = 0;
    int alto = 0;
    bool operator==(const Rectangulo&) const = default;
};

// Logical value times DPI / 96, truncated toward zero.
int escalarPorDpi(int logico, unsigned dpi);
// The window rectangle in physical pixels for a logical origin and size on a monitor of `dpi`
// (a DPI of 0 counts as 96).
Rectangulo rectanguloVentana(int x, int y, int ancho, int alto, unsigned dpi);

#ifdef _WIN32
// DPI of the monitor nearest to the point (96 when the system cannot tell).
unsigned dpiDelMonitorEn(int x, int y);
#endif

}  // namespace korvan::anfitrion
