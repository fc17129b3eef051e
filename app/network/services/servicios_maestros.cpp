/*
 * Reads a company from the server's map, and recognises a failed deletion that means the company
 * is already gone on the server. Error codes and messages are compared after folding case and
 * accents, so both spellings match.
 */
#include "services/servicios_maestros.h"

#include "services/api/respuesta_api.h"

namespace korvan {

EmpresaRecibida EmpresasEnServidor::leer(const Json& mapa) {
    const auto presente = [&mapa](std::string_view clave) {
        const Json* v = json::miembro(mapa, clave);
        return v && !v->is_null();
    };
    // Either key counts, and a present but null member counts as absent, so {"fechaCreacion":
    // null} gives false.
    return EmpresaRecibida{EmpresaModel::fromMap(mapa), presente("fechaCreacion") || presente("fecha_creacion")};
}

namespace {
// Lower case without accents, so that "No se encontró" and "no se encontro" read alike.
QString plegado(const QString& texto) {
    // Decomposing with NFD splits "ó" into "o" plus a combining accent, which the loop then drops:
    // "Encontró" becomes "encontro".
    const QString descompuesto = texto.toLower().normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(descompuesto.size());
    for (const QChar c : descompuesto) {
        if (c.category() != QChar::Mark_NonSpacing) r += c;
    }
    return r;
}

bool contieneAlguno(const QString& texto, std::initializer_list<const char*> partes) {
    for (const char* parte : partes) {
        // A plain substring test, so "no_encontrad" matches "empresa_no_encontrada"; the parts
        // must already be lower case without accents.
        if (texto.contains(QLatin1String(parte))) return true;
    }
    return false;
}
}  // namespace

bool EmpresasEnServidor::diceEmpresaInexistente(const ApiException& error) {
    // The body must decode as a JSON object, so a 404 with an HTML or empty body is false before
    // the code is examined.
    if (error.statusCode() != 404 || !error.body() || !respuesta_api::decodificarObjetoJson(*error.body())) return false;
    const QString codigo = plegado(error.code().value_or(QString()));
    if (contieneAlguno(codigo, {"no_encontrad", "not_found", "notfound", "no_existe", "inexistente"})) return true;
    const QString mensaje = plegado(error.message());
    // The message needs both a subject and a negation: "Registro no existe" is true, "no existe"
    // alone is false.
    return contieneAlguno(mensaje, {"empresa", "registro", "record", "company"}) &&
           contieneAlguno(mensaje, {"no encontrad", "no se encontro", "no existe", "inexistente", "not found",
                                    "does not exist"});
}

}  // namespace korvan
