#include "services/servicios_maestros.h"

namespace korvan {

EmpresaRecibida EmpresasEnServidor::leer(const Json& mapa) {
    const auto presente = [&mapa](std::string_view clave) {
        const Json* v = json::miembro(mapa, clave);
        return v && !v->is_null();
    };
    return EmpresaRecibida{EmpresaModel::fromMap(mapa), presente("fechaCreacion") || presente("fecha_creacion")};
}

}  // namespace korvan
