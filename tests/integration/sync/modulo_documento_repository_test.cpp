// The JSON document store of the document modules and its queued module operations.

#include "base_cola.h"

#include "repositories/modulo_documento_repository.h"
#include "utils/errores.h"

using namespace korvan;
using korvan::pruebas::BaseCola;

namespace {

// Tests ModuloDocumentoRepository on the shared queue database. guardarYEncolar writes a module
// document together with its queue row, in all-or-nothing fashion, and maps each action name to
// CREAR or ACTUALIZAR. reemplazarRemotos overwrites server copies except where the same module and
// record has a queued operation. listar orders documents by the device clock of their last write.
// Saved queries are kept per user. The fixture's accion records the action name inside the
// document, so a read shows which write won, and origen reads the origin column directly.
class ModuloDocumentos : public BaseCola {
protected:
    // Builds an action on the logistica module whose stored document records the action name under
    // estado; datos, which becomes the queued payload, is fixed.
    AccionModulo accion(const QString& nombre, const QString& opId, const QString& registro = QStringLiteral("log-1")) {
        return {.accion = nombre,
                .datos = Json{{"estado", "x"}},
                .documento = Json{{"id", json::utf8(registro)}, {"estado", json::utf8(nombre)}},
                .endpoint = "logistica.php",
                .modulo = "logistica",
                .operacionId = opId,
                .registroId = registro};
    }

    // Reads the column directly; "<ninguno>" marks a missing row, and an empty string a null
    // origin.
    QString origen(const QString& modulo, const QString& id) {
        const auto f = db.consultar(QStringLiteral("SELECT origen FROM modulo_documentos WHERE modulo = ? AND id = ?"), {modulo, id});
        return f.empty() ? QStringLiteral("<ninguno>") : f.front().texto(u"origen").value_or(QString());
    }

    ModuloDocumentoRepository documentos{db};
};

}  // namespace

// liberar, emitir and registrar give CREAR like crear; the other six names give ACTUALIZAR.
TEST_F(ModuloDocumentos, CadaAccionGuardaElDocumentoYEncolaSuOperacion) {
    const std::vector<std::pair<QString, QString>> casos = {
        {"crear", "CREAR"},      {"liberar", "CREAR"},  {"emitir", "CREAR"},        {"registrar", "CREAR"},
        {"recibir", "ACTUALIZAR"}, {"enviar", "ACTUALIZAR"}, {"finalizar", "ACTUALIZAR"}, {"editar", "ACTUALIZAR"},
        {"actualizar_equipo", "ACTUALIZAR"}, {"asignar_tecnicos", "ACTUALIZAR"},
    };
    for (const auto& [nombre, operacion] : casos) {
        SCOPED_TRACE(nombre.toStdString());
        // Emptying the queue leaves one row per case; the document log-1 is simply overwritten
        // each time.
        db.ejecutar(QStringLiteral("DELETE FROM sync_pendientes"));
        documentos.guardarYEncolar(accion(nombre, "op-" + nombre));
        const auto pendientes = repo.obtenerPendientes();
        ASSERT_EQ(pendientes.size(), 1u);
        const SyncPendiente& p = pendientes.front();
        // The queued row takes the caller's operation id as its own id.
        EXPECT_EQ(p.id, "op-" + nombre);
        EXPECT_EQ(p.operacion, operacion);
        EXPECT_EQ(p.entidad, "logistica");
        EXPECT_EQ(p.endpoint, "logistica.php");
        EXPECT_EQ(p.registroId, "log-1");
        // The payload wraps the action, the operation id under op_id and datos, not the document.
        EXPECT_EQ(json::parsear(p.payload),
                  (Json{{"accion", json::utf8(nombre)}, {"op_id", json::utf8("op-" + nombre)}, {"datos", {{"estado", "x"}}}}));
        EXPECT_EQ(documentos.obtener("logistica", "log-1"), (Json{{"id", "log-1"}, {"estado", json::utf8(nombre)}}));
        EXPECT_EQ(origen("logistica", "log-1"), "local");
    }
    // Ten enqueues at one unchanged clock value give a single notice in all.
    EXPECT_EQ(avisosDados(), 1);
}

TEST_F(ModuloDocumentos, DosAccionesSobreUnDocumentoSonDosOperaciones) {
    documentos.guardarYEncolar(accion("liberar", "op-1"));
    // One second later, in microseconds, so op-2 follows op-1 in the queue.
    ahora += 1'000'000;
    documentos.guardarYEncolar(accion("recibir", "op-2"));
    QStringList ids;
    for (const auto& p : repo.obtenerPendientes()) ids << p.id + u' ' + p.operacion;
    EXPECT_EQ(ids, (QStringList{"op-1 CREAR", "op-2 ACTUALIZAR"}));
    // Only rows of the given endpoint are counted.
    EXPECT_EQ(documentos.contarPendientes("logistica.php"), 2);
    EXPECT_EQ(documentos.contarPendientes("certificados_emitidos.php"), 0);
}

TEST_F(ModuloDocumentos, ElDocumentoYSuOperacionSeEscribenJuntosONinguno) {
    struct Caso {
        const char* nombre;
        const char* disparador;
    };
    const std::vector<Caso> casos = {
        {"falla la cola", "CREATE TRIGGER falla BEFORE INSERT ON sync_pendientes BEGIN SELECT RAISE(ABORT, 'cola llena'); END"},
        {"falla el documento",
         "CREATE TRIGGER falla BEFORE INSERT ON modulo_documentos BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        db.ejecutar(QString::fromUtf8(c.disparador));
        EXPECT_THROW(documentos.guardarYEncolar(accion("liberar", "op-1")), ErrorBaseDatos);
        // Dropped before the checks so the next case can create a trigger with the same name.
        db.ejecutar(QStringLiteral("DROP TRIGGER falla"));
        EXPECT_EQ(documentos.obtener("logistica", "log-1"), std::nullopt);
        EXPECT_TRUE(filas().isEmpty());
    }
    // And without a failure both are there.
    documentos.guardarYEncolar(accion("liberar", "op-1"));
    EXPECT_TRUE(documentos.obtener("logistica", "log-1").has_value());
    EXPECT_EQ(filas().size(), 1);
}

TEST_F(ModuloDocumentos, ReemplazarRemotosRespetaLosDocumentosConOperacionEnCola) {
    documentos.guardarYEncolar(accion("liberar", "op-1", "con-cola"));
    documentos.guardar("logistica", "sin-cola", Json{{"id", "sin-cola"}, {"v", "local"}}, true);
    documentos.guardar("logistica", "solo-local", Json{{"id", "solo-local"}}, true);
    // A queued row of the same id for another module does not protect this one.
    repo.agregar({.endpoint = "logistica.php", .entidad = "calibracion", .operacion = TipoOperacion::crear, .id = "op-x",
                  .payload = Json::object(), .registroId = "sin-cola"});

    // con-cola has op-1 queued and keeps its local copy, while the calibracion row does not shield
    // sin-cola. The numeric id 15 is stored under "15", and the entries with no id or an empty id
    // are skipped.
    documentos.reemplazarRemotos({Json{{"id", "con-cola"}, {"v", "servidor"}},
                                  Json{{"id", "sin-cola"}, {"v", "servidor"}},
                                  Json{{"id", 15}, {"v", "servidor"}},
                                  Json{{"v", "sin id"}},
                                  Json{{"id", ""}, {"v", "id vacío"}}},
                                 "logistica.php", "logistica");

    EXPECT_EQ(documentos.obtener("logistica", "con-cola"), (Json{{"id", "con-cola"}, {"estado", "liberar"}}));
    EXPECT_EQ(documentos.obtener("logistica", "sin-cola"), (Json{{"id", "sin-cola"}, {"v", "servidor"}}));
    EXPECT_EQ(origen("logistica", "sin-cola"), "remoto");
    EXPECT_EQ(documentos.obtener("logistica", "15"), (Json{{"id", 15}, {"v", "servidor"}}));
    // A local document absent from the server list is not deleted.
    EXPECT_TRUE(documentos.obtener("logistica", "solo-local").has_value());
    // The four are con-cola, sin-cola, 15 and solo-local.
    EXPECT_EQ(documentos.listar("logistica").size(), 4u);
}

TEST_F(ModuloDocumentos, ListarVaDelUltimoEscritoEnEsteEquipoAlPrimero) {
    // The device clock decides, not any date inside the documents.
    documentos.guardar("certificado", "a", Json{{"id", "a"}, {"fecha", "2030-01-01"}});
    ahora += 1'500;
    documentos.guardar("certificado", "b", Json{{"id", "b"}, {"fecha", "2020-01-01"}});
    ahora += 2'000'000;
    documentos.guardar("certificado", "c", Json{{"id", "c"}});
    ahora += 1'000;
    documentos.guardar("certificado", "a", Json{{"id", "a"}, {"v", 2}});  // rewritten: newest now
    // A document of another module stays out of the certificado listing.
    documentos.guardar("laboratorio", "z", Json{{"id", "z"}});
    QStringList ids;
    for (const Json& d : documentos.listar("certificado")) ids << json::textoODefecto(d, "id");
    // Worked times: a at t, b at t+1.5 ms, c at t+2.0015 s, and a again at t+2.0025 s, so the
    // order is a, c, b even though b carries the oldest fecha.
    EXPECT_EQ(ids, (QStringList{"a", "c", "b"}));

    documentos.eliminar("certificado", "c");
    EXPECT_EQ(documentos.obtener("certificado", "c"), std::nullopt);
    EXPECT_EQ(documentos.listar("certificado").size(), 2u);
}

TEST_F(ModuloDocumentos, TablaAusenteSeCreaYUnDocumentoQueNoEsObjetoEsErrorDeFormato) {
    // The table is gone; building a new repository recreates it, so obtener finds nothing instead
    // of failing.
    db.ejecutar(QStringLiteral("DROP TABLE modulo_documentos"));
    ModuloDocumentoRepository otro(db);
    EXPECT_EQ(otro.obtener("laboratorio", "x"), std::nullopt);

    // Rows written by hand: one holds a JSON array, the other text that does not parse.
    db.ejecutar(QStringLiteral("INSERT INTO modulo_documentos (modulo, id, datos, actualizado_en) VALUES "
                               "('laboratorio', 'lista', '[1]', '2025-01-01T00:00:00.000'), "
                               "('laboratorio', 'roto', '{no json', '2025-01-01T00:00:00.000')"));
    EXPECT_THROW(otro.obtener("laboratorio", "lista"), ErrorFormato);
    EXPECT_THROW(otro.obtener("laboratorio", "roto"), ErrorFormato);
    // One bad row makes the whole listing fail.
    EXPECT_THROW(otro.listar("laboratorio"), ErrorFormato);
}

TEST_F(ModuloDocumentos, ErroresPendientesPorRegistroYConsultasGuardadas) {
    documentos.guardarYEncolar(accion("liberar", "op-1", "r1"));
    ahora += 1'000'000;
    documentos.guardarYEncolar(accion("recibir", "op-2", "r1"));
    documentos.guardarYEncolar(accion("liberar", "op-3", "r2"));
    documentos.guardarYEncolar(accion("liberar", "op-4", "r3"));
    // op-1 and op-2 belong to r1, with op-2 one second newer; op-3 gets an empty error and op-4
    // none.
    db.ejecutar(QStringLiteral("UPDATE sync_pendientes SET ultimo_error = 'Exception: viejo' WHERE id = 'op-1'"));
    db.ejecutar(QStringLiteral("UPDATE sync_pendientes SET ultimo_error = 'Exception: nuevo' WHERE id = 'op-2'"));
    db.ejecutar(QStringLiteral("UPDATE sync_pendientes SET ultimo_error = '' WHERE id = 'op-3'"));
    const auto errores = documentos.erroresPendientes("logistica.php");
    // Only r1 is reported, with the error of its newer row; an empty error counts as none.
    EXPECT_EQ(errores.size(), 1);
    EXPECT_EQ(errores.value("r1"), "Exception: nuevo");

    // Stored under module "consulta" with id "u7:historial:42" and origin remoto, and read back
    // wrapped with its key and the device time of saving.
    documentos.guardarConsulta("u7", "historial:42", Json{{"total", 3}});
    EXPECT_EQ(documentos.obtenerConsulta("u7", "historial:42"),
              (Json{{"id", "historial:42"}, {"datos", {{"total", 3}}},
                    {"guardado_en", json::utf8(FechaHora::desdeMicrosegundos(ahora).aIso8601())}}));
    EXPECT_EQ(origen("consulta", "u7:historial:42"), "remoto");
    EXPECT_EQ(documentos.obtenerConsulta("u7", "otra"), std::nullopt);
    // The same key under another user finds nothing.
    EXPECT_EQ(documentos.obtenerConsulta("u8", "historial:42"), std::nullopt);
}

TEST_F(ModuloDocumentos, LasConsultasGuardadasSeBorranPorUsuarioOTodas) {
    // u70 shares the prefix u7, which makes it the case a loose match on the user would get wrong.
    for (const char* usuario : {"u7", "u70", "u8"}) {
        documentos.guardarConsulta(usuario, "hoja_vida:S1", Json{{"de", usuario}});
    }
    documentos.guardarYEncolar(accion("liberar", "op-1", "r1"));
    const auto presentes = [&] {
        QStringList ids;
        for (const char* usuario : {"u7", "u70", "u8"}) {
            if (documentos.obtenerConsulta(usuario, "hoja_vida:S1")) ids << usuario;
        }
        return ids;
    };
    // With a user given, every other user's saved queries are removed and that user's stay; u70 is
    // removed too, despite sharing the u7 prefix.
    documentos.eliminarConsultas(QStringLiteral("u7"));
    EXPECT_EQ(presentes(), QStringList{"u7"});
    // Without a user, all saved queries are removed.
    documentos.eliminarConsultas();
    EXPECT_TRUE(presentes().isEmpty());
    // Documents of the other modules stay.
    EXPECT_TRUE(documentos.obtener("logistica", "r1").has_value());
}
