#pragma once

// The main window's icon as the executable's resources hold it. Qt-free, so that MinGW compiles
// its Windows side; the window hands the pixels to Qt.

#include <cstdint>
#include <vector>

namespace korvan::anfitrion {

// The icon group of korvan_app's resources: one 32-bit image with alpha for each of these sizes
// (drawn at build time by tools/icono).
inline constexpr int kGrupoIcono = 101;
inline constexpr int kLadosIcono[] = {16, 24, 32, 48, 64, 128, 256};

// Windows only (declared everywhere, called under `if constexpr (kEnWindows)`): the image of the
// executable's icon group `grupo` that LoadImageW gives for `lado` x `lado` pixels, as
// `lado` * `lado` pixels 0xAARRGGBB (alpha not premultiplied) from the top row down; empty when
// the group or its colour bitmap cannot be read.
std::vector<std::uint32_t> imagenIconoDelEjecutable(int grupo, int lado);

}  // namespace korvan::anfitrion
