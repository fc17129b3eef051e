/*
 * Builds the vehicle requests and returns each answer untouched. Creation splits the model into
 * text fields taken from its API map and file parts taken from its stored documents, and sends
 * both as one multipart POST. An update sends only form fields, so documents change through the
 * separate one-document upload. Creation and the document upload each log a line to the vehicles
 * category before sending.
 */
#include "services/vehiculo_service.h"

#include "utils/diagnostico.h"
#include "utils/errores.h"

namespace korvan {

namespace {

void registrarServicioVehiculo(const QString& prefijo, const QString& texto) {
    diagnostico::escribir(diagnostico::categoria::vehiculos(), prefijo, texto);
}

}  // namespace

QCoro::Task<std::vector<VehiculoModel>> VehiculoService::obtenerVehiculosDesdeApi() {
    auto lista = _cliente.listarComo(QStringLiteral("La API no devolvió una lista de vehículos."), &VehiculoModel::desdeApi);
    co_return co_await std::move(lista);
}

ParametrosApi VehiculoService::camposCreacion(const VehiculoModel& vehiculo) {
    ParametrosApi campos;
    const Json mapa = vehiculo.mapaParaApi();
    for (auto it = mapa.begin(); it != mapa.end(); ++it) {
        // Null members are left out; the others keep the map's order and go in their text form.
        if (it->is_null()) continue;
        campos.append({QString::fromStdString(it.key()), json::textoForma(*it)});
    }
    return campos;
}

QList<ArchivoMultipart> VehiculoService::archivosCreacion(const VehiculoModel& vehiculo) {
    QList<ArchivoMultipart> archivos;
    for (const DocumentoVehiculo d : kDocumentosVehiculo) {
        const std::optional<QByteArray>& bytes = vehiculo.bytesDe(d);
        // A document with no bytes, or with an empty byte array, adds no part: a vehicle with
        // bytes for a single document sends a single part.
        if (!bytes || bytes->isEmpty()) continue;
        const QString campo = tipoDocumentoVehiculo(d);
        // The part's field is the document's type name, and its file name falls back to that same
        // text when none is stored.
        archivos.append({campo, vehiculo.nombreDe(d).value_or(campo), *bytes});
    }
    return archivos;
}

QCoro::Task<Json> VehiculoService::guardarVehiculoEnApi(VehiculoModel vehiculo) {
    // A missing id and an empty one fail alike before the file parts are built or anything is
    // logged; an id of spaces passes this check.
    if (!vehiculo.id || vehiculo.id->isEmpty()) throw ErrorArgumento(QStringLiteral("El vehículo debe tener un ID."));
    QList<ArchivoMultipart> archivos = archivosCreacion(vehiculo);
    registrarServicioVehiculo(QStringLiteral("VEHICULO POST MULTIPART | "),
                              QStringLiteral("ID=") + *vehiculo.id + QStringLiteral(" | archivos=") + QString::number(archivos.size()));
    // The files are built before the log line, so the count that is logged is the count that is
    // sent.
    auto envio = _cliente.postMultipart(std::move(archivos), camposCreacion(vehiculo), {});
    co_return co_await std::move(envio);
}

QCoro::Task<Json> VehiculoService::actualizarVehiculoEnApi(VehiculoModel vehiculo) {
    if (!vehiculo.id || vehiculo.id->isEmpty()) throw ErrorArgumento(QStringLiteral("No se puede actualizar un vehículo sin ID."));
    // Optional members are added only when present, so an absent model, technician or date is left
    // out rather than sent empty.
    Json formulario = Json::object();
    formulario["id"] = json::utf8(*vehiculo.id);
    formulario["placa"] = json::utf8(vehiculo.placa);
    formulario["marca"] = json::utf8(vehiculo.marca);
    formulario["tipo"] = json::utf8(vehiculo.tipo);
    formulario["estado"] = json::utf8(vehiculo.estado);
    if (vehiculo.modelo) formulario["modelo"] = json::utf8(*vehiculo.modelo);
    if (vehiculo.tecnicoId) formulario["tecnicoId"] = json::utf8(*vehiculo.tecnicoId);
    if (vehiculo.fechaVencimientoSoat) formulario["fechaVencimientoSoat"] = json::utf8(VehiculoModel::fechaParaApi(*vehiculo.fechaVencimientoSoat));
    if (vehiculo.fechaVencimientoTecnomecanica) {
        formulario["fechaVencimientoTecnomecanica"] = json::utf8(VehiculoModel::fechaParaApi(*vehiculo.fechaVencimientoTecnomecanica));
    }
    auto envio = _cliente.put(std::move(formulario));
    co_return co_await std::move(envio);
}

QCoro::Task<Json> VehiculoService::actualizarDocumentoVehiculoEnApi(QString id, QString tipo, QString nombreArchivo, QByteArray bytes) {
    bool valido = false;
    // The type must equal the name of one of the document types exactly; a difference in case or
    // spacing makes it invalid.
    for (const DocumentoVehiculo d : kDocumentosVehiculo) valido = valido || tipoDocumentoVehiculo(d) == tipo;
    if (!valido) throw ErrorArgumento(QStringLiteral("Tipo de documento no válido: ") + tipo);
    registrarServicioVehiculo(QStringLiteral("VEHICULO DOCUMENTO MULTIPART | "), QStringLiteral("ID=") + id + QStringLiteral(" | TIPO=") +
                                                                                    tipo + QStringLiteral(" | BYTES=") +
                                                                                    QString::number(bytes.size()));
    ParametrosApi campos{{QStringLiteral("accion"), QStringLiteral("actualizar_documento")},
                         {QStringLiteral("id"), id},
                         {QStringLiteral("tipo"), tipo},
                         {QStringLiteral("nombreArchivo"), nombreArchivo}};
    // The upload's file part is always named "archivo", whatever the type; the type itself travels
    // in the "tipo" field.
    QList<ArchivoMultipart> archivos{{QStringLiteral("archivo"), nombreArchivo, std::move(bytes)}};
    auto envio = _cliente.postMultipart(std::move(archivos), std::move(campos), {});
    co_return co_await std::move(envio);
}

}  // namespace korvan
