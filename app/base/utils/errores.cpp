/*
 * Gives the text a screen shows for any caught error, with a generic fallback.
 */
#include "utils/errores.h"

namespace korvan {

QString textoParaUsuario(std::exception_ptr error) {
    return textoParaUsuarioSi<ErrorKorvan>(error, QStringLiteral("Ocurrió un error inesperado. Intenta de nuevo."));
}

}  // namespace korvan
