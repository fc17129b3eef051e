#pragma once

// Console and COM set-up of the Windows process. On other systems standard output already
// goes to the terminal the program was started from, and these do nothing.

namespace korvan::anfitrion {

// Attaches to the parent process's console; without one, opens a new console when a debugger
// is attached. Standard output and error then write to that console.
void prepararConsola();
// Single-threaded COM apartment for the GUI thread (result ignored) and its release.
void iniciarCom();
void terminarCom();

}  // namespace korvan::anfitrion
