#pragma once

// Starting and ending processes on Windows. Qt-free so that the Windows build and the tests
// share it: the path of the script host, the command line and the environment block are plain
// text rules tested on every system; the calls into the system exist only on Windows.

#include <string>
#include <utility>
#include <vector>

namespace korvan::anfitrion {

// The Windows script host (PowerShell) under the system folder (e.g. "C:\Windows\System32"):
// "<carpeta>\WindowsPowerShell\v1.0\powershell.exe". Started by that absolute path only, so no
// program of the same name earlier in the search path can run in its place. Empty when the
// folder is empty or not absolute (drive letter and "\", or a "\\" share).
std::u16string rutaAnfitrionScripts(const std::u16string& carpetaSistema);

// One argument written so that the command-line reading of Windows programs (CommandLineToArgvW
// and the C runtime's) gives it back unchanged: as it is when it holds no blank, tab, line end or
// '"' and is not empty; otherwise between '"', with every '"' escaped and the backslashes before
// a '"' (or before the closing one) doubled. Every other character, apostrophes and typographic
// quotes included, passes as it is.
std::u16string citarArgumento(const std::u16string& argumento);

// The command line: the program between '"' (a path holds none), then each argument quoted by
// citarArgumento, separated by one blank.
std::u16string lineaDeOrdenes(const std::u16string& programa, const std::vector<std::u16string>& argumentos);

// The environment block of a new process: each of `actuales` ("NAME=value") except those that
// `agregados` name (compared without regard to ASCII case), then `agregados` in their order, each
// "NAME=value" ended by a NUL, the block ended by one more.
std::u16string bloqueEntorno(const std::vector<std::u16string>& actuales,
                             const std::vector<std::pair<std::u16string, std::u16string>>& agregados);

// Whether this is the Windows build. The functions below marked "Windows only" are declared in
// every build but defined only in the Windows one: code calls them under
// `if constexpr (kEnWindows)`, so that every build compiles that code and none but the Windows
// build needs them.
#ifdef _WIN32
inline constexpr bool kEnWindows = true;
#else
inline constexpr bool kEnWindows = false;
#endif

// Windows only: GetSystemDirectoryW; empty when it fails.
std::u16string carpetaSistema();

// Windows only: CreateProcessW of `programa` (an absolute path, never searched) with the command line of
// `argumentos`, the environment of this process plus `agregados` (none: inherited as it is) and
// default options. Gives the new process's id, or 0 with `error` set to GetLastError.
unsigned long iniciarProceso(const std::u16string& programa, const std::vector<std::u16string>& argumentos,
                             const std::vector<std::pair<std::u16string, std::u16string>>& agregados,
                             unsigned long& error);

// Ends the process `id` at once (TerminateProcess with exit code 1; elsewhere SIGKILL); false
// when it cannot be opened or ended.
bool terminarProceso(unsigned long id);

// Windows only: GetCurrentProcessId.
unsigned long idProcesoPropio();
// Windows only: GetModuleFileNameW of this executable; empty when it fails.
std::u16string ejecutablePropio();
// Ends this process at once with `codigo`, without running any clean-up (ExitProcess; elsewhere
// _Exit).
[[noreturn]] void salirDelProceso(int codigo);

}  // namespace korvan::anfitrion
