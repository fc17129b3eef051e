/*
 * Converts a report's photo list to and from the JSON array text it is stored as.
 */
#include "models/informe_general_model.h"

namespace korvan {

Json InformeGeneralModel::fotosComoJson(const std::vector<QString>& fotos) {
    Json lista = Json::array();
    for (const QString& foto : fotos) lista.push_back(json::utf8(foto));
    return lista;
}

std::vector<QString> InformeGeneralModel::fotosDesdeTexto(const QString& texto) {
    std::vector<QString> fotos;
    const std::optional<Json> lista = json::parsear(texto);
    if (!lista || !lista->is_array()) return fotos;
    // Elements that are not texts are kept in their text form rather than dropped, so [1, "a"]
    // gives two photos.
    for (const Json& elemento : *lista) fotos.push_back(json::textoForma(elemento));
    return fotos;
}

}  // namespace korvan
