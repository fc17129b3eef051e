// Personal documents: a local change stored and queued together, the download with its
// protection by queued changes, and what reaches the server.

#include "base_usuarios.h"

#include "database/tablas/usuarios_documentos.h"
#include "providers/usuario_documento_provider.h"
#include "repositories/usuario_documento_repository.h"
#include "services/api/api_client.h"
#include "services/usuario_documento_service.h"
#include "utils/tareas.h"

#include <QTimer>

#include <gmock/gmock.h>

#include <qcoro/qcorotimer.h>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Builds a local card for "tecnico-001" with the given bytes and no id, so each save leaves it to
// the provider to assign the id, as the first test checks.
UsuarioDocumentoModel carnet(const QByteArray& bytes) {
    return {.usuarioId = "tecnico-001",
            .tipoDocumento = TipoDocumentoUsuario::carnet,
            .nombreArchivo = "Scan.PDF",
            .mimeType = obtenerMimeType("Scan.PDF"),
            .contenido = bytes,
            .fechaActualizacion = FechaHora::ahora()};
}

// A server row in the snake_case form of the download; every row carries the same content, so
// stored rows that came from the server can be told apart from local ones holding "local".
Json delServidor(const char* id, const char* usuario, const char* tipo) {
    return {{"id", id}, {"usuario_id", usuario}, {"tipo_documento", tipo}, {"contenido", "c2Vydmlkb3I="},
            {"fecha_actualizacion", "2026-03-07 15:04:09"}};
}

class DocumentosUsuario : public BaseUsuarios {
protected:
    // The push pass of the tests: sends the queued document rows as the push engine does, while
    // `enviar` is set, and waits for `liberar` first while `retener` is set.
    QCoro::Task<> pasada() {
        // Counted before the hold and the send check, so every pass the provider starts is
        // counted, even one that sends nothing; the tests compare it with the number of saves that
        // reached the queue.
        ++pasadas;
        // Awaiting the QTimer resumes on its timeout; the ordering test starts it for an hour and
        // restarts it with zero to let the held pass go on.
        if (retener) co_await liberar;
        // With sending off the queue is left alone, so later saves find the unsent row and fold
        // into it.
        if (!enviar) co_return;
        for (const SyncPendiente& fila : repo.obtenerPendientes()) {
            const auto payload = json::parsear(fila.payload);
            UsuarioDocumentoModel documento = UsuarioDocumentoModel::fromMap(*payload);
            // Only the text "CREAR" is sent as a creation; any other operation goes out as an
            // update of the same id.
            auto envio = fila.operacion == "CREAR" ? servicio.crearDocumento(documento) : servicio.actualizarDocumento(documento);
            co_await std::move(envio);
            // Removes the sent row using the row as it was read before the await, not a fresh
            // read.
            repo.eliminarSiNoHaCambiado(fila);
        }
    }

    // The queue as "id OPERACION".
    QStringList cola() {
        QStringList r;
        for (const SyncPendiente& p : repo.obtenerPendientes()) r << p.id + u' ' + p.operacion;
        return r;
    }
    QByteArray contenidoGuardado() {
        const auto d = documentos.obtenerPorTipo("tecnico-001", TipoDocumentoUsuario::carnet);
        // "(ninguno)" marks a missing document, so an empty content and no document give different
        // values in the assertions.
        return d ? d->contenido : QByteArray("(ninguno)");
    }
    std::size_t filasDocumentos() { return db.seleccionar(db.usuariosDocumentos()).size(); }

    bool enviar = false;
    bool retener = false;
    int pasadas = 0;
    QTimer liberar;
    // The client is built on the fixture's session, so requests carry the same session and module
    // token the tests check.
    std::unique_ptr<ApiClient> cliente = std::make_unique<ApiClient>(sesion);
    UsuarioDocumentoService servicio{*cliente};
    UsuarioDocumentoRepository documentos{db};
    // The provider is given a callable that makes a new pass task on each call, one per save that
    // was queued.
    UsuarioDocumentoProvider provider{db, documentos, servicio, [this] { return pasada(); }};
};

}  // namespace

TEST_F(DocumentosUsuario, PrimeroCrearLuegoActualizarYDosCambiosSinEnviarSonUnaCreacion) {
    // The clock of the tests is fixed, so the new id is that instant as a decimal number and the
    // queue id is built from it.
    const UsuarioDocumentoModel primero = runSync(provider.guardarDocumentoConSync(carnet("v1")));
    const QString id = *primero.id;
    EXPECT_EQ(id, QString::number(ahora));
    const QString colaCrear = "UsuarioDocumento_" + id + "_CREAR";
    ASSERT_EQ(cola(), QStringList{colaCrear + " CREAR"});

    // Replaced twice before anything was sent: still one creation, with the newest bytes.
    runSync(provider.guardarDocumentoConSync(carnet("v2")));
    runSync(provider.guardarDocumentoConSync(carnet("v3")));
    EXPECT_EQ(cola(), QStringList{colaCrear + " CREAR"});
    const auto payload = json::parsear(repo.obtenerPendientes().front().payload);
    EXPECT_EQ(UsuarioDocumentoModel::fromMap(*payload).contenido, "v3");
    EXPECT_EQ(filasDocumentos(), 1u);
    EXPECT_EQ(pasadas, 3);

    // The pass after the next change sends the creation with the request form.
    enviar = true;
    responder("POST", "/usuarios_documentos.php", {{"status", "ok"}});
    responder("PUT", "/usuarios_documentos.php", {{"status", "ok"}, {"rows_affected", 1}});
    // "v4" first folds into the pending creation and then the pass sends it, so exactly one POST
    // goes out and the queue ends empty.
    runSync(provider.guardarDocumentoConSync(carnet("v4")));
    EXPECT_TRUE(cola().isEmpty());
    auto enviadas = api.peticionesA("/usuarios_documentos.php");
    ASSERT_EQ(enviadas.size(), 1u);
    EXPECT_EQ(enviadas[0].metodo, "POST");
    EXPECT_EQ(enviadas[0].cabecera("x-korvan-token"), token("usuarios_documentos"));
    EXPECT_EQ(camposFormulario(enviadas[0].cuerpo),
              (CamposFormulario{{"id", id.toStdString()},
                                {"usuario_id", "tecnico-001"},
                                {"tipo_documento", "CARNET"},
                                {"nombre_archivo", "Scan.PDF"},
                                {"mime_type", "application/pdf"},
                                {"contenido", QByteArray("v4").toBase64().toStdString()},
                                {"fecha_actualizacion", "2025-03-01 13:00:00"}}));  // 08:00 in Bogotá, in UTC

    // A replacement of a document the server has is an update of the same id.
    runSync(provider.guardarDocumentoConSync(carnet("v5")));
    enviadas = api.peticionesA("/usuarios_documentos.php");
    ASSERT_EQ(enviadas.size(), 2u);
    EXPECT_EQ(enviadas[1].metodo, "PUT");
    EXPECT_EQ(camposFormulario(enviadas[1].cuerpo)[0], (std::pair<std::string, std::string>{"id", id.toStdString()}));
    EXPECT_EQ(filasDocumentos(), 1u);
    EXPECT_EQ(contenidoGuardado(), "v5");
}

TEST_F(DocumentosUsuario, UnFalloAlEncolarNoDejaNiElDocumentoNiLaCola) {
    // The trigger aborts every insert into the queue, so the save fails with its message, nothing
    // is stored and no pass starts.
    db.ejecutar("CREATE TRIGGER cola_llena BEFORE INSERT ON sync_pendientes BEGIN SELECT RAISE(ABORT, 'cola llena'); END");
    EXPECT_THAT(errorDe(provider.guardarDocumentoConSync(carnet("v1"))).toStdString(), ::testing::HasSubstr("cola llena"));
    EXPECT_EQ(filasDocumentos(), 0u);
    EXPECT_EQ(pasadas, 0);

    db.ejecutar("DROP TRIGGER cola_llena");
    runSync(provider.guardarDocumentoConSync(carnet("v1")));
    // With one document already saved, a failing replacement must roll back with its queue row:
    // the stored bytes stay "v1" and the earlier row stays the only one.
    db.ejecutar("CREATE TRIGGER cola_llena BEFORE INSERT ON sync_pendientes BEGIN SELECT RAISE(ABORT, 'cola llena'); END");
    EXPECT_FALSE(errorDe(provider.guardarDocumentoConSync(carnet("v2"))).isEmpty());
    EXPECT_EQ(contenidoGuardado(), "v1");  // the replacement was undone with its queue row
    EXPECT_EQ(cola().size(), 1);
}

TEST_F(DocumentosUsuario, LosGuardadosDeUnMismoTipoVanUnoTrasOtro) {
    retener = true;
    liberar.setSingleShot(true);
    // A single-shot timer an hour away keeps the first save's pass waiting until the test restarts
    // it.
    liberar.start(std::chrono::hours(1));
    auto primero = provider.guardarDocumentoConSync(carnet("v1"));
    procesarEventos();
    EXPECT_EQ(contenidoGuardado(), "v1");  // written and queued; its push pass is held

    retener = false;
    auto segundo = provider.guardarDocumentoConSync(carnet("v2"));
    UsuarioDocumentoModel firma = carnet("f1");
    firma.tipoDocumento = TipoDocumentoUsuario::firma;
    // A signature save runs to the end while the card's pass is still held, so the waiting is per
    // type only.
    runSync(provider.guardarDocumentoConSync(firma));  // another type does not wait
    procesarEventos();
    EXPECT_EQ(contenidoGuardado(), "v1");  // the second save of the type waits for the first

    // Restarting with zero fires on the next event turn, so the first save finishes and the second
    // card save then writes "v2"; the three passes are the first card, the signature and the
    // second card.
    liberar.start(0);
    runSync(std::move(primero));
    const UsuarioDocumentoModel guardado = runSync(std::move(segundo));
    EXPECT_EQ(contenidoGuardado(), "v2");
    EXPECT_EQ(guardado.contenido, "v2");
    EXPECT_EQ(pasadas, 3);
}

TEST_F(DocumentosUsuario, LaDescargaDejaLosDocumentosConCambiosEnCola) {
    const auto agregar = [&](const char* id, const char* endpoint, const char* registro, Json payload) {
        repo.agregar({.endpoint = endpoint, .entidad = "UsuarioDocumento", .operacion = TipoOperacion::actualizar, .id = id,
                      .payload = std::move(payload), .registroId = registro});
    };
    // q1 names d1 as its record, so d1 is skipped although the payload names another user and
    // type.
    agregar("q1", "usuarios_documentos.php", "d1", {{"usuarioId", "otro"}, {"tipoDocumento", "FOTO"}});
    // q2 names no server id but its payload user, once its spaces are trimmed, and its type match
    // d2, so d2 is skipped.
    agregar("q2", "usuarios_documentos.php", "otro-id", {{"usuarioId", " u2 "}, {"tipoDocumento", "FIRMA"}});
    // A row for another endpoint protects nothing: d3 is stored.
    agregar("q3", "empresas.php", "d3", {{"usuarioId", "u3"}, {"tipoDocumento", "FOTO"}});
    agregar("q4", "usuarios_documentos.php", "local-6", {});
    // The payload is overwritten after queuing so that it cannot be read; the log reports it by
    // queue id, and its record id still protects local-6.
    db.ejecutar("UPDATE sync_pendientes SET payload = 'no es json' WHERE id = 'q4'");

    const auto local = [&](const char* id, const char* usuario, const char* tipo) {
        db.insertar(db.usuariosDocumentos(),
                    UsuariosDocumentosCompanion::insert({.id = id, .usuarioId = usuario, .tipoDocumento = tipo,
                                                         .contenido = QByteArray("local"),
                                                         .fechaActualizacion = FechaHora::ahora()}));
    };
    // local-5 has no queued change, so the server's d5 for the same user and type takes its place
    // and local-5 is gone from the table.
    local("local-5", "u5", "CARNET");  // no queued change: the server's copy replaces it
    // Because local-6 is kept, d6 for the same user and type is skipped and logged as protected.
    local("local-6", "u6", "FOTO");    // its queued row (unreadable payload) protects it by id

    responder("GET", "/usuarios_documentos.php",
              {{"status", "ok"},
               {"data",
                {delServidor("d1", "u1", "CARNET"), delServidor("d2", "u2", "FIRMA"), delServidor("d3", "u3", "FOTO"),
                 delServidor("d5", "u5", "CARNET"), delServidor("d6", "u6", "FOTO")}}});
    runSync(provider.sincronizarDocumentosDesdeApi());

    QStringList guardados;
    for (const auto& fila : db.consultar("SELECT id, contenido FROM usuarios_documentos ORDER BY id")) {
        guardados << *fila.texto(u"id") + u'=' + QString::fromUtf8(fila.bytes(u"contenido").value_or(QByteArray()));
    }
    EXPECT_EQ(guardados, (QStringList{"d3=servidor", "d5=servidor", "local-6=local"}));
    const QString log = registro().join(u'\n');
    EXPECT_THAT(log.toStdString(), ::testing::HasSubstr("USUARIO DOCUMENTO SYNC: payload pendiente inválido | ID=q4 | ERROR="));
    for (const char* protegido : {"ID=d1 | USUARIO=u1 | TIPO=CARNET", "ID=d2 | USUARIO=u2 | TIPO=FIRMA",
                                  "ID=d6 | USUARIO=u6 | TIPO=FOTO"}) {
        EXPECT_THAT(log.toStdString(),
                    ::testing::HasSubstr(std::string("USUARIO DOCUMENTO SYNC: protegido por operación pendiente | ") + protegido));
    }
}

TEST_F(DocumentosUsuario, DeDosDocumentosDelServidorDelMismoTipoQuedaElMasRecienteEnCualquierOrden) {
    const auto conFecha = [](const char* id, const char* usuario, const char* fecha) {
        Json d = delServidor(id, usuario, "FIRMA");
        d["fecha_actualizacion"] = fecha;
        return d;
    };
    // u1: the newer one by time; u2: the same time, the later id (as a number) wins.
    const Json nuevo = conFecha("d-nuevo", "u1", "2026-03-07 15:04:09");
    const Json viejo = conFecha("d-viejo", "u1", "2026-03-01 08:00:00");
    const Json nueve = conFecha("9", "u2", "2026-03-05 10:00:00");
    const Json diez = conFecha("10", "u2", "2026-03-05 10:00:00");
    for (const bool alReves : {false, true}) {
        SCOPED_TRACE(alReves ? "el más reciente primero" : "el más reciente al final");
        // The table is emptied each round so the second order starts from the same state as the
        // first.
        db.ejecutar("DELETE FROM usuarios_documentos");
        responder("GET", "/usuarios_documentos.php",
                  {{"status", "ok"}, {"data", alReves ? Json{nuevo, diez, viejo, nueve} : Json{viejo, nueve, nuevo, diez}}});

        runSync(provider.sincronizarDocumentosDesdeApi());

        QStringList guardados;
        for (const auto& fila : db.consultar("SELECT usuario_id || ':' || id AS k FROM usuarios_documentos ORDER BY 1")) {
            guardados << *fila.texto(u"k");
        }
        // u1 keeps d-nuevo, the later time; u2's rows share a time, and "10" beats "9" because the
        // ids are compared as numbers.
        EXPECT_EQ(guardados, (QStringList{"u1:d-nuevo", "u2:10"}));
    }
}

TEST_F(DocumentosUsuario, UnDocumentoIlegibleEnLaListaNoGuardaNinguno) {
    Json sinContenido = delServidor("7", "u2", "FOTO");
    // One row without content makes the whole list unreadable: none of the rows is stored, d1
    // included, and the error is logged once with the row's id.
    sinContenido.erase("contenido");
    responder("GET", "/usuarios_documentos.php", {{"status", "ok"}, {"data", {delServidor("d1", "u1", "CARNET"), sinContenido}}});
    runSync(provider.sincronizarDocumentosDesdeApi());
    EXPECT_EQ(filasDocumentos(), 0u);
    EXPECT_TRUE(registro().filter("| ERROR=ApiException: El documento 7 no contiene contenido").size() == 1);
}

TEST_F(DocumentosUsuario, DosFilasDelMismoTipoDanLaMasRecienteYSeRegistra) {
    // Two local rows for one user and type, written on the 1st and the 2nd of March 2025.
    for (const auto& [id, dia] : {std::pair{"viejo", 1}, std::pair{"nuevo", 2}}) {
        db.insertar(db.usuariosDocumentos(),
                    UsuariosDocumentosCompanion::insert({.id = id, .usuarioId = "u1", .tipoDocumento = "FIRMA",
                                                         .contenido = QByteArray(id),
                                                         .fechaActualizacion = FechaHora::local(2025, 3, dia)}));
    }
    // The read picks the row with the later date and logs once that more than one row matched,
    // naming the row it used.
    EXPECT_EQ(documentos.obtenerPorTipo("u1", "FIRMA")->id, "nuevo");
    EXPECT_EQ(registro().filter("hay más de un documento del mismo tipo; se usa el más reciente | USUARIO: u1 | TIPO: FIRMA | ID: nuevo").size(), 1);
}
