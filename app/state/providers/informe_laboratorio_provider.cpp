/*
 * Forwards laboratory report saves and lookups to the repository. It emits `cambiado` after a
 * successful save, and once before rethrowing whenever a save or lookup fails.
 */
#include "providers/informe_laboratorio_provider.h"

namespace korvan {

InformeLaboratorioProvider::InformeLaboratorioProvider(AppDatabase& db, QObject* padre) : QObject(padre), _repositorio(db) {}

void InformeLaboratorioProvider::guardar(const InformeLaboratorioModel& informe) {
    // A successful save announces twice through cargarInformes; a failed one announces once.
    try {
        _repositorio.guardar(informe);
    } catch (...) {
        emit cambiado();
        throw;
    }
    cargarInformes();
}

void InformeLaboratorioProvider::cargarInformes() {
    emit cambiado();
    emit cambiado();
}

std::optional<InformeLaboratorioModel> InformeLaboratorioProvider::obtenerPorEquipo(const QString& equipoEnServicioId) {
    try {
        return _repositorio.obtenerPorEquipo(equipoEnServicioId);
    } catch (...) {
        emit cambiado();
        throw;
    }
}

}  // namespace korvan
