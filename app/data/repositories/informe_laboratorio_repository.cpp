/*
 * Checks laboratory reports before writing each one as a single upsert, and reads them back by
 * item or all at once, each row turned into a model by its own conversion.
 */
#include "repositories/informe_laboratorio_repository.h"

#include "database/app_database.h"
#include "database/tablas/informes_laboratorio.h"
#include "utils/errores.h"
#include "utils/json.h"

namespace korvan {

namespace {

// Blank means empty after trimming, so an id made only of spaces counts as missing.
bool enBlancoInforme(const QString& texto) { return texto.trimmed().isEmpty(); }

// Accepts a list of simple texts without parsing it, and otherwise parses the whole text. On
// failure the message names the field. Example: campo "contenido" with text "{" gives "El campo
// contenido del informe de laboratorio no es un JSON válido."
void exigirJsonInforme(const QString& texto, const QString& campo) {
    // A list of plain texts (the photos) is valid JSON without building a value of tens of megabytes.
    if (json::listaDeTextosSimples(texto)) return;
    if (!json::parsear(texto)) {
        throw ErrorFormato(QStringLiteral("El campo %1 del informe de laboratorio no es un JSON válido.").arg(campo));
    }
}

}  // namespace

void InformeLaboratorioRepository::guardar(const InformeLaboratorioModel& informe) {
    if (enBlancoInforme(informe.id) || enBlancoInforme(informe.equipoEnServicioId) || enBlancoInforme(informe.solicitudId) ||
        enBlancoInforme(informe.tecnicoId)) {
        throw ErrorArgumento(QStringLiteral("Faltan identificadores obligatorios del informe de laboratorio."));
    }
    // fotos is checked before contenido, so when both are bad the error names fotos.
    exigirJsonInforme(informe.fotos, QStringLiteral("fotos"));
    exigirJsonInforme(informe.contenido, QStringLiteral("contenido"));
    _db.insertar(_db.informesLaboratorio(), InformesLaboratorioCompanion::desde(informe), ModoInsercion::InsertarOActualizar);
}

std::optional<InformeLaboratorioModel> InformeLaboratorioRepository::obtenerPorEquipo(const QString& equipoEnServicioId) {
    const InformesLaboratorioTable& t = _db.informesLaboratorio();
    const std::optional<InformesLaboratorioData> fila = _db.seleccionarUno(t, {.donde = t.equipoEnServicioId().igual(equipoEnServicioId)});
    if (!fila) return std::nullopt;
    return fila->como<InformeLaboratorioModel>();
}

std::vector<InformeLaboratorioModel> InformeLaboratorioRepository::obtenerTodos() {
    return comoModelos<InformeLaboratorioModel>(_db.seleccionar(_db.informesLaboratorio()));
}

}  // namespace korvan
