// The photos of a handled instrument: the set replacement with its queue rows, the queue's merge
// of a photo made and removed before a push, and the merged read against the API stand-in (a
// photo with a queued operation or in flight kept, elements skipped, one bad date failing the
// whole download).

#include "base_visitas.h"

#include "repositories/cola_offline.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

class Evidencias : public BaseVisitas {
protected:
    // Writes a row directly, with no queue row, for service "S" with a fixed date. The instrument
    // defaults to E1.
    void fotoEnTabla(const QString& id, const QByteArray& bytes, const QString& equipo = QStringLiteral("E1")) {
        db.insertar(db.evidenciasFotograficas(),
                    EvidenciasFotograficasCompanion{.id = id,
                                                    .equipoIntervenidoId = equipo,
                                                    .intervencionId = QStringLiteral("S"),
                                                    .foto = bytes,
                                                    .fecha = FechaHora::local(2025, 3, 1, 8, 0, 0)});
    }
    // Sets the instrument and service to "otro" so the tests can check that
    // sincronizarPorEquipoIntervenido writes its own arguments over them.
    static EvidenciaFotograficaModel foto(std::optional<QString> id, const QByteArray& bytes) {
        return {.id = std::move(id), .equipoIntervenidoId = QStringLiteral("otro"), .intervencionId = QStringLiteral("otro"),
                .foto = bytes, .fecha = FechaHora::local(2025, 3, 2, 10, 0, 0)};
    }
    // "id bytes" of the instrument's photos, in table order.
    static QStringList resumen(const std::vector<EvidenciaFotograficaModel>& fotos) {
        QStringList r;
        // The bytes are shown as Latin-1 text. A missing id leaves a leading blank.
        for (const EvidenciaFotograficaModel& f : fotos) r << f.id.value_or(QString()) + u' ' + QString::fromLatin1(f.foto);
        return r;
    }
    QStringList locales(const QString& equipo = QStringLiteral("E1")) {
        // Reads through a fresh repository on the same database, so the result is the stored rows,
        // not the provider's loaded list.
        return resumen(EvidenciaFotograficaRepository(db).obtenerPorEquipoIntervenido(equipo));
    }
    static Json elemento(const char* id, const char* fecha = "2025-03-03 11:00:00", const char* bytes = "servidor") {
        // One API element with its photo base64-encoded and a default "yyyy-MM-dd HH:mm:ss" date.
        // It has no instrument key, so the requested instrument is expected to apply.
        return {{"id", id}, {"foto", QByteArray(bytes).toBase64().toStdString()}, {"fecha", fecha}, {"intervencion_id", "S"}};
    }
};

TEST_F(Evidencias, ReemplazarElConjuntoDeUnEquipo) {
    fotoEnTabla(QStringLiteral("A"), "a");
    fotoEnTabla(QStringLiteral("B"), "b");
    // E1 starts with A and B. E2 starts with C.
    fotoEnTabla(QStringLiteral("C"), "c", QStringLiteral("E2"));
    // A holder that never loaded its list reads nothing back after a replacement.
    EvidenciaFotograficaProvider sinCargar(db);
    // sinCargar never called cargarEvidencias, so its list is expected to stay empty even though
    // it stores E2's photo.
    sinCargar.sincronizarPorEquipoIntervenido(QStringLiteral("E2"), {foto(QStringLiteral("C"), "c")}, QStringLiteral("S"));
    EXPECT_TRUE(sinCargar.evidencias().empty());
    // The list is loaded first so the next replacement can be checked against it.
    fotos.cargarEvidencias();
    // The incoming set is: A with other bytes, one photo without an id, one with an empty id, and
    // one whose id no row has. B is absent from it, so B should be deleted.
    fotos.sincronizarPorEquipoIntervenido(QStringLiteral("E1"),
                                          {foto(QStringLiteral("A"), "cambiada"), foto(std::nullopt, "n1"), foto(QStringLiteral(""), "n2"),
                                           foto(QStringLiteral("del-formulario"), "x")},
                                          QStringLiteral("S"));
    const std::vector<EvidenciaFotograficaModel> guardadas = EvidenciaFotograficaRepository(db).obtenerPorEquipoIntervenido(QStringLiteral("E1"));
    // Four rows remain: A, the two photos with generated ids, and del-formulario. B is gone.
    ASSERT_EQ(guardadas.size(), 4u);
    // A untouched; the new ones under the instrument and service given, with their own bytes and
    // date; one that came with an id no row has is stored under that id.
    EXPECT_EQ(resumen({guardadas[0]}), QStringList{"A a"});
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(guardadas[i].intervencionId, QStringLiteral("S"));
        EXPECT_EQ(guardadas[i].equipoIntervenidoId, QStringLiteral("E1"));
        EXPECT_EQ(guardadas[i].fecha, FechaHora::local(2025, 3, 2, 10, 0, 0));
    }
    EXPECT_TRUE(guardadas[1].id->startsWith(QStringLiteral("ev-"))) << guardadas[1].id->toStdString();
    EXPECT_TRUE(guardadas[2].id->startsWith(QStringLiteral("ev-"))) << guardadas[2].id->toStdString();
    EXPECT_EQ(guardadas[1].foto, QByteArray("n1"));
    EXPECT_EQ(guardadas[2].foto, QByteArray("n2"));
    EXPECT_EQ(resumen({guardadas[3]}), QStringList{"del-formulario x"});
    // B's deletion comes first, then the creations in input order.
    EXPECT_EQ(colaDe(modulos::evidencias),
              (QStringList{"EvidenciaFotografica_B_ELIMINAR ELIMINAR", QStringLiteral("EvidenciaFotografica_") + *guardadas[1].id + QStringLiteral("_CREAR CREAR"),
                           QStringLiteral("EvidenciaFotografica_") + *guardadas[2].id + QStringLiteral("_CREAR CREAR"),
                           QStringLiteral("EvidenciaFotografica_del-formulario_CREAR CREAR")}));
    // The loaded list follows: the instrument's photos as stored now, the other's as they were.
    EXPECT_EQ(fotos.evidencias().size(), 5u);
    // Replaced again with the same photos, nothing is stored or queued twice.
    fotos.sincronizarPorEquipoIntervenido(QStringLiteral("E1"), guardadas, QStringLiteral("S"));
    // Every id in the stored models matches a row, so nothing is added: four rows and four queue
    // entries.
    EXPECT_EQ(EvidenciaFotograficaRepository(db).obtenerPorEquipoIntervenido(QStringLiteral("E1")).size(), 4u);
    EXPECT_EQ(colaDe(modulos::evidencias).size(), 4);
    // del-formulario is dropped here. The queue check two steps on shows its CREAR row gone, with
    // no ELIMINAR added for it.
    fotos.sincronizarPorEquipoIntervenido(QStringLiteral("E1"), {guardadas[0], guardadas[1], guardadas[2]}, QStringLiteral("S"));

    // Removing the new ones before any push leaves no queue row for them.
    fotos.sincronizarPorEquipoIntervenido(QStringLiteral("E1"), {foto(QStringLiteral("A"), "a")}, QStringLiteral("S"));
    // Only B's deletion remains. The three photos created and then removed before any push leave
    // no row at all.
    EXPECT_EQ(colaDe(modulos::evidencias), QStringList{"EvidenciaFotografica_B_ELIMINAR ELIMINAR"});
    // Removing E1's photos queues A's deletion, so the queue grows to two. The loaded list keeps
    // only E2's C.
    fotos.eliminarPorEquipoIntervenido(QStringLiteral("E1"));
    EXPECT_TRUE(locales().isEmpty());
    EXPECT_EQ(resumen(fotos.evidencias()), QStringList{"C c"});
    EXPECT_EQ(colaDe(modulos::evidencias).size(), 2);
}

TEST_F(Evidencias, LaLecturaCombinadaProtegeLoPendienteYLoQueSeEnvia) {
    fotoEnTabla(QStringLiteral("p1"), "local-pendiente");
    fotoEnTabla(QStringLiteral("v1"), "local-en-vuelo");
    fotoEnTabla(QStringLiteral("solo"), "solo-local");
    // p1 gets a queued deletion, which protects its local copy.
    ColaOffline::encolar(db, modulos::evidencias, TipoOperacion::eliminar, Json{{"id", "p1"}}, QStringLiteral("p1"));
    // v1 is marked as being sent on the evidencias endpoint and entity while the read runs.
    const EnvioEnCurso enVuelo =
        contexto.operacionesEnCurso().marcar(modulos::evidencias.endpoint, modulos::evidencias.entidad, QStringLiteral("v1"));
    // An ISO date with 'T' and a camelCase instrument key are both expected to be accepted.
    Json camel = elemento("n2", "2025-03-03T11:00:00", "camel");
    camel["equipoIntervenidoId"] = "E1";
    // This element names E7, so it is stored under E7 and left out of E1's result.
    Json otroEquipo = elemento("n3");
    otroEquipo["equipo_intervenido_id"] = "E7";
    // An element without foto, one with an empty id, and the bare number 5 are each expected to be
    // skipped.
    Json sinFoto = elemento("n4");
    sinFoto.erase("foto");
    responder("GET", "/evidencias_fotograficas.php",
              {{"status", "ok"},
               {"data", {elemento("p1"), elemento("v1"), elemento("n1"), camel, otroEquipo, sinFoto, elemento(""), 5}}});
    const std::vector<EvidenciaFotograficaModel> leidas = runSync(fotos.obtenerPorEquipoIntervenido(QStringLiteral("E1")));
    // Local rows come first, keeping their own bytes; the server copies of p1 and v1 are
    // discarded. The new server photos n1 and n2 follow.
    EXPECT_EQ(resumen(leidas), (QStringList{"p1 local-pendiente", "v1 local-en-vuelo", "solo solo-local", "n1 servidor", "n2 camel"}));
    EXPECT_EQ(locales(QStringLiteral("E7")), QStringList{"n3 servidor"});
    // The request carries the instrument id under its camelCase name.
    EXPECT_EQ(api.peticionesA("/evidencias_fotograficas.php").front().parametro("equipoIntervenidoId"), "E1");
    const QString log = registro().join(u'\n');
    EXPECT_TRUE(log.contains(QStringLiteral("EVIDENCIA: se conserva registro local protegido: p1")));
    EXPECT_TRUE(log.contains(QStringLiteral("EVIDENCIA: se conserva registro local protegido: v1")));
    // This read does not fill the provider's loaded list.
    EXPECT_TRUE(fotos.evidencias().empty());
}

TEST_F(Evidencias, UnaFechaMalaHaceFallarTodaLaDescarga) {
    fotoEnTabla(QStringLiteral("solo"), "solo-local");
    struct Caso {
        const char* nombre;
        Json respuesta;
        int estado;
        const char* error;
    };
    // n1 is valid but sits beside the bad n2. Since n1 is not stored either, the whole download
    // fails before anything is written. In "sin lista", data is an object, not a list.
    const Caso casos[] = {
        {"fecha imposible", {{"status", "ok"}, {"data", {elemento("n1"), elemento("n2", "31/02/2025")}}}, 200,
         "FormatException: Fecha inválida en evidencia n2."},
        {"sin lista", {{"status", "ok"}, {"data", {{"id", "n1"}}}}, 200, "FormatException: La API no devolvió una lista de evidencias."},
        {"error del servidor", {{"status", "error"}, {"message", "caído"}}, 500, "ApiException"},
    };
    for (const Caso& c : casos) {
        responder("GET", "/evidencias_fotograficas.php", c.respuesta, c.estado);
        // Clearing the log lines means each case's check sees only its own lines.
        lineas.clear();
        // Every failure falls back to the local rows and leaves the table as it was.
        EXPECT_EQ(resumen(runSync(fotos.obtenerPorEquipoIntervenido(QStringLiteral("E1")))), QStringList{"solo solo-local"}) << c.nombre;
        EXPECT_EQ(locales(), QStringList{"solo solo-local"}) << c.nombre;
        EXPECT_TRUE(registro().join(u'\n').contains(QStringLiteral("ERROR DESCARGANDO EVIDENCIAS: ") + QString::fromUtf8(c.error)))
            << c.nombre;
    }
}

}  // namespace
