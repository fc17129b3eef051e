#pragma once

// The few calls on files that the application makes to the operating system itself, where
// Windows and other systems differ. Qt-free, so that CTest compiles their Windows branch with
// MinGW as it compiles the host's Windows pieces (the Windows build of the toolkit is not at
// hand there).

#include <cstdio>
#include <string>

namespace korvan::plataforma {

// A new descriptor of the same open file (dup; _dup on Windows); -1 when it fails.
int duplicarDescriptor(int descriptor);
// A stream that reads `descriptor` in binary mode and takes it over (fdopen); when it cannot be
// made the descriptor is closed and the answer is none.
std::FILE* flujoDeLectura(int descriptor);
// Forces what was written through `descriptor` onto the disk (fsync; _commit on Windows). Only
// a best effort: a failure is not reported.
void forzarADisco(int descriptor);
// Renames the file `desde` onto `hacia` (paths in UTF-16). Empty when done; otherwise the
// system's description of the failure.
std::string renombrar(const std::u16string& desde, const std::u16string& hacia);

}  // namespace korvan::plataforma
