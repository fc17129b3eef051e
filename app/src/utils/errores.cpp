/*
 * Gives the message shown to the user for a captured exception: a Korvan error's own user message,
 * and a generic retry message for anything else or for none.
 */
#include "utils/errores.h"

namespace korvan {

QString textoParaUsuario(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const ErrorKorvan& e) {
        return e.mensajeUsuario();
    } catch (...) {
    }
    return QStringLiteral("Ocurrió un error inesperado. Intenta de nuevo.");
}

}  // namespace korvan
