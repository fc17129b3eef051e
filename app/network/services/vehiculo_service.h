#pragma once

// The client of "vehiculos.php": the list, the create (multipart, with the documents as file
// parts), the update (form fields, no documents) and the upload of one document. The answers are
// returned as they are; nothing is written locally.

#include "cola/modulos_api.h"
#include "models/vehiculo_model.h"
#include "services/cliente_modulo.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

class VehiculoService {
public:
    explicit VehiculoService(SesionActual& sesion, LimitesApi limites = {}) : _cliente(sesion, modulos::vehiculos, limites) {}

    // GET: the vehicles of the answer's "data" list (elements that are not objects skipped);
    // ApiException "La API no devolvió una lista de vehículos." when "data" is no list.
    QCoro::Task<std::vector<VehiculoModel>> obtenerVehiculosDesdeApi();
    // Multipart POST: the present fields of the request map as text, in its order, then a file
    // part for each document with bytes ("tarjetaPropiedad", "soat", "tecnomecanica"), named by
    // its stored file name or else by its field. ErrorArgumento "El vehículo debe tener un ID."
    // without an id.
    QCoro::Task<Json> guardarVehiculoEnApi(VehiculoModel vehiculo);
    // Form-encoded PUT of "id", "placa", "marca", "tipo", "estado", then "modelo", "tecnicoId"
    // and the two expiry dates when present. ErrorArgumento "No se puede actualizar un vehículo
    // sin ID." without an id.
    QCoro::Task<Json> actualizarVehiculoEnApi(VehiculoModel vehiculo);
    // Multipart POST of one document: "accion" = "actualizar_documento", "id", "tipo",
    // "nombreArchivo", and the file part "archivo". A type other than "tarjetaPropiedad", "soat"
    // or "tecnomecanica" fails before any request ("Tipo de documento no válido: " + tipo).
    QCoro::Task<Json> actualizarDocumentoVehiculoEnApi(QString id, QString tipo, QString nombreArchivo, QByteArray bytes);

    // The create request's text fields and file parts, as they are sent.
    static ParametrosApi camposCreacion(const VehiculoModel& vehiculo);
    static QList<ArchivoMultipart> archivosCreacion(const VehiculoModel& vehiculo);

    void dispose() { _cliente.dispose(); }

private:
    ClienteModulo _cliente;
};

}  // namespace korvan
