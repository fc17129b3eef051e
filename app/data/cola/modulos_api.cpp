/*
 * Reads a family's module token from the build settings on every call.
 */
#include "cola/modulos_api.h"

#include "ajustes.h"

namespace korvan {

QString ModuloApi::token() const { return ajustes::tokenModulo(familiaToken); }

}  // namespace korvan
