/*
 * Builds, as plain text, what starting a Windows process needs: the script host's path, a quoted
 * command line and an environment block. On Windows, iniciarProceso hands these to CreateProcessW,
 * building the command line with lineaDeOrdenes. It builds an environment block with bloqueEntorno
 * over a snapshot of the current variables only when variables are added. The file also ends
 * another process by id or the current one at once.
 */
#include "procesos.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <cstdlib>
#include <limits>
#include <sys/types.h>
#endif

namespace korvan::anfitrion {

namespace {

// Only A to Z are folded; other letters, accented ones included, must match exactly.
char16_t minusculaAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool mismoNombre(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (minusculaAscii(a[i]) != minusculaAscii(b[i])) return false;
    }
    return true;
}

std::u16string nombreVariable(const std::u16string& variable) {
    // Variables of the drive folders ("=C:=C:\x") begin with '=': their name runs to the second.
    const std::size_t igual = variable.find(u'=', 1);
    return igual == std::u16string::npos ? variable : variable.substr(0, igual);
}

}  // namespace

std::u16string rutaAnfitrionScripts(const std::u16string& carpetaSistema) {
    if (carpetaSistema.empty()) return {};
    // Example: "C:\Windows\System32" passes as a drive path, while "System32" or "C:Windows" are
    // rejected.
    const bool unidad = carpetaSistema.size() >= 3 && carpetaSistema[1] == u':' && carpetaSistema[2] == u'\\' &&
                        ((carpetaSistema[0] >= u'A' && carpetaSistema[0] <= u'Z') ||
                         (carpetaSistema[0] >= u'a' && carpetaSistema[0] <= u'z'));
    const bool compartida = carpetaSistema.size() >= 3 && carpetaSistema[0] == u'\\' && carpetaSistema[1] == u'\\';
    if (!unidad && !compartida) return {};
    std::u16string ruta = carpetaSistema;
    // A separator is added only when missing: "C:\Windows" gives
    // "C:\Windows\WindowsPowerShell\v1.0\powershell.exe".
    if (ruta.back() != u'\\') ruta += u'\\';
    return ruta + u"WindowsPowerShell\\v1.0\\powershell.exe";
}

std::u16string citarArgumento(const std::u16string& argumento) {
    // An empty argument is quoted so it does not vanish from the line; it is written as "".
    if (!argumento.empty() && argumento.find_first_of(u" \t\n\v\"") == std::u16string::npos) return argumento;
    std::u16string salida = u"\"";
    // Backslashes are counted rather than written at once, because how many to emit depends on
    // whether a quote follows.
    std::size_t barras = 0;
    for (const char16_t c : argumento) {
        if (c == u'\\') {
            ++barras;
            continue;
        }
        if (c == u'"') {
            // Example: a\"b has one backslash before the quote, so 1 * 2 + 1 = 3 backslashes
            // precede the escaped quote, and the reader gives back a\"b.
            salida.append(barras * 2 + 1, u'\\');
        } else {
            salida.append(barras, u'\\');
        }
        barras = 0;
        salida += c;
    }
    salida.append(barras * 2, u'\\');
    salida += u'"';
    return salida;
}

std::u16string lineaDeOrdenes(const std::u16string& programa, const std::vector<std::u16string>& argumentos) {
    std::u16string linea = u"\"" + programa + u"\"";
    for (const std::u16string& argumento : argumentos) {
        linea += u' ';
        linea += citarArgumento(argumento);
    }
    return linea;
}

std::u16string bloqueEntorno(const std::vector<std::u16string>& actuales,
                             const std::vector<std::pair<std::u16string, std::u16string>>& agregados) {
    std::u16string bloque;
    for (const std::u16string& variable : actuales) {
        // An empty entry would put two NULs in a row and end the block early, so it is skipped.
        if (variable.empty()) continue;
        const std::u16string nombre = nombreVariable(variable);
        bool reemplazada = false;
        // A current variable is dropped when any added name matches it, so each added variable
        // appears once, with the added value.
        for (const auto& [otro, valor] : agregados) reemplazada = reemplazada || mismoNombre(nombre, otro);
        if (reemplazada) continue;
        bloque += variable;
        bloque += u'\0';
    }
    for (const auto& [nombre, valor] : agregados) {
        bloque += nombre + u'=' + valor;
        bloque += u'\0';
    }
    // The extra NUL after the last entry's own NUL ends the block; with no entries at all the
    // block is a single NUL.
    bloque += u'\0';
    return bloque;
}

#ifdef _WIN32

namespace {
const wchar_t* ancho(const std::u16string& texto) { return reinterpret_cast<const wchar_t*>(texto.c_str()); }

std::vector<std::u16string> entornoActual() {
    std::vector<std::u16string> variables;
    wchar_t* bloque = ::GetEnvironmentStringsW();
    if (bloque == nullptr) return variables;
    // Walks the block entry by entry, each ended by a NUL, until the empty entry that ends the
    // block.
    for (const wchar_t* p = bloque; *p != L'\0';) {
        std::u16string variable(reinterpret_cast<const char16_t*>(p));
        p += variable.size() + 1;
        variables.push_back(std::move(variable));
    }
    ::FreeEnvironmentStringsW(bloque);
    return variables;
}
}  // namespace

std::u16string carpetaSistema() {
    wchar_t ruta[MAX_PATH + 1] = {};
    const UINT largo = ::GetSystemDirectoryW(ruta, MAX_PATH + 1);
    // Zero means failure, and a value above MAX_PATH is the buffer size needed, meaning the path
    // did not fit.
    if (largo == 0 || largo > MAX_PATH) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(ruta), largo);
}

unsigned long iniciarProceso(const std::u16string& programa, const std::vector<std::u16string>& argumentos,
                             const std::vector<std::pair<std::u16string, std::u16string>>& agregados,
                             unsigned long& error) {
    error = 0;
    std::u16string linea = lineaDeOrdenes(programa, argumentos);
    std::u16string entorno;
    // Without added variables the block stays empty and null is passed, so the child inherits this
    // environment unchanged.
    if (!agregados.empty()) entorno = bloqueEntorno(entornoActual(), agregados);
    STARTUPINFOW inicio{};
    inicio.cb = sizeof(inicio);
    PROCESS_INFORMATION proceso{};
    // The command line is passed through a local copy because CreateProcessW may write into it;
    // CREATE_UNICODE_ENVIRONMENT marks the block as UTF-16.
    const BOOL creado = ::CreateProcessW(ancho(programa), reinterpret_cast<wchar_t*>(linea.data()), nullptr, nullptr, FALSE,
                                         CREATE_UNICODE_ENVIRONMENT, entorno.empty() ? nullptr : entorno.data(), nullptr,
                                         &inicio, &proceso);
    if (!creado) {
        error = ::GetLastError();
        return 0;
    }
    ::CloseHandle(proceso.hThread);
    ::CloseHandle(proceso.hProcess);
    return proceso.dwProcessId;
}

bool terminarProceso(unsigned long id) {
    HANDLE proceso = ::OpenProcess(PROCESS_TERMINATE, FALSE, id);
    if (proceso == nullptr) return false;
    const BOOL terminado = ::TerminateProcess(proceso, 1);
    ::CloseHandle(proceso);
    return terminado != FALSE;
}

unsigned long idProcesoPropio() { return ::GetCurrentProcessId(); }

std::u16string ejecutablePropio() {
    std::u16string ruta(32768, u'\0');
    const DWORD largo = ::GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(ruta.data()), 32768);
    // A length equal to the buffer size means the path was cut off, so it is treated as
    // unavailable.
    if (largo == 0 || largo >= 32768) return {};
    ruta.resize(largo);
    return ruta;
}

void salirDelProceso(int codigo) { ::ExitProcess(static_cast<UINT>(codigo)); }

#else

bool terminarProceso(unsigned long id) {
    // Only one process: an id that does not fit would name a process group (or every process).
    if (id == 0 || id > static_cast<unsigned long>(std::numeric_limits<pid_t>::max())) return false;
    // SIGKILL cannot be caught or ignored, so the process ends at once, as with TerminateProcess.
    return ::kill(static_cast<pid_t>(id), SIGKILL) == 0;
}

void salirDelProceso(int codigo) { std::_Exit(codigo); }

#endif

}  // namespace korvan::anfitrion
