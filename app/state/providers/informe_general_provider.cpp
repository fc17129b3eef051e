/*
 * Holds the service reports read from the local table, reloaded after every creation. Lookups by
 * service go straight to the repository. Creating a report also writes a verification block to the
 * reports log with what the repository holds for that service.
 */
#include "providers/informe_general_provider.h"

#include "repositories/informe_existente.h"
#include "utils/diagnostico.h"

namespace korvan {

InformeGeneralProvider::InformeGeneralProvider(AppDatabase& db, QObject* padre) : QObject(padre), _db(db), _repositorio(db) {
    // Only std::exception is caught here; any other thrown type leaves the constructor.
    try {
        cargarInformes();
    } catch (const std::exception& e) {
        diagnostico::error(diagnostico::categoria::informes(), QStringLiteral("INFORMES: "),
                           QStringLiteral("no fue posible cargar los informes de servicio: "), e);
    }
}

void InformeGeneralProvider::cargarInformes() {
    _informes = _repositorio.obtenerInformes();
    emit cambiado();
}

QString InformeGeneralProvider::crearInforme(const InformeGeneralModel& informe) {
    const QString id = _repositorio.guardarInforme(informe);
    // The read-back is by service id, not by the returned id, so the log shows the report stored
    // for that service.
    const std::optional<InformeGeneralModel> guardado = _repositorio.obtenerPorServicio(informe.servicioId);
    const auto linea = [](const QString& texto) { diagnostico::escribir(diagnostico::categoria::informes(), QString(), texto); };
    const QString nulo = QStringLiteral("null");
    linea(QStringLiteral("=============================="));
    linea(QStringLiteral("VERIFICACIÓN INFORME DE SERVICIO TÉCNICO"));
    linea(QStringLiteral("Servicio ID: ") + informe.servicioId);
    linea(QStringLiteral("Informe encontrado: ") + (guardado ? QStringLiteral("true") : QStringLiteral("false")));
    // A missing report and a missing field both print "null".
    linea(QStringLiteral("Trabajo realizado: ") + (guardado ? guardado->trabajoRealizado.value_or(nulo) : nulo));
    linea(QStringLiteral("Diagnóstico: ") + (guardado ? guardado->diagnostico.value_or(nulo) : nulo));
    linea(QStringLiteral("=============================="));
    cargarInformes();
    return id;
}

std::optional<InformeGeneralModel> InformeGeneralProvider::obtenerPorServicio(const QString& servicioId) {
    std::optional<InformeGeneralModel> informe = _repositorio.obtenerPorServicio(servicioId);
    // Emitted even when no report is found.
    emit cambiado();
    return informe;
}

bool InformeGeneralProvider::existeInformeParaServicio(const QString& servicioId) {
    // The korvan:: qualification reaches the free function; unqualified, the name would find this
    // member and call itself.
    return korvan::existeInformeParaServicio(_db, servicioId);
}

}  // namespace korvan
