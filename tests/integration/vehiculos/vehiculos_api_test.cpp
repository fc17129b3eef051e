// The vehicles against the API stand-in: the holder's writes and their queue entries, the
// download's merge with its guard, the service's requests, the send handler, the logical delete
// of an unsent creation, and the expiry warnings.

#include "../sync/base_envio.h"

#include "providers/notificacion_provider.h"
#include "providers/vehiculo_provider.h"
#include "providers/vehiculo_vencimiento_service.h"
#include "repositories/notificacion_repository.h"
#include "repositories/vehiculo_repository.h"
#include "services/vehiculo_service.h"
#include "sync/sync_manager.h"

#include <cstdlib>
#include <ctime>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

class VehiculosApi : public BaseEnvio {
protected:
    // Both write methods of vehiculos.php answer {"status":"ok"}, so every send starts from
    // success. A test that needs a failure overrides one answer, as ElManejadorDeEnvio does with
    // responderUnaVez.
    void SetUp() override {
        BaseEnvio::SetUp();
        responder("POST", "/vehiculos.php", {{"status", "ok"}});
        responder("PUT", "/vehiculos.php", {{"status", "ok"}});
    }

    // Every field is filled, and the three documents carry different bytes and names, so a part
    // sent under the wrong name shows up. The SOAT expiry carries seconds and the Tecnomecánica
    // one is midnight. A null id gives a model without id, which agregarVehiculo fills itself.
    static VehiculoModel completo(const char* id = "v1") {
        return {.id = id ? std::optional<QString>(QString::fromUtf8(id)) : std::nullopt,
                .placa = QStringLiteral("KTR482"),
                .marca = QStringLiteral("Toyota"),
                .modelo = QStringLiteral("Hilux"),
                .tipo = QStringLiteral("Camioneta"),
                .tecnicoId = QStringLiteral("t1"),
                .estado = EstadoVehiculo::activo,
                .tarjetaPropiedad = QByteArray("tarjeta"),
                .tarjetaPropiedadNombre = QStringLiteral("tarjeta.pdf"),
                .soat = QByteArray("%PDF soat"),
                .soatNombre = QStringLiteral("soat.pdf"),
                .tecnomecanica = QByteArray("\x89PNG tecno"),
                .tecnomecanicaNombre = QStringLiteral("tecno.png"),
                .fechaVencimientoSoat = FechaHora::local(2025, 6, 30, 14, 5, 9),
                .fechaVencimientoTecnomecanica = FechaHora::local(2026, 1, 2)};
    }

    // Reads through a fresh repository, so the comparison sees what the table holds rather than
    // the provider's list. Returns nullopt when no row has that id.
    std::optional<VehiculoModel> leido(const char* id) { return VehiculoRepository(db).obtenerPorId(QString::fromUtf8(id)); }

    // "id operacion" of every queued row of "vehiculos.php", and their payloads.
    QStringList colaVehiculos() {
        QStringList r;
        // ORDER BY rowid keeps insertion order. Comparing the whole list therefore also checks
        // that no extra row was added before or after.
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT id, operacion, payload FROM sync_pendientes "
                                                            "WHERE endpoint = 'vehiculos.php' ORDER BY rowid"))) {
            r << *f.texto(u"id") + u' ' + *f.texto(u"operacion") + u' ' + *f.texto(u"payload");
        }
        return r;
    }

    // ordenPartes is the order in which the multipart parts arrived, so comparisons check order as
    // well as presence.
    static std::vector<std::string> nombresPartes(const PeticionRecibida& p) { return p.ordenPartes; }

    VehiculoProvider vehiculos{db};
};

// A creation stores the whole model but queues only a reference to it. Both refusals at the end
// must leave that single queue row untouched.
TEST_F(VehiculosApi, UnVehiculoEncoladoConservaCadaCampoYLaColaSoloSuId) {
    const QString id = vehiculos.agregarVehiculo(completo(nullptr));
    // ahora is the instant the fixture reports as now. The generated id is that number written in
    // decimal.
    EXPECT_EQ(id, QString::number(ahora)) << "el id es el instante en microsegundos";
    VehiculoModel esperado = completo(nullptr).copyWith(id);
    // The stored row is expected to equal the input with the new id and the loaded marks set by
    // marcarCargados.
    esperado.marcarCargados();
    EXPECT_EQ(leido(id.toUtf8().constData()), esperado);
    // The queue id is "Vehiculo_<id>_CREAR" and the payload holds only the id. The later send
    // reads the other fields from the table, as CreadoSinConexion shows with the Inactivo state.
    EXPECT_EQ(colaVehiculos(), QStringList{QStringLiteral("Vehiculo_%1_CREAR CREAR {\"id\":\"%1\"}").arg(id)});
    ASSERT_EQ(vehiculos.vehiculos().size(), 1u);
    // The provider's list carries which documents exist through tieneDocumento, but not their
    // bytes.
    EXPECT_EQ(vehiculos.vehiculos().front().soat, std::nullopt) << "la lista no lleva los bytes";
    EXPECT_TRUE(vehiculos.vehiculos().front().tieneDocumento(DocumentoVehiculo::soat));

    // An id that exists is refused by the table; the update needs an id.
    EXPECT_ANY_THROW(vehiculos.agregarVehiculo(completo(id.toUtf8().constData())));
    VehiculoModel sinId = completo(nullptr);
    EXPECT_ANY_THROW(vehiculos.actualizarVehiculo(sinId));
    // Neither failed call queued anything.
    EXPECT_EQ(colaVehiculos().size(), 1);
}

// A delete only sets the state to inactive. Repeating it does not throw and does not add a queue
// row.
TEST_F(VehiculosApi, LaBajaLogicaPasaPorLaFusionDelRegistro) {
    vehiculos.agregarVehiculo(completo("v1"));
    vehiculos.eliminarVehiculo(QStringLiteral("v1"));
    vehiculos.eliminarVehiculo(QStringLiteral("v1"));
    EXPECT_EQ(leido("v1")->estado, EstadoVehiculo::inactivo);
    EXPECT_EQ(leido("v1")->soat, QByteArray("%PDF soat")) << "los documentos quedan";
    // The delete merges into the pending unsent creation instead of queueing an ELIMINAR, so one
    // CREAR row remains.
    EXPECT_EQ(colaVehiculos(), QStringList{QStringLiteral("Vehiculo_v1_CREAR CREAR {\"id\":\"v1\"}")})
        << "sobre una creación no enviada sigue siendo creación";
    // A blank id is an argument error. An id with no row is a state error.
    EXPECT_THROW(vehiculos.eliminarVehiculo(QStringLiteral("  ")), ErrorArgumento);
    EXPECT_THROW(vehiculos.eliminarVehiculo(QStringLiteral("nada")), ErrorEstado);
}

// Created and deleted before any send. The single pass must turn this into one POST that carries
// the inactive state and the documents.
TEST_F(VehiculosApi, CreadoSinConexionYDadoDeBajaLlegaUnaCreacionInactiva) {
    SyncManager motor(db, contexto, documentos);
    // Sets the queue's active user to u1 before the pass runs.
    runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, QStringLiteral("u1")));
    vehiculos.agregarVehiculo(completo("v1"));
    vehiculos.eliminarVehiculo(QStringLiteral("v1"));

    // runSync waits for the asynchronous pass to finish before the asserts.
    runSync(motor.sincronizarPendientes(true));

    const auto posts = api.peticionesA("/vehiculos.php");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].metodo, "POST");
    ASSERT_NE(posts[0].parte("estado"), nullptr);
    EXPECT_EQ(posts[0].parte("estado")->contenido, "Inactivo");
    EXPECT_EQ(posts[0].parte("soat")->contenido, "%PDF soat");
    // The successful POST removes the merged row.
    EXPECT_TRUE(colaVehiculos().isEmpty());
}

// Five server entries meet four situations. v-pend and v-otra have queue rows, so local wins.
// v-local has none, so the server's fields merge into it. v-nuevo is new. The entry without id and
// the non-object entry are skipped.
TEST_F(VehiculosApi, LaDescargaFusionaCadaVehiculoConSuGuarda) {
    vehiculos.agregarVehiculo(completo("v-pend"));
    // A local row without queued rows: its documents stay when the server sends none.
    VehiculoRepository(db).guardarVehiculo(completo("v-local"));
    vehiculos.agregarVehiculo(completo("v-otra"));
    // Any row of the endpoint under that id guards it, whatever its entity.
    db.ejecutar(QStringLiteral("UPDATE sync_pendientes SET entidad = 'Otra' WHERE registro_id = 'v-otra'"));
    // The server sends document bytes Base64-encoded. This is the valid case, while the
    // tecnomecanica value below is the invalid one.
    const QString soatServidor = QString::fromLatin1(QByteArray("servidor").toBase64());
    responder("GET", "/vehiculos.php",
              lista({{{"id", "v-pend"}, {"placa", "SERVIDOR"}},
                     {{"id", "v-otra"}, {"placa", "SERVIDOR"}},
                     {{"id", "v-local"},
                      {"placa", "LOC999"},
                      {"marca", "Chevrolet"},
                      {"tipo", "Camioneta"},
                      {"soat", soatServidor.toStdString()},
                      {"tecnomecanica", "%%% no es base64"}},
                     {{"placa", "SINID"}},
                     {{"id", "v-nuevo"}, {"placa", "NUE111"}, {"tarjetaPropiedad", ""}},
                     "no es un objeto"}));

    // Applies the GET list configured above.
    runSync(vehiculos.sincronizarVehiculosDesdeApi());

    VehiculoModel pendiente = completo("v-pend");
    pendiente.marcarCargados();
    EXPECT_EQ(leido("v-pend"), pendiente) << "lo local gana";
    // v-otra keeps its local plate even though its queue row's entity no longer reads as a
    // vehicle.
    EXPECT_EQ(leido("v-otra")->placa, QStringLiteral("KTR482"));
    const VehiculoModel local = *leido("v-local");
    EXPECT_EQ(local.placa, QStringLiteral("LOC999"));
    // Server bytes replace the local SOAT. With no name from the server, the local name is dropped
    // too, as the next line expects.
    EXPECT_EQ(local.soat, QByteArray("servidor"));
    EXPECT_EQ(local.soatNombre, std::nullopt) << "bytes del servidor sin nombre: sin nombre";
    EXPECT_EQ(local.tecnomecanica, QByteArray("\x89PNG tecno")) << "Base64 inválido: se conserva el local";
    EXPECT_EQ(local.tecnomecanicaNombre, QStringLiteral("tecno.png"));
    // A document key the server omits leaves the local bytes and name in place.
    EXPECT_EQ(local.tarjetaPropiedad, QByteArray("tarjeta"));
    EXPECT_EQ(local.fechaVencimientoSoat, std::nullopt) << "sin fechas del servidor se borran las locales";
    EXPECT_EQ(local.fechaVencimientoTecnomecanica, std::nullopt);
    // Fields the server omits get defaults on a new row: the state is Activo, and the empty
    // tarjetaPropiedad string stores no document.
    EXPECT_EQ(leido("v-nuevo")->estado, EstadoVehiculo::activo);
    EXPECT_EQ(leido("v-nuevo")->tarjetaPropiedad, std::nullopt);
    EXPECT_TRUE(registro().contains(QStringLiteral("VEHICULO PROVIDER: vehículo ignorado porque no tiene ID.")));
    // Four rows: the three local vehicles plus v-nuevo. The skipped entries add nothing.
    EXPECT_EQ(vehiculos.vehiculos().size(), 4u);

    // "data" that is not a list writes nothing.
    responder("GET", "/vehiculos.php", {{"status", "ok"}, {"data", {{"id", "v-x"}}}});
    // The whole download fails with this message, so even the one object inside "data" is not
    // stored.
    EXPECT_EQ(errorDe(vehiculos.sincronizarVehiculosDesdeApi()), QStringLiteral("ApiException: La API no devolvió una lista de vehículos."));
    EXPECT_EQ(leido("v-x"), std::nullopt);
}

// The three requests VehiculoService builds directly, without the queue, and the argument checks
// that stop a request before it is sent.
TEST_F(VehiculosApi, LasPeticionesDelServicio) {
    VehiculoService servicio(sesion);
    VehiculoModel v = completo("v1");
    v.tecnomecanica = QByteArray();  // empty bytes: no part
    // With no technician id, no tecnicoId part appears in the order below.
    v.tecnicoId.reset();
    v.fechaVencimientoSoat = FechaHora::local(2025, 6, 30, 14, 5, 9, 250);
    runSync(servicio.guardarVehiculoEnApi(v));
    ASSERT_EQ(api.peticionesA("/vehiculos.php").size(), 1u);
    const PeticionRecibida post = api.peticionesA("/vehiculos.php")[0];
    // Text parts come first, then file parts. tecnomecanicaNombre is still sent as text even
    // though its empty bytes produce no file part.
    EXPECT_EQ(nombresPartes(post),
              (std::vector<std::string>{"id", "placa", "marca", "modelo", "tipo", "estado", "tarjetaPropiedadNombre", "soatNombre",
                                        "tecnomecanicaNombre", "fechaVencimientoSoat", "fechaVencimientoTecnomecanica",
                                        "tarjetaPropiedad", "soat"}));
    EXPECT_EQ(post.parte("fechaVencimientoSoat")->contenido, "2025-06-30T14:05:09.250");
    EXPECT_EQ(post.parte("soat")->nombreArchivo, "soat.pdf");
    EXPECT_EQ(post.cabecera("X-KORVAN-TOKEN"), token("vehiculos"));

    // Forgets the POST so that .at(0) below is the PUT.
    api.olvidarPeticiones();
    v.modelo.reset();
    v.fechaVencimientoTecnomecanica.reset();
    runSync(servicio.actualizarVehiculoEnApi(v));
    const PeticionRecibida put = api.peticionesA("/vehiculos.php").at(0);
    EXPECT_EQ(put.metodo, "PUT");
    // The update is a form body with no document fields at all. Reset optional fields are omitted
    // rather than sent empty.
    EXPECT_EQ(camposFormulario(put.cuerpo),
              (CamposFormulario{{"id", "v1"}, {"placa", "KTR482"}, {"marca", "Toyota"}, {"tipo", "Camioneta"}, {"estado", "Activo"},
                                {"fechaVencimientoSoat", "2025-06-30T14:05:09.250"}}));

    api.olvidarPeticiones();
    runSync(servicio.actualizarDocumentoVehiculoEnApi(QStringLiteral("v1"), QStringLiteral("soat"), QStringLiteral("s.pdf"), "PDF"));
    const PeticionRecibida doc = api.peticionesA("/vehiculos.php").at(0);
    // A document update is its own multipart request, tagged by "accion", with the file under the
    // generic name "archivo".
    EXPECT_EQ(nombresPartes(doc), (std::vector<std::string>{"accion", "id", "tipo", "nombreArchivo", "archivo"}));
    EXPECT_EQ(doc.parte("accion")->contenido, "actualizar_documento");
    EXPECT_EQ(doc.parte("archivo")->nombreArchivo, "s.pdf");
    EXPECT_EQ(doc.parte("archivo")->contenido, "PDF");

    api.olvidarPeticiones();
    // The document type must match exactly: "soat" was accepted above, "SOAT" is refused.
    EXPECT_EQ(errorDe(servicio.actualizarDocumentoVehiculoEnApi(QStringLiteral("v1"), QStringLiteral("SOAT"), {}, "x")),
              QStringLiteral("Invalid argument(s): Tipo de documento no válido: SOAT"));
    EXPECT_EQ(errorDe(servicio.guardarVehiculoEnApi(VehiculoModel{})), QStringLiteral("Invalid argument(s): El vehículo debe tener un ID."));
    EXPECT_EQ(api.cuantas(), 0u);
}

// The queue handler for vehicles. An update with a row sends a PUT and then one document POST per
// stored document. A delete, or an update whose row is gone, ends as a permanent conflict. A
// failed document fails the whole operation.
TEST_F(VehiculosApi, ElManejadorDeEnvio) {
    SyncManager motor(db, contexto, documentos);
    runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, QStringLiteral("u1")));
    // Only the SOAT remains: tarjetaPropiedad is absent and tecnomecanica is empty bytes. This
    // shows that neither produces a document request.
    VehiculoModel soloSoat = completo("v-soat");
    soloSoat.tarjetaPropiedad.reset();
    soloSoat.tecnomecanica = QByteArray();
    VehiculoRepository(db).guardarVehiculo(soloSoat);
    VehiculoRepository(db).guardarVehiculo(completo("v-del"));
    const ModuloApi& m = modulos::vehiculos;
    // Queue rows are built directly with the id "q-<vehicle id>" and a payload of only the id, as
    // the provider itself writes them.
    const auto encolar = [&](const char* id, TipoOperacion op) {
        repo.agregar({.endpoint = m.endpoint,
                      .entidad = m.entidad,
                      .operacion = op,
                      .id = QStringLiteral("q-") + QString::fromUtf8(id),
                      .payload = Json{{"id", id}},
                      .registroId = QString::fromUtf8(id)});
    };
    encolar("v-soat", TipoOperacion::actualizar);
    encolar("v-del", TipoOperacion::eliminar);
    encolar("v-sin-fila", TipoOperacion::actualizar);

    runSync(motor.sincronizarPendientes(true));

    std::vector<std::string> vistas;
    for (const PeticionRecibida& p : api.peticionesA("/vehiculos.php")) {
        vistas.push_back(p.metodo + (p.parte("tipo") ? " " + p.parte("tipo")->contenido : std::string()));
    }
    // The ELIMINAR and the update without a row produce no request at all.
    EXPECT_EQ(vistas, (std::vector<std::string>{"PUT", "POST soat"})) << "solo el SOAT guardado";
    for (const char* id : {"q-v-del", "q-v-sin-fila"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(columna(QStringLiteral("ultimo_error"), QString::fromUtf8(id)).value_or(QString()).contains(
            QStringLiteral("CONFLICTO_PERMANENTE: ")));
    }
    // A successful send deletes the queue row.
    EXPECT_EQ(columna(QStringLiteral("id"), QStringLiteral("q-v-soat")), std::nullopt) << "enviado";

    // A failed document fails the operation, which stays queued.
    api.olvidarPeticiones();
    encolar("v-soat", TipoOperacion::actualizar);
    // Only the first POST fails. The PUT before it is answered normally.
    api.responderUnaVez("POST", "/vehiculos.php", RespuestaGuion::json(500, R"({"status":"error"})"));
    runSync(motor.sincronizarPendientes(true));
    // Both the PUT and the failing document POST were sent. The row counts one attempt and stays
    // queued.
    EXPECT_EQ(api.peticionesA("/vehiculos.php").size(), 2u);
    EXPECT_EQ(columna(QStringLiteral("intentos"), QStringLiteral("q-v-soat")), QStringLiteral("1"));
}

// ---- expiry warnings ----

class VencimientosVehiculos : public VehiculosApi {
protected:
    // The plate "PLA-<id>" appears in each message, so every notification can be traced to its
    // vehicle.
    VehiculoModel conFechas(const char* id, std::optional<FechaHora> soat, std::optional<FechaHora> tecno = std::nullopt,
                            const QString& estado = EstadoVehiculo::activo) {
        VehiculoModel v = completo(id);
        v.placa = QStringLiteral("PLA-") + QString::fromUtf8(id);
        v.fechaVencimientoSoat = soat;
        v.fechaVencimientoTecnomecanica = tecno;
        v.estado = estado;
        return v;
    }
    QStringList notificaciones() {
        QStringList r;
        for (const NotificacionModel& n : NotificacionRepository(db).obtenerNotificaciones()) {
            r << n.id + u'|' + n.titulo + u'|' + n.mensaje;
        }
        return r;
    }
    // Returns how many notifications this check stored.
    int revisar(const std::vector<VehiculoModel>& lista) { return servicio.revisarVehiculos(lista); }

    VehiculoVencimientoService servicio{db, nullptr, nullptr};
};

// A time zone for the rest of the test, restored at its end.
class ZonaHorariaPrueba {
public:
    // Saves the current TZ, or an empty string when it is unset, before switching zones. tzset
    // makes the C time functions read the new value.
    explicit ZonaHorariaPrueba(const char* zona) : _antes(std::getenv("TZ") ? std::getenv("TZ") : "") {
        setenv("TZ", zona, 1);
        tzset();
    }
    // Restores the saved value and calls tzset again, so later tests see the earlier zone.
    ~ZonaHorariaPrueba() {
        setenv("TZ", _antes.c_str(), 1);
        tzset();
    }

private:
    std::string _antes;
};

TEST_F(VencimientosVehiculos, AvisosPorDiasRestantes) {
    // Today is 1 March 2025, 08:00.
    const auto dia = [](int d, int h = 0, int m = 0) { return FechaHora::local(2025, 3, d, h, m); };
    struct Caso {
        const char* nombre;
        VehiculoModel vehiculo;
        int guardadas;
    };
    const Caso casos[] = {
        {"tres días", conFechas("a", dia(4)), 5},
        {"ambos documentos", conFechas("b", dia(4, 23, 59), dia(4)), 10},
        {"dos días", conFechas("c", dia(3)), 0},
        {"hoy", conFechas("d", dia(1, 23, 0)), 0},
        {"vencido", conFechas("e", FechaHora::local(2025, 2, 26)), 0},
        {"inactivo", conFechas("f", dia(4), std::nullopt, EstadoVehiculo::inactivo), 0},
        {"sin fechas", conFechas("g", std::nullopt), 0},
        {"en minúsculas no está activo", conFechas("h", dia(4), std::nullopt, QStringLiteral("activo")), 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(revisar({c.vehiculo}), c.guardadas);
    }
    const QStringList hechas = notificaciones();
    EXPECT_EQ(hechas.mid(0, 5),
              (QStringList{"vehiculo-a-SOAT-3-ingenieraJunior|Vencimiento de SOAT|El SOAT del vehículo PLA-a vence en 3 días.",
                           "vehiculo-a-SOAT-3-directorServicios|Vencimiento de SOAT|El SOAT del vehículo PLA-a vence en 3 días.",
                           "vehiculo-a-SOAT-3-gerencia|Vencimiento de SOAT|El SOAT del vehículo PLA-a vence en 3 días.",
                           "vehiculo-a-SOAT-3-controlInternoCalidad|Vencimiento de SOAT|El SOAT del vehículo PLA-a vence en 3 días.",
                           "vehiculo-a-SOAT-3-superAdministrador|Vencimiento de SOAT|El SOAT del vehículo PLA-a vence en 3 días."}));
    EXPECT_TRUE(hechas.contains(QStringLiteral(
        "vehiculo-b-Tecnomecánica-3-gerencia|Vencimiento de Tecnomecánica|El Tecnomecánica del vehículo PLA-b vence en 3 días.")));
    // 5 for vehicle a plus 10 for vehicle b, each also queued for notificaciones.php.
    EXPECT_EQ(colaDe("notificaciones.php").size(), 15u) << "cada una encolada";
    const NotificacionModel una = NotificacionRepository(db).obtenerNotificaciones().front();
    // servicioId holds the vehicle id. The recipient is a role, not a user, and the date is the
    // current instant.
    EXPECT_EQ(una.servicioId, QStringLiteral("a"));
    EXPECT_EQ(una.destinatarioUsuarioId, std::nullopt);
    EXPECT_EQ(una.fecha, FechaHora::local(2025, 3, 1, 8));
    EXPECT_FALSE(una.leida);

    // The same day again: nothing new. The day before the expiry: the five of "tomorrow".
    EXPECT_EQ(revisar({conFechas("a", dia(4))}), 0);
    // Moving ahora changes "today". On 2 March the expiry is 2 days away, which is not a warning
    // day. On 3 March it is 1 day away, giving the "mañana" text.
    ahora = FechaHora::local(2025, 3, 2, 7).microsegundosDesdeEpoca();
    EXPECT_EQ(revisar({conFechas("a", dia(4))}), 0) << "dos días: nada";
    ahora = FechaHora::local(2025, 3, 3, 7).microsegundosDesdeEpoca();
    EXPECT_EQ(revisar({conFechas("a", dia(4))}), 5);
    EXPECT_TRUE(notificaciones().contains(
        QStringLiteral("vehiculo-a-SOAT-1-gerencia|Vencimiento de SOAT|El SOAT del vehículo PLA-a vence mañana.")));
}

// Both dates are taken to local midnight and the gap is cut into whole 24-hour spans. 7 to 10
// March spans 71 hours because 9 March has 23, giving 2. 9 to 10 March is 23 hours, giving 0. An
// earlier date gives -1.
TEST_F(VencimientosVehiculos, LosDiasSeCuentanEntreMedianochesLocales) {
    ZonaHorariaPrueba zona("America/New_York");  // clocks go forward on 9 March 2025
    const FechaHora hoy = FechaHora::local(2025, 3, 7, 10);
    EXPECT_EQ(VehiculoVencimientoService::diasRestantes(FechaHora::local(2025, 3, 10, 0, 0), hoy), 2) << "71 horas";
    EXPECT_EQ(VehiculoVencimientoService::diasRestantes(FechaHora::local(2025, 3, 10, 23, 59), hoy), 2);
    EXPECT_EQ(VehiculoVencimientoService::diasRestantes(FechaHora::local(2025, 3, 10), FechaHora::local(2025, 3, 9, 12)), 0)
        << "23 horas";
    EXPECT_EQ(VehiculoVencimientoService::diasRestantes(FechaHora::local(2025, 3, 6), hoy), -1);
}

// A downloaded notification with the id the check would generate counts as already made. Only 4 of
// the 5 roles are stored, and the server's title and empty message stay as they were.
TEST_F(VencimientosVehiculos, UnaNotificacionDescargadaDelMismoIdImpideLaLocal) {
    NotificacionRepository(db).guardarDesdeApi({{.id = QStringLiteral("vehiculo-a-SOAT-3-gerencia"),
                                                 .titulo = QStringLiteral("Del servidor"),
                                                 .destinatarioRol = QStringLiteral("gerencia"),
                                                 .fecha = FechaHora::local(2025, 2, 28)}});
    EXPECT_EQ(revisar({conFechas("a", FechaHora::local(2025, 3, 4))}), 4);
    EXPECT_TRUE(notificaciones().contains(QStringLiteral("vehiculo-a-SOAT-3-gerencia|Del servidor|")));
}

}  // namespace
