#pragma once

#include "models/herramienta_utilizada_model.h"

#include <vector>

namespace korvan {

class AppDatabase;

// The tools noted against handled instruments: the plain-SQL table korvan_herramientas_utilizadas,
// created on this database the first time it is read, and only read here.
class HerramientaUtilizadaRepository {
public:
    explicit HerramientaUtilizadaRepository(AppDatabase& db) : _db(db) {}

    // The rows not deleted (eliminado = 0), by the text of `actualizado_en`; a null `equipo_id`
    // or `nombre` reads as the empty text. Creates the table first when this database object has
    // not done so yet.
    std::vector<HerramientaUtilizadaModel> obtenerHerramientas();

    static const QString kSentenciaCreacion;

private:
    AppDatabase& _db;
};

}  // namespace korvan
