/*
 * Thin wrappers over descriptor and file calls that pick the Windows CRT name or the POSIX name at
 * compile time. flujoDeLectura closes the descriptor itself when no stream can be made,
 * forzarADisco discards the call's result, and renombrar turns the error code into the system's
 * message text.
 */
#include "plataforma/archivos_sistema.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace korvan::plataforma {

int duplicarDescriptor(int descriptor) {
#ifdef _WIN32
    return ::_dup(descriptor);
#else
    return ::dup(descriptor);
#endif
}

std::FILE* flujoDeLectura(int descriptor) {
#ifdef _WIN32
    std::FILE* flujo = ::_fdopen(descriptor, "rb");
    if (flujo == nullptr) ::_close(descriptor);
#else
    std::FILE* flujo = ::fdopen(descriptor, "rb");
    if (flujo == nullptr) ::close(descriptor);
#endif
    return flujo;
}

void forzarADisco(int descriptor) {
#ifdef _WIN32
    (void)::_commit(descriptor);
#else
    (void)::fsync(descriptor);
#endif
}

std::string renombrar(const std::u16string& desde, const std::u16string& hacia) {
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(desde), std::filesystem::path(hacia), error);
    return error ? error.message() : std::string();
}

}  // namespace korvan::plataforma
