/*
 * Decides where a Windows process's standard output and error go, and opens the GUI thread's COM
 * apartment; on other systems all three functions are empty. prepararConsola prefers the parent's
 * console and opens a new one only when there is none and a debugger is attached.
 */
#include "consola.h"

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <io.h>
#include <iostream>
#endif

namespace korvan::anfitrion {

#ifdef _WIN32
namespace {
void abrirConsolaDepuracion() {
    if (!::AllocConsole()) return;
    FILE* flujo = nullptr;
    if (freopen_s(&flujo, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
    if (freopen_s(&flujo, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
    // Keeps the C++ streams writing through the reopened C streams.
    std::ios::sync_with_stdio();
}
}  // namespace

void prepararConsola() {
    // When attaching fails and no debugger is present, control falls through; GetConsoleWindow
    // then gives null and the streams are left as they were.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) {
        abrirConsolaDepuracion();
        return;
    }
    // Attached to the parent's console: point the C streams at it.
    FILE* flujo = nullptr;
    if (::GetConsoleWindow() != nullptr) {
        freopen_s(&flujo, "CONOUT$", "w", stdout);
        freopen_s(&flujo, "CONOUT$", "w", stderr);
        std::ios::sync_with_stdio();
    }
}

void iniciarCom() { (void)::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
void terminarCom() { ::CoUninitialize(); }
#else
void prepararConsola() {}
void iniciarCom() {}
void terminarCom() {}
#endif

}  // namespace korvan::anfitrion
