#pragma once

#include "models/equipo_en_servicio_model.h"
#include "services/cliente_modulo.h"
#include "utils/imagenes.h"
#include "utils/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <vector>

namespace korvan {

// The laboratory items on the web API ("equipos_en_servicio.php", module calls with the items'
// token): the queued payload of an item, the server's items read back, and the four image texts
// sent as separate file uploads, never inside the form body. It keeps nothing between calls and
// must outlive them.
class EquipoEnServicioService {
public:
    // An image split off a payload: the record field ("fotoEquipo", ...) and its bytes.
    using Imagen = std::pair<QString, QByteArray>;
    struct MapaSeparado {
        Json datos;                    // the payload without the images to upload
        std::vector<Imagen> imagenes;  // in the fixed order of the image fields
    };

    // Over a client of its own on `sesion`. Image files named by a path are read only inside
    // `carpetas` (readLocalFile), so a path that came in a server copy never uploads another file.
    explicit EquipoEnServicioService(SesionActual& sesion, LimitesApi limites = {},
                                     QStringList carpetas = carpetasAplicacion());

    // GET: every item of the answer's "data" list in its order (other elements skipped; an
    // answer whose "data" is no list gives none). A long list is read off the GUI thread.
    QCoro::Task<std::vector<EquipoEnServicioModel>> obtenerTodos();
    // POST (create) or PUT (update) of the payload without its images, then one upload per image
    // for the payload's "id" (ApiException "No se pueden subir imágenes de un equipo sin id."
    // when it has none, after the form call). The answer, with "data" replaced by the last
    // upload's "data" object when one came.
    QCoro::Task<Json> crearMapaEnApi(Json mapa);
    QCoro::Task<Json> actualizarMapaEnApi(Json mapa);
    // DELETE with the query "id" (Fallo "No se puede eliminar EquipoEnServicio sin id." when the
    // payload has none).
    QCoro::Task<> eliminarMapaEnApi(Json mapa);
    // Splits the images to upload off a copy of the payload. A server reference ("archivo:") or a
    // blank stays in the body; a value that gives image bytes (base64, a data URI, a readable
    // local file) goes to `imagenes`; one that gives none is dropped from the body (and logged
    // with the item id and field) when it looks like a local path or is 256 characters or more,
    // else it stays.
    QCoro::Task<MapaSeparado> separarImagenes(Json mapa);
    // One multipart POST per image with "accion" = "adjunto", in order (the photo compacted and
    // sent as "foto_equipo.jpg", the signatures as they are as "<campo>.png"); the "data" object
    // of the last answer that carried one. The first failure stops the rest.
    QCoro::Task<std::optional<Json>> subirImagenes(QString id, std::vector<Imagen> imagenes);

    // The queued payload of an item: camelCase keys in the fixed order, absent values as null,
    // dates as the local date-time without zone; the memory-only fields are never sent.
    static Json _toApiMap(const EquipoEnServicioModel& equipo);
    // A server item (snake_case keys only).
    static EquipoEnServicioModel _fromApiMap(const Json& mapa);
    // The server's readings of one value.
    static std::optional<QString> _string(const Json& valor);
    static std::optional<bool> _bool(const Json& valor);
    static std::optional<FechaHora> _parseDate(const Json& valor);
    static QStringList _parseAccesorios(const Json& valor);

    void dispose() { _cliente.dispose(); }

private:
    QCoro::Task<Json> _enviarConImagenes(Json mapa, bool crear);
    QCoro::Task<std::optional<QByteArray>> _bytesDeImagen(QString texto);

    ClienteModulo _cliente;
    QStringList _carpetas;
};

}  // namespace korvan
