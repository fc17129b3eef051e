#pragma once

// Command-line arguments of the host. Qt-free so that the Windows build and the tests share it.

#include <cstddef>
#include <string>
#include <vector>

namespace korvan::anfitrion {

// Longest text, in UTF-16 units, that is converted; the rest is cut off.
inline constexpr std::size_t kMaxUnidadesArgumento = 32767;

// UTF-16 to UTF-8. Nothing or an empty text gives "". Only the first 32767 units are read. A
// text that is not valid UTF-16 (a lone surrogate) gives "" as a whole.
std::string utf16AUtf8(const char16_t* texto, std::size_t longitud);
std::string utf16AUtf8(const std::u16string& texto);

// The arguments the application receives: every argument but the first (the program path),
// in order, each converted with utf16AUtf8 (an invalid one still takes its place as "").
std::vector<std::string> argumentosParaAplicacion(const std::vector<std::u16string>& lineaDeOrdenes);

#ifdef _WIN32
// Reads the process's command line (CommandLineToArgvW over GetCommandLineW); the empty list
// when it cannot be split.
std::vector<std::string> recogerArgumentos();
#endif

}  // namespace korvan::anfitrion
