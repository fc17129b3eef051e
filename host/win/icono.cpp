/*
 * Reads one size of the executable's icon as 32-bit pixels, which the main window then hands to
 * Qt. The icon is loaded at the requested side and its colour bitmap is copied out through
 * GetDIBits. Every handle created here is released before the function returns.
 */
#include "icono.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace korvan::anfitrion {

#ifdef _WIN32
std::vector<std::uint32_t> imagenIconoDelEjecutable(int grupo, int lado) {
    const auto icono = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(grupo), IMAGE_ICON, lado, lado,
                                                       LR_DEFAULTCOLOR));
    if (!icono) return {};
    std::vector<std::uint32_t> pixeles;
    ICONINFO info{};
    if (::GetIconInfo(icono, &info)) {
        if (info.hbmColor) {
            // A 32-bit icon's colour bitmap carries its alpha; read it as 32-bit rows, top row first.
            BITMAPINFO formato{};
            formato.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            formato.bmiHeader.biWidth = lado;
            // A negative height asks for a top-down image, so element 0 of the vector is the
            // top-left pixel.
            formato.bmiHeader.biHeight = -lado;
            formato.bmiHeader.biPlanes = 1;
            formato.bmiHeader.biBitCount = 32;
            formato.bmiHeader.biCompression = BI_RGB;
            // Sized before GetDIBits, which writes lado * lado 32-bit pixels into it; at a side of
            // 256 that is 65536 pixels.
            pixeles.resize(static_cast<std::size_t>(lado) * static_cast<std::size_t>(lado));
            HDC pantalla = ::GetDC(nullptr);
            const int filas = ::GetDIBits(pantalla, info.hbmColor, 0, static_cast<UINT>(lado), pixeles.data(), &formato, DIB_RGB_COLORS);
            ::ReleaseDC(nullptr, pantalla);
            // A partial copy is discarded rather than returned half filled, so the caller gets an
            // empty vector and skips this size.
            if (filas != lado) pixeles.clear();
            ::DeleteObject(info.hbmColor);
        }
        // GetIconInfo hands out both bitmaps for the caller to delete, so each is deleted whether
        // or not it was read.
        if (info.hbmMask) ::DeleteObject(info.hbmMask);
    }
    ::DestroyIcon(icono);
    return pixeles;
}
#endif

}  // namespace korvan::anfitrion
