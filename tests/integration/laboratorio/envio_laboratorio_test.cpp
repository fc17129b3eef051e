// The laboratory items and their traceability on their way to the API stand-in: the images split
// off the form body and uploaded one by one, the push handlers, and the push pass's rule for new
// admission items.

#include "base_laboratorio.h"

#include "repositories/cola_offline.h"
#include "repositories/equipo_en_servicio_repository.h"
#include "services/equipo_en_servicio_service.h"
#include "sync/sync_manager.h"

#include <QBuffer>
#include <QImage>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Base64 text that the tests place after an image data URI prefix; the upload test expects the
// uploaded file to carry exactly its decoded bytes.
const QString kPng = QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

// Fixture that adds a service bundle for the push handlers and a default successful answer for
// traceability creation on top of the laboratory base fixture.
class EnvioLaboratorio : public BaseLaboratorio {
protected:
    // The base fixture runs first so that the API stub exists before answers are registered on it.
    void SetUp() override {
        BaseLaboratorio::SetUp();
        // Each traceability push succeeds with id t1 unless a test registers another answer, as
        // the last step of the traceability test does.
        responder("POST", "/trazabilidad_equipo.php", {{"status", "ok"}, {"data", {{"id", "t1"}}}});
    }

    // Runs the push handler for one queue row and turns its outcome into error text; the tests
    // treat an empty string as success.
    QString enviar(const SyncPendiente& p) { return errorDe(despacho::procesar(servicios, p)); }

    // A PNG file of a few pixels at `ruta`.
    static void escribirPng(const QString& ruta) {
        // A 4x4 RGB32 image filled red gives a real decodable file on disk.
        QImage imagen(4, 4, QImage::Format_RGB32);
        imagen.fill(Qt::red);
        // A fatal assertion inside a void helper only leaves the helper, so the calling test keeps
        // running after a failed save.
        ASSERT_TRUE(imagen.save(ruta, "PNG"));
    }

    // Built in the member initializer, before SetUp, from db and documentos, which the base
    // fixture must therefore have constructed already.
    std::shared_ptr<ServiciosEnvio> servicios = std::make_shared<ServiciosEnvio>(db, documentos);
};

}  // namespace

// An image given as a data URI must leave the form body, travel as its own multipart upload, and
// the server's answer may change only the local row's consecutive.
TEST_F(EnvioLaboratorio, UnaFotoEnDataUriSaleDelCuerpoYSeSubeComoArchivo) {
    EquipoEnServicioRepository(db).insertar(equipo(QStringLiteral("e1")));
    // Snapshot of every column before the push, compared column by column once the push is done.
    const auto antes = db.consultar(QStringLiteral("SELECT * FROM equipos_en_servicio"));
    // The server's consecutive LAB-77.1 is the one value expected to reach the local row.
    responder("POST", "/equipos_en_servicio.php", {{"status", "ok"}, {"data", {{"consecutivo", "LAB-77.1"}}}});

    // The payload is the model's API map, with the photo field then replaced by a data URI built
    // from kPng.
    Json payload = EquipoEnServicioService::_toApiMap(equipo(QStringLiteral("e1")));
    payload["fotoEquipo"] = json::utf8(QStringLiteral("data:image/png;base64,") + kPng);
    EXPECT_EQ(enviar(fila("equipos_en_servicio.php", "CREAR", payload, "e1")), QString());

    // Exactly two requests reach the item endpoint: the form first, then the image upload.
    const std::vector<PeticionRecibida> peticiones = api.peticionesA("/equipos_en_servicio.php");
    ASSERT_EQ(peticiones.size(), 2u);
    const CamposFormulario cuerpo = camposFormulario(peticiones[0].cuerpo);
    EXPECT_TRUE(std::none_of(cuerpo.begin(), cuerpo.end(), [](const auto& c) { return c.first == "fotoEquipo"; }));
    // An image field that holds no image still travels, as an empty form field.
    EXPECT_TRUE(std::any_of(cuerpo.begin(), cuerpo.end(), [](const auto& c) { return c.first == "firmaEntrega" && c.second.empty(); }));
    const PeticionRecibida& subida = peticiones[1];
    // The upload is told apart by its accion query parameter and carries the same token header as
    // the item endpoint.
    EXPECT_EQ(subida.parametro("accion"), "adjunto");
    EXPECT_EQ(subida.cabecera("x-korvan-token"), token("equipos_en_servicio"));
    EXPECT_EQ(subida.parte("id")->contenido, "e1");
    // The upload names the field in snake_case and gives the file a .jpg name even though the data
    // URI declares PNG.
    EXPECT_EQ(subida.parte("campo")->contenido, "foto_equipo");
    EXPECT_EQ(subida.parte("archivo")->nombreArchivo, "foto_equipo.jpg");
    EXPECT_EQ(QByteArray::fromStdString(subida.parte("archivo")->contenido), QByteArray::fromBase64(kPng.toLatin1()))
        << "una foto pequeña se sube tal cual";
    EXPECT_TRUE(registro().contains(QStringLiteral("EQUIPO EN SERVICIO e1: 1 imagen(es) subida(s) como archivo.")));

    // Only the consecutive of the local row follows the server.
    const auto despues = db.consultar(QStringLiteral("SELECT * FROM equipos_en_servicio"));
    ASSERT_EQ(despues.size(), 1u);
    // Walks the columns of the earlier snapshot: consecutivo must hold the server value, every
    // other column must be unchanged, and a failing column is printed by name.
    for (std::size_t i = 0; i < antes.front().nombres().size(); ++i) {
        const QString& columna = antes.front().nombres()[i];
        if (columna == u"consecutivo") {
            EXPECT_EQ(despues.front().texto(columna), QStringLiteral("LAB-77.1"));
        } else {
            EXPECT_EQ(despues.front().valores()[i], antes.front().valores()[i]) << columna.toStdString();
        }
    }
}

// Table of push outcomes: for each queue row, the error text returned and the exact list of
// requests it produced.
TEST_F(EnvioLaboratorio, LasFallasYOperacionesNoSoportadasDicenSuMensaje) {
    // Successful answers with no data, so any error must come from the handler and not from the
    // server.
    responder("POST", "/equipos_en_servicio.php", {{"status", "ok"}});
    responder("PUT", "/equipos_en_servicio.php", {{"status", "ok"}});
    responder("DELETE", "/equipos_en_servicio.php", {{"status", "ok"}});
    // A creation with a photo but no id: the POST still goes out, then the upload cannot name its
    // item.
    const Json conFotoSinId = {{"fotoEquipo", json::utf8(QStringLiteral("data:image/png;base64,") + kPng)}};
    struct Caso {
        SyncPendiente pendiente;
        std::vector<std::string> peticiones;
        QString error;
    };
    // Only CREAR fails after sending; deletion without an id and unsupported operations fail
    // before any request, and traceability supports only CREAR.
    const std::vector<Caso> casos = {
        {fila("equipos_en_servicio.php", "CREAR", conFotoSinId), {"POST /equipos_en_servicio.php"},
         QStringLiteral("ApiException: No se pueden subir imágenes de un equipo sin id.")},
        {fila("equipos_en_servicio.php", "ACTUALIZAR", {{"id", "e1"}, {"fotoEquipo", "archivo:e1.jpg"}}),
         {"PUT /equipos_en_servicio.php"}, {}},
        {fila("equipos_en_servicio.php", "ELIMINAR", {{"serial", "x"}}), {},
         QStringLiteral("Exception: No se puede eliminar EquipoEnServicio sin id.")},
        {fila("equipos_en_servicio.php", "ELIMINAR", {{"id", "e1"}}), {"DELETE /equipos_en_servicio.php"}, {}},
        {fila("equipos_en_servicio.php", "MOVER", {{"id", "e1"}}), {},
         QStringLiteral("Exception: Operación no soportada para equipos_en_servicio.php: MOVER")},
        {fila("trazabilidad_equipo.php", "ACTUALIZAR", {{"id", "t1"}}), {},
         QStringLiteral("Exception: Operación no soportada para trazabilidad_equipo.php: ACTUALIZAR")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pendiente.operacion.toStdString() + " " + c.pendiente.payload.toStdString());
        // Recorded requests are cleared before each case, so peticiones() lists only what that
        // case sent.
        api.olvidarPeticiones();
        EXPECT_EQ(enviar(c.pendiente), c.error);
        EXPECT_EQ(peticiones(), c.peticiones);
    }
    // The deletion names the item in its query; the reference travels in the body of the update.
    api.olvidarPeticiones();
    enviar(fila("equipos_en_servicio.php", "ELIMINAR", {{"id", "e1"}}));
    ASSERT_EQ(api.cuantas(), 1u);
    // The DELETE carries the item id as a query parameter.
    EXPECT_EQ(api.peticiones().front().parametro("id"), "e1");
    api.olvidarPeticiones();
    // An archivo: reference is no image to upload, so it stays in the PUT body and the fields go
    // in payload order.
    enviar(fila("equipos_en_servicio.php", "ACTUALIZAR", {{"id", "e1"}, {"fotoEquipo", "archivo:e1.jpg"}}));
    EXPECT_EQ(camposFormulario(api.peticiones().front().cuerpo),
              (CamposFormulario{{"id", "e1"}, {"fotoEquipo", "archivo:e1.jpg"}}));
}

// separarImagenes sorts each field value three ways: it stays in the body, it becomes an upload,
// or it is dropped and logged.
TEST_F(EnvioLaboratorio, SepararImagenesDecideQueSaleDelCuerpo) {
    CarpetaTemporal fuera;
    // The same file is written inside the folder handed to the service and in a second temporary
    // folder, so only the location differs.
    const QString dentro = carpeta.ruta() + QStringLiteral("/firma.png");
    const QString ajena = fuera.ruta() + QStringLiteral("/firma.png");
    escribirPng(dentro);
    escribirPng(ajena);
    // The service only accepts file paths under the folders in its third argument, here just the
    // fixture's folder.
    EquipoEnServicioService servicio(sesion, {}, {carpeta.ruta()});
    // '/' plus 255 'A' makes 256 characters and is taken as base64 to upload; at 255 characters
    // the same shape counts as a missing path and is dropped.
    const QString base64_256 = QStringLiteral("/") + QString(255, u'A');
    const QString base64_255 = QStringLiteral("/") + QString(254, u'A');
    // 300 characters of plain text are dropped, while 200 characters stay in the body untouched.
    const QString texto300 = QString(300, u'ñ');
    const QString texto200 = QString(200, u'ñ');
    // A data prefix with no comma: 21 + 240 = 261 characters is dropped, while the 25-character
    // short form stays as text.
    const QString sinComaLargo = QStringLiteral("data:image/png;base64") + QString(240, u'A');
    const QString sinComaCorto = QStringLiteral("data:image/png;base64AAAA");
    // enCuerpo means the field stays in datos, subida means one entry in imagenes, fuera means
    // neither plus one log line.
    enum class Queda { enCuerpo, subida, fuera };
    struct Caso {
        const char* nombre;
        QString valor;
        Queda queda;
    };
    const std::vector<Caso> casos = {
        {"data URI", QStringLiteral("data:image/png;base64,") + kPng, Queda::subida},
        {"base64 de 255 que empieza por / (ruta inexistente)", base64_255, Queda::fuera},
        {"base64 de 256 que empieza por /", base64_256, Queda::subida},
        {"ruta de Windows inexistente", QStringLiteral("C:\\fotos\\equipo.jpg"), Queda::fuera},
        {"300 caracteres de texto", texto300, Queda::fuera},
        {"200 caracteres de texto", texto200, Queda::enCuerpo},
        {"referencia archivo:", QStringLiteral("archivo:firmas/e1.png"), Queda::enCuerpo},
        {"data URI sin coma, larga", sinComaLargo, Queda::fuera},
        {"data URI sin coma, corta", sinComaCorto, Queda::enCuerpo},
        {"archivo dentro de las carpetas de la aplicación", dentro, Queda::subida},
        {"archivo fuera de ellas", ajena, Queda::fuera},
        {"URI file: dentro", QStringLiteral("file://") + dentro, Queda::subida},
        {"blancos", QStringLiteral("   "), Queda::enCuerpo},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The log lines are cleared so that the check below sees only this case's line.
        lineas.clear();
        const Json mapa = {{"id", "e1"}, {"firmaEntrega", json::utf8(c.valor)}, {"serial", "SN-1"}};
        const EquipoEnServicioService::MapaSeparado r = runSync(servicio.separarImagenes(mapa));
        EXPECT_EQ(r.datos.contains("firmaEntrega"), c.queda == Queda::enCuerpo);
        EXPECT_EQ(r.imagenes.size(), c.queda == Queda::subida ? 1u : 0u);
        if (c.queda == Queda::enCuerpo) {
            EXPECT_EQ(r.datos["firmaEntrega"], json::utf8(c.valor)) << "sin recortar";
        }
        EXPECT_EQ(r.datos["serial"], "SN-1");
        // The input map is passed by value semantics; it must still hold the original value after
        // the split.
        EXPECT_EQ(mapa["firmaEntrega"], json::utf8(c.valor)) << "el mapa original no cambia";
        const bool registrada = registro().filter(QStringLiteral("ID: e1 | CAMPO: firmaEntrega")).size() == 1;
        EXPECT_EQ(registrada, c.queda == Queda::fuera) << "una imagen que se omite queda en el registro";
    }
    // A file path is uploaded with the file's bytes as read from disk.
    const EquipoEnServicioService::MapaSeparado archivo = runSync(servicio.separarImagenes({{"firmaEntrega", json::utf8(dentro)}}));
    QFile png(dentro);
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    EXPECT_EQ(archivo.imagenes.front().second, png.readAll());
}

// Traceability rows queued in camelCase, in snake_case or with null camelCase keys all go out as
// the same six form fields in fixed positions.
TEST_F(EnvioLaboratorio, LaTrazabilidadEnColaSeEnviaConSusClavesEnCualquierForma) {
    struct Caso {
        const char* nombre;
        Json payload;
        std::string equipo;
        std::string usuario;
        std::string fecha;
    };
    // A valid date gains milliseconds. An unparseable or missing date becomes the same fallback
    // moment. A null camelCase key falls back to its snake_case twin, and a missing user is sent
    // as empty text.
    const std::vector<Caso> casos = {
        {"camelCase", {{"id", "t1"}, {"equipoEnServicioId", "e1"}, {"estado", "Recibido"}, {"fecha", "2025-02-01T10:00:00"},
                       {"usuarioId", "u-1"}, {"observacion", "ok"}},
         "e1", "u-1", "2025-02-01T10:00:00.000"},
        {"snake_case", {{"id", "t1"}, {"equipo_en_servicio_id", "e2"}, {"usuario_id", "u-2"}, {"fecha", "no es fecha"}},
         "e2", "u-2", "2025-03-01T08:00:00.000"},
        {"camelCase nulos y snake_case presentes",
         {{"id", "t1"}, {"equipoEnServicioId", nullptr}, {"equipo_en_servicio_id", "e3"}, {"usuarioId", nullptr},
          {"usuario_id", "u-3"}},
         "e3", "u-3", "2025-03-01T08:00:00.000"},
        {"sin usuario", {{"id", "t1"}, {"equipoEnServicioId", "e4"}, {"usuarioId", nullptr}}, "e4", "", "2025-03-01T08:00:00.000"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        api.olvidarPeticiones();
        EXPECT_EQ(enviar(fila("trazabilidad_equipo.php", "CREAR", c.payload, "t1")), QString());
        const std::vector<PeticionRecibida> enviadas = api.peticionesA("/trazabilidad_equipo.php");
        ASSERT_EQ(enviadas.size(), 1u);
        // Traceability is sent with the token of the item endpoint, not a token of its own.
        EXPECT_EQ(enviadas[0].cabecera("x-korvan-token"), token("equipos_en_servicio"));
        const CamposFormulario cuerpo = camposFormulario(enviadas[0].cuerpo);
        // Positions 1, 3 and 4 of the six fields hold the item id, the date and the user.
        ASSERT_EQ(cuerpo.size(), 6u);
        EXPECT_EQ(cuerpo[1], (std::pair<std::string, std::string>{"equipoEnServicioId", c.equipo}));
        EXPECT_EQ(cuerpo[3], (std::pair<std::string, std::string>{"fecha", c.fecha}));
        EXPECT_EQ(cuerpo[4], (std::pair<std::string, std::string>{"usuarioId", c.usuario}));
    }
    // An answer whose data is an array holds no created entry, so the push fails with an
    // ApiException.
    responder("POST", "/trazabilidad_equipo.php", {{"status", "ok"}, {"data", Json::array()}});
    EXPECT_EQ(enviar(fila("trazabilidad_equipo.php", "CREAR", {{"id", "t1"}}, "t1")),
              QStringLiteral("ApiException: La API no devolvió la trazabilidad creada."));
}

// A walk-in item has no request to wait for and is sent; an item of a request still waits while
// its request is queued.
TEST_F(EnvioLaboratorio, UnEquipoSinSolicitudSeEnviaYElDeUnaSolicitudEnColaEspera) {
    // A push pass over the same database, context and document store as the fixture.
    SyncManager motor(db, contexto, documentos);
    runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, QStringLiteral("u1")));
    responder("POST", "/equipos_en_servicio.php", {{"status", "ok"}, {"data", {{"consecutivo", nullptr}}}});
    // A request creation s1 already waits in the queue when its item s1-1 is added.
    ColaOffline::encolar(db, modulos::solicitudesIngresos, TipoOperacion::crear, {{"id", "s1"}}, QStringLiteral("s1"));
    proveedor.agregarEquipo(equipo(QStringLiteral("s1-1"), QStringLiteral("Ingresado al laboratorio"), QStringLiteral("s1")));
    // w1 has no request (nullopt), so nothing can hold it back.
    proveedor.agregarEquipo(equipo(QStringLiteral("w1"), QStringLiteral("Recibido"), std::nullopt));

    runSync(motor.sincronizarPendientes(true));

    const std::vector<PeticionRecibida> enviados = api.peticionesA("/equipos_en_servicio.php");
    ASSERT_EQ(enviados.size(), 1u);
    const CamposFormulario cuerpo = camposFormulario(enviados[0].cuerpo);
    // The single item POST belongs to w1, whose id is the first form field.
    EXPECT_EQ(cuerpo.front(), (std::pair<std::string, std::string>{"id", "w1"}));
    // Both traceability entries are pushed, including the one for the deferred item s1-1.
    EXPECT_EQ(api.peticionesA("/trazabilidad_equipo.php").size(), 2u);
    // The request and its deferred item stay queued, in their original order.
    EXPECT_EQ(colaLaboratorio(), (QStringList{"solicitudes_ingresos.php CREAR", "equipos_en_servicio.php CREAR"}));
    EXPECT_TRUE(registro().contains(QStringLiteral("SYNC: equipo s1-1 aplazado. Solicitud s1 pendiente.")));
}
