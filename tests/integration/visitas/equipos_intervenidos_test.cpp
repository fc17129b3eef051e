// The handled instruments: the id of a new record, the queue's insert-or-replace by queue id,
// the server record's readings, the payload, and the download that keeps records with queued
// operations.

#include "base_visitas.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

class EquiposIntervenidos : public BaseVisitas {
protected:
    // Builds a model for service 812 with a fixed date, type, serial and state, and with
    // requiereCertificado true. The caller supplies the id and the catalog id. Passing nullopt as
    // the id makes the provider assign one. Every field not set here stays empty and is written as
    // null in the payload.
    static EquipoIntervenidoModel equipo(std::optional<QString> id, const QString& nombre = QStringLiteral("Balanza"),
                                         std::optional<QString> catalogo = std::nullopt) {
        return {.id = std::move(id),
                .intervencionId = QStringLiteral("812"),
                .fechaIntervencion = FechaHora::local(2025, 3, 7, 9, 5, 0),
                .tipoIntervencion = QStringLiteral("Calibración"),
                .equipoId = std::move(catalogo),
                .nombre = nombre,
                .serial = QStringLiteral("S-1"),
                .estadoEquipo = QStringLiteral("Operativo"),
                .requiereCertificado = true};
    }
    // One "id nombre" entry per record in the provider's in-memory list, in list order. A record
    // without an id gives an entry with a leading blank, such as " Balanza".
    QStringList nombres() {
        QStringList r;
        for (const EquipoIntervenidoModel& e : equipos.equipos()) r << e.id.value_or(QString()) + u' ' + e.nombre;
        return r;
    }
};

TEST_F(EquiposIntervenidos, UnEquipoNuevoRecibeSuIdYSuFilaEnCola) {
    // Adding a record is followed by a reload of the service's list from the API, as the request
    // check below shows. This empty answer lets that reload succeed.
    responder("GET", "/equipo_intervenidos.php", {{"status", "ok"}, {"data", Json::array()}});
    runSync(equipos.agregarEquipo(equipo(std::nullopt)));
    // The expected id joins the service id, "_nuevo_" and the fixture's clock value ahora. For
    // example, with ahora 1000 the id is "812_nuevo_1000".
    const QString id = QStringLiteral("812_nuevo_") + QString::number(ahora);
    EXPECT_EQ(nombres(), QStringList{id + QStringLiteral(" Balanza")});
    // Each queue row reads as "key operation", where the key is
    // EquipoIntervenido_<id>_<operation>. Here there is a single row for the creation.
    EXPECT_EQ(colaDe(modulos::equiposIntervenidos), QStringList{QStringLiteral("EquipoIntervenido_") + id + QStringLiteral("_CREAR CREAR")});
    // The payload lists every field in a fixed order, writes unset optionals as null and the date
    // as "yyyy-MM-dd HH:mm:ss" text. equipoId stays null because equipo() was given no catalog id.
    EXPECT_EQ(json::texto(payloadDe(QStringLiteral("EquipoIntervenido_") + id + QStringLiteral("_CREAR"))),
              QStringLiteral("{\"id\":\"") + id +
                  QStringLiteral("\",\"intervencionId\":\"812\",\"fechaIntervencion\":\"2025-03-07 09:05:00\",\"tipoIntervencion\":"
                                 "\"Calibración\",\"tipoServicioRealizado\":null,\"magnitudVariable\":null,\"equipoId\":null,"
                                 "\"nombre\":\"Balanza\",\"marca\":null,\"modelo\":null,\"serialInterno\":null,\"serial\":\"S-1\","
                                 "\"capacidad\":null,\"ubicacion\":null,\"estadoEquipo\":\"Operativo\",\"trabajoRealizado\":null,"
                                 "\"selloServicio\":null,\"observaciones\":null,\"recomendaciones\":null,\"requiereCertificado\":true}"));
    // The reload after the add asks only for the records of the new record's service.
    EXPECT_EQ(api.peticionesA("/equipo_intervenidos.php").front().parametro("intervencionId"), "812");
    EXPECT_TRUE(registro().join(u'\n').contains(QStringLiteral("EQUIPO INTERVENIDO: guardado localmente y enviado a cola. ID: ") + id));
}

TEST_F(EquiposIntervenidos, FormasDeLaCola) {
    // Each case empties the queue table before it runs, so the rows compared belong to that case
    // alone. The records table is kept between cases.
    responder("GET", "/equipo_intervenidos.php", {{"status", "ok"}, {"data", Json::array()}});
    struct Caso {
        const char* nombre;
        std::function<void()> pasos;
        QStringList cola;
    };
    // Two updates of one id share the key ..._ACTUALIZAR, so the second payload replaces the
    // first. Creation, update and deletion have different keys, so they stay as three separate
    // rows.
    const Caso casos[] = {
        {"dos actualizaciones dejan una con la segunda",
         [this] {
             runSync(equipos.actualizarEquipo(equipo(QStringLiteral("e1"), QStringLiteral("Primera"))));
             runSync(equipos.actualizarEquipo(equipo(QStringLiteral("e1"), QStringLiteral("Segunda"))));
         },
         {"EquipoIntervenido_e1_ACTUALIZAR ACTUALIZAR Segunda"}},
        {"crear, actualizar y eliminar quedan en tres filas",
         [this] {
             runSync(equipos.agregarEquipo(equipo(QStringLiteral("e2"))));
             runSync(equipos.actualizarEquipo(equipo(QStringLiteral("e2"), QStringLiteral("Otra"))));
             runSync(equipos.eliminarEquipo(QStringLiteral("e2"), QStringLiteral("812")));
         },
         {"EquipoIntervenido_e2_CREAR CREAR Balanza", "EquipoIntervenido_e2_ACTUALIZAR ACTUALIZAR Otra",
          "EquipoIntervenido_e2_ELIMINAR ELIMINAR -"}},
    };
    for (const Caso& c : casos) {
        db.ejecutar(QStringLiteral("DELETE FROM sync_pendientes"));
        c.pasos();
        QStringList cola;
        for (const QString& fila : colaDe(modulos::equiposIntervenidos)) {
            // The first space-separated part of a row is its queue key. The row is extended with
            // its payload's nombre, or "-" when the payload has no text nombre, as with the
            // deletion.
            const Json p = payloadDe(fila.section(u' ', 0, 0));
            cola << fila + u' ' + json::textoFormaDe(p, "nombre").value_or(QStringLiteral("-"));
        }
        EXPECT_EQ(cola, c.cola) << c.nombre;
    }
    // The update of a row nobody had inserted it; the deleted one is gone.
    EXPECT_EQ(idsDe(QStringLiteral("equipo_intervenidos")), QStringList{"e1"});
    // A lookup by service and a catalog id that no record has returns nullopt rather than failing.
    EXPECT_EQ(equipos.obtenerPorIntervencionYEquipo(QStringLiteral("812"), QStringLiteral("x")), std::nullopt);
}

TEST_F(EquiposIntervenidos, LecturasDelServidor) {
    struct Caso {
        Json mapa;
        bool requiereCertificado;
    };
    // These cases expect "Sí", "si", "TRUE", a non-zero number and true to read as true. They
    // expect "N/A", "no", 0 and a missing key to read as false. A null under one key falls through
    // to the other key. With both keys set, the camelCase "N/A" is expected to decide over the
    // snake_case "1".
    const Caso casos[] = {
        {{{"requiere_certificado", "Sí"}}, true},
        {{{"requiere_certificado", "N/A"}}, false},
        {Json::object(), false},
        {{{"requiereCertificado", "si"}}, true},
        {{{"requiereCertificado", "TRUE"}}, true},
        {{{"requiere_certificado", 2}}, true},
        {{{"requiere_certificado", 0}}, false},
        {{{"requiere_certificado", "no"}, {"requiereCertificado", nullptr}}, false},
        {{{"requiereCertificado", "N/A"}, {"requiere_certificado", "1"}}, false},
        {{{"requiere_certificado", true}}, true},
    };
    for (const Caso& c : casos) {
        // The map's dump is printed on failure so the failing case can be named.
        EXPECT_EQ(EquipoIntervenidoModel::desdeApi(c.mapa).requiereCertificado, c.requiereCertificado) << c.mapa.dump();
    }
    // An integer id is read back as the text "7". An empty date text, whose camelCase twin is
    // null, falls back to the fixture's clock ahora. An empty serial reads as nullopt.
    const EquipoIntervenidoModel e = EquipoIntervenidoModel::desdeApi(
        {{"id", 7}, {"intervencion_id", "812"}, {"fecha_intervencion", ""}, {"serial", ""}, {"serialInterno", ""},
         {"serial_interno", "SI-2"}, {"estado_equipo", "Bueno"}, {"fechaIntervencion", nullptr}});
    EXPECT_EQ(e.id, QStringLiteral("7"));
    EXPECT_EQ(e.intervencionId, QStringLiteral("812"));
    EXPECT_EQ(e.fechaIntervencion, FechaHora::desdeMicrosegundos(ahora, false));
    EXPECT_EQ(e.serial, std::nullopt);
    // The first key that is not null wins, even when it is empty.
    EXPECT_EQ(e.serialInterno, std::nullopt);
    EXPECT_EQ(e.estadoEquipo, QStringLiteral("Bueno"));
    // A "yyyy-MM-dd HH:mm:ss" text is read as local time, in the same form the payload writes.
    EXPECT_EQ(EquipoIntervenidoModel::desdeApi({{"fecha_intervencion", "2025-03-07 09:05:00"}}).fechaIntervencion,
              FechaHora::local(2025, 3, 7, 9, 5, 0));
}

TEST_F(EquiposIntervenidos, LaDescargaConservaLoQueTieneOperacionesEnCola) {
    // e1 gets a queued ACTUALIZAR row. e2 is written straight into the table with no queue row, so
    // it exists only locally.
    runSync(equipos.actualizarEquipo(equipo(QStringLiteral("e1"), QStringLiteral("Local"))));
    fila(db.equipoIntervenidos(), {{"id", "e2"}, {"intervencion_id", "812"}, {"nombre", "Solo local"}});
    // The server copy of e1 should lose to the local one because e1 has a queued operation. e3 is
    // new and should be added. The element with an empty id should be skipped.
    const Json servidor = {{"status", "ok"},
                           {"data",
                            {{{"id", "e1"}, {"intervencionId", "812"}, {"nombre", "Del servidor"}},
                             {{"id", "e3"}, {"intervencion_id", "812"}, {"nombre", "Nuevo"}, {"requiere_certificado", "Sí"}},
                             {{"id", ""}, {"intervencion_id", "812"}, {"nombre", "Sin id"}}}}};
    responder("GET", "/equipo_intervenidos.php", servidor);
    runSync(equipos.cargarPorIntervencion(QStringLiteral("812")));
    // e2 is absent from the server's list yet is expected to stay in the list.
    EXPECT_EQ(nombres(), (QStringList{"e1 Local", "e2 Solo local", "e3 Nuevo"}));
    EXPECT_TRUE(registro().join(u'\n').contains(QStringLiteral("Se conserva registro local pendiente: e1")));

    // A failed download leaves the first local list and raises nothing.
    responder("GET", "/equipo_intervenidos.php", {{"status", "error"}, {"message", "caído"}}, 500);
    // The 500 reply is expected to be caught and logged under a fixed prefix, so runSync returns
    // normally and the list keeps its three records.
    runSync(equipos.cargarPorIntervencion(QStringLiteral("812")));
    EXPECT_EQ(nombres(), (QStringList{"e1 Local", "e2 Solo local", "e3 Nuevo"}));
    EXPECT_TRUE(registro().join(u'\n').contains(QStringLiteral("EQUIPO INTERVENIDO: no fue posible actualizar desde API: ")));
}

}  // namespace
