/*
 * Builds copies of a client site with chosen fields replaced, and converts sites to and from the
 * server's maps. mapaParaApi is the single source of the outgoing values, and mapaActualizacion
 * only reorders its keys. A field added to one must therefore be added to the other's key list.
 */
#include "models/ubicacion_model.h"

#include "models/campos_api.h"

namespace korvan {

UbicacionModel UbicacionModel::copyWith(const CambiosUbicacion& c) const {
    UbicacionModel u = *this;
    // Only the four fields of CambiosUbicacion can change; name, address, city, department and
    // contact details always carry over from the original.
    if (c.id) u.id = c.id;
    if (c.empresaId) u.empresaId = c.empresaId;
    if (c.tipo) u.tipo = *c.tipo;
    if (c.activa) u.activa = *c.activa;
    return u;
}

Json UbicacionModel::mapaParaApi() const {
    return Json{
        {"id", campos_api::textoONulo(id)},
        {"empresaId", campos_api::textoONulo(empresaId)},
        {"nombre", campos_api::textoONulo(nombre)},
        {"tipo", json::utf8(tipo)},
        {"direccion", json::utf8(direccion)},
        {"ciudad", json::utf8(ciudad)},
        {"departamento", json::utf8(departamento)},
        {"telefono", campos_api::textoONulo(telefono)},
        {"correo", campos_api::textoONulo(correo)},
        {"activa", activa},
    };
}

Json UbicacionModel::mapaActualizacion() const {
    const Json base = mapaParaApi();
    Json mapa = Json::object();
    for (const char* clave :
         {"id", "empresaId", "nombre", "direccion", "ciudad", "departamento", "telefono", "correo", "tipo", "activa"}) {
        // at() throws if a listed key is not in the base map, so this list must stay in step with
        // mapaParaApi.
        mapa[clave] = base.at(clave);
    }
    return mapa;
}

UbicacionModel UbicacionModel::desdeApi(const Json& mapa) {
    UbicacionModel u;
    u.id = json::textoFormaDe(mapa, "id");
    u.empresaId = campos_api::textoFormaDeAlguna(mapa, {"empresaId", "empresa_id"});
    u.nombre = json::textoFormaDe(mapa, "nombre");
    // The default is applied before upper-casing, so "sede" becomes "SEDE" and a missing type
    // becomes "EMPRESA".
    u.tipo = json::textoFormaDe(mapa, "tipo").value_or(TipoUbicacion::empresa).toUpper();
    u.direccion = json::textoFormaDe(mapa, "direccion").value_or(QString());
    u.ciudad = json::textoFormaDe(mapa, "ciudad").value_or(QString());
    u.departamento = json::textoFormaDe(mapa, "departamento").value_or(QString());
    u.telefono = json::textoFormaDe(mapa, "telefono");
    u.correo = json::textoFormaDe(mapa, "correo");
    u.activa = campos_api::bandera(mapa, "activa");
    return u;
}

}  // namespace korvan
