/*
 * Keeps one service report per service in informes_generales and queues each save for the server.
 * informeDeFila and filaDeInforme map between rows and models, with the photo list stored as text
 * in its column and sent as a JSON array in the queued payload. guardarInforme first reads the
 * service's stored row and takes the id from it, then updates or inserts and queues within that
 * same transaction. As a result, the queued payload always carries the id of the stored row.
 */
#include "repositories/informe_general_repository.h"

#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "database/tablas/informes_generales.h"
#include "models/campos_api.h"
#include "repositories/cola_offline.h"

namespace korvan {

namespace {

// A field-by-field copy of the row; the fotos column holds text and is turned back into the list
// by the model's own reader.
InformeGeneralModel informeDeFila(const InformesGenerale& fila) {
    return {.id = fila.id,
            .servicioId = fila.servicioId,
            .empresaId = fila.empresaId,
            .ubicacionId = fila.ubicacionId,
            .contactoId = fila.contactoId,
            .tecnicoId = fila.tecnicoId,
            .consecutivo = fila.consecutivo,
            .fecha = fila.fecha,
            .ots = fila.ots,
            .tipoServicio = fila.tipoServicio,
            .trabajoRealizado = fila.trabajoRealizado,
            .diagnostico = fila.diagnostico,
            .recomendaciones = fila.recomendaciones,
            .observaciones = fila.observaciones,
            .estado = fila.estado,
            .enviadoCliente = fila.enviadoCliente,
            .fechaEnvio = fila.fechaEnvio,
            .fotos = InformeGeneralModel::fotosDesdeTexto(fila.fotos)};
}

// Every column given, absent ones as NULL.
InformesGeneralesCompanion filaDeInforme(const InformeGeneralModel& informe, const QString& id) {
    InformesGeneralesCompanion c;
    c.id = id;
    c.servicioId = informe.servicioId;
    c.empresaId = informe.empresaId;
    c.ubicacionId = informe.ubicacionId;
    c.contactoId = informe.contactoId;
    c.tecnicoId = informe.tecnicoId;
    c.consecutivo = informe.consecutivo;
    c.fecha = informe.fecha;
    c.ots = informe.ots;
    c.tipoServicio = informe.tipoServicio;
    c.trabajoRealizado = informe.trabajoRealizado;
    c.diagnostico = informe.diagnostico;
    c.recomendaciones = informe.recomendaciones;
    c.observaciones = informe.observaciones;
    c.estado = informe.estado;
    c.enviadoCliente = informe.enviadoCliente;
    c.fechaEnvio = informe.fechaEnvio;
    // The list is kept as one text column, in the form that fotosDesdeTexto reads back in
    // informeDeFila.
    c.fotos = InformeGeneralModel::fotosComoTexto(informe.fotos);
    return c;
}

}  // namespace

std::vector<InformeGeneralModel> InformeGeneralRepository::obtenerInformes() {
    std::vector<InformeGeneralModel> informes;
    for (const InformesGenerale& fila : _db.seleccionar(_db.informesGenerales())) informes.push_back(informeDeFila(fila));
    return informes;
}

std::optional<InformeGeneralModel> InformeGeneralRepository::obtenerPorServicio(const QString& servicioId) {
    const InformesGeneralesTable& t = _db.informesGenerales();
    const std::optional<InformesGenerale> fila = _db.seleccionarUno(t, {.donde = t.servicioId().igual(servicioId)});
    if (!fila) return std::nullopt;
    return informeDeFila(*fila);
}

QString InformeGeneralRepository::guardarInforme(const InformeGeneralModel& informe) {
    return _db.transaccion([&] {
        // The lookup runs inside the transaction, so the choice between update and insert below
        // sees the same state that the write meets.
        const std::optional<InformeGeneralModel> guardado = obtenerPorServicio(informe.servicioId);
        QString id;
        // The stored id wins over the record's id. A report saved again with another id, or with
        // none, keeps its first id, and so keeps the queue key of its earlier operation. Example:
        // stored row "17" and record id "42" give "17".
        if (guardado && guardado->id) {
            id = *guardado->id;
        } else if (informe.id) {
            id = *informe.id;
        } else {
            id = QString::number(reloj::microsegundosActuales());
        }
        const InformesGeneralesTable& t = _db.informesGenerales();
        if (guardado) {
            // The update matches the row by service rather than by id, and filaDeInforme writes
            // the chosen id into the id column as well.
            _db.actualizar(t, filaDeInforme(informe, id), t.servicioId().igual(informe.servicioId));
        } else {
            _db.insertar(t, filaDeInforme(informe, id));
        }
        // The payload is built from the caller's record under the chosen id, not from the stored
        // row.
        ColaOffline::encolar(_db, modulos::informesGenerales, TipoOperacion::crear, payload(informe, id), id);
        return id;
    });
}

// Dates go through ColaOffline::fecha, and the five optional long texts go through textoONulo. The
// ids, consecutivo, tipoServicio and estado are always written as text.
Json InformeGeneralRepository::payload(const InformeGeneralModel& informe, const QString& id) {
    return Json{{"id", json::utf8(id)},
                {"servicioId", json::utf8(informe.servicioId)},
                {"empresaId", json::utf8(informe.empresaId)},
                {"ubicacionId", json::utf8(informe.ubicacionId)},
                {"contactoId", json::utf8(informe.contactoId)},
                {"tecnicoId", json::utf8(informe.tecnicoId)},
                {"consecutivo", json::utf8(informe.consecutivo)},
                {"fecha", json::utf8(ColaOffline::fecha(informe.fecha))},
                {"ots", campos_api::textoONulo(informe.ots)},
                {"tipoServicio", json::utf8(informe.tipoServicio)},
                {"trabajoRealizado", campos_api::textoONulo(informe.trabajoRealizado)},
                {"diagnostico", campos_api::textoONulo(informe.diagnostico)},
                {"recomendaciones", campos_api::textoONulo(informe.recomendaciones)},
                {"observaciones", campos_api::textoONulo(informe.observaciones)},
                {"estado", json::utf8(informe.estado)},
                {"enviadoCliente", informe.enviadoCliente},
                {"fechaEnvio", json::utf8(ColaOffline::fecha(informe.fechaEnvio))},
                {"fotos", InformeGeneralModel::fotosComoJson(informe.fotos)}};
}

}  // namespace korvan
