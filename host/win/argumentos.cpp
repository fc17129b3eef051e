/*
 * Turns the process's UTF-16 command line into UTF-8 arguments for the application.
 * recogerArgumentos splits the Windows command line, copies each piece into a u16string, frees the
 * system's array and passes the list to argumentosParaAplicacion. That function drops the program
 * path and converts each remaining argument with utf16AUtf8.
 */
#include "argumentos.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace korvan::anfitrion {

std::string utf16AUtf8(const char16_t* texto, std::size_t longitud) {
    if (!texto || longitud == 0) return {};
    if (longitud > kMaxUnidadesArgumento) longitud = kMaxUnidadesArgumento;
    std::string salida;
    // Three UTF-8 bytes per unit is the most a lone unit needs, and a surrogate pair takes two
    // units for four bytes, so the reservation always covers the output.
    salida.reserve(longitud * 3);
    for (std::size_t i = 0; i < longitud; ++i) {
        char32_t c = texto[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate as the last unit has no partner, so the whole text becomes empty;
            // this includes one left last by the 32767-unit cut.
            if (i + 1 >= longitud) return {};
            const char32_t bajo = texto[i + 1];
            if (bajo < 0xDC00 || bajo > 0xDFFF) return {};
            // Example: the pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which
            // the last branch below writes as four bytes.
            c = 0x10000 + ((c - 0xD800) << 10) + (bajo - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return {};
        }
        if (c < 0x80) {
            salida += static_cast<char>(c);
        } else if (c < 0x800) {
            salida += static_cast<char>(0xC0 | (c >> 6));
            salida += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            salida += static_cast<char>(0xE0 | (c >> 12));
            salida += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            salida += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            salida += static_cast<char>(0xF0 | (c >> 18));
            salida += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            salida += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            salida += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return salida;
}

std::string utf16AUtf8(const std::u16string& texto) { return utf16AUtf8(texto.data(), texto.size()); }

std::vector<std::string> argumentosParaAplicacion(const std::vector<std::u16string>& lineaDeOrdenes) {
    std::vector<std::string> salida;
    // Starting at index 1 skips the program path, so an empty list, or one holding only the path,
    // gives no arguments.
    for (std::size_t i = 1; i < lineaDeOrdenes.size(); ++i) salida.push_back(utf16AUtf8(lineaDeOrdenes[i]));
    return salida;
}

#ifdef _WIN32
std::vector<std::string> recogerArgumentos() {
    int cuantos = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &cuantos);
    if (argv == nullptr) return {};
    std::vector<std::u16string> linea;
    linea.reserve(static_cast<std::size_t>(cuantos));
    for (int i = 0; i < cuantos; ++i) {
        const auto* p = reinterpret_cast<const char16_t*>(argv[i]);
        linea.emplace_back(p);
    }
    ::LocalFree(argv);
    return argumentosParaAplicacion(linea);
}
#endif

}  // namespace korvan::anfitrion
