// Locations, contacts, opening hours and the instrument catalogue: each change with its queued
// operation, the lists the holders keep, and the downloads that keep what is still queued.

#include "base_clientes.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

class MaestrosClientes : public BaseClientes {
protected:
    // Lists the queue rows of one endpoint as "id operation payload".
    QStringList payloads(const QString& endpoint) {
        QStringList r;
        for (const SyncPendiente& p : repo.obtenerPendientes()) {
            if (p.endpoint == endpoint) r << p.id + ' ' + p.operacion + ' ' + p.payload;
        }
        return r;
    }
};

}  // namespace

TEST_F(MaestrosClientes, UbicacionesConSuTipoYSuCola) {
    const UbicacionModel sede{.tipo = TipoUbicacion::sede, .empresaId = "E", .nombre = "Norte", .direccion = "Cra 1",
                              .ciudad = "Cali", .departamento = "Valle"};
    const UbicacionModel guardada = ubicaciones.agregarUbicacion(sede);
    const QString id = QString::number(ahora);
    // The saved location equals the input with only the id filled in from ahora.
    EXPECT_EQ(guardada, sede.copyWith({.id = id}));
    EXPECT_EQ(ubicaciones.ubicaciones(), std::vector<UbicacionModel>{guardada});

    // A change while the creation is still queued stays one "CREAR" carrying the change.
    UbicacionModel cambiada = guardada;
    cambiada.direccion = "Cra 2";
    ubicaciones.actualizarUbicacion(cambiada);
    // The queue still holds one row under the creation id, now carrying the changed address.
    EXPECT_EQ(payloads("ubicaciones.php"),
              QStringList{"Ubicacion_" + id + "_CREAR CREAR " + QString::fromStdString(cambiada.mapaParaApi().dump())});
    EXPECT_EQ(ubicaciones.buscarPorId(id)->direccion, "Cra 2");

    // The download keeps the queued one and stores the others with their kind.
    responder("GET", "/ubicaciones.php",
              {{"status", "ok"},
               {"data",
                {{{"id", id.toStdString()}, {"empresaId", "E"}, {"direccion", "Del servidor"}, {"activa", 1}},
                 {{"id", 7}, {"empresa_id", "F"}, {"tipo", "sede"}, {"direccion", "Cl 7"}, {"activa", "1"}},
                 {{"direccion", "Sin id"}}}}});
    runSync(ubicaciones.cargarUbicacionesDesdeApi());
    // The queued location keeps its local address. Record 7 is stored under id "7" with kind
    // "SEDE", and the record without id is skipped.
    EXPECT_EQ(ubicaciones.buscarPorId(id)->direccion, "Cra 2");
    const UbicacionModel recibida = *ubicaciones.buscarPorId("7");
    EXPECT_EQ(recibida.tipo, "SEDE");
    EXPECT_EQ(recibida.empresaId, "F");
    EXPECT_EQ(ubicaciones.ubicaciones().size(), 2u);  // all companies after a download
    const QString log = registro().join('\n');
    EXPECT_TRUE(log.contains("UBICACION PROVIDER: se conserva la versión local de " + id));
    EXPECT_TRUE(log.contains("UBICACION PROVIDER: registro ignorado porque no tiene ID."));
}

TEST_F(MaestrosClientes, ContactosYHorarios) {
    // c0 belongs to another location, so loading u1's contacts gives an empty list.
    contactos.agregarContacto({.id = "c0", .ubicacionId = "u0", .nombre = "Otra", .telefono = "1"});
    contactos.cargarContactosPorUbicacion("u1");
    EXPECT_TRUE(contactos.contactos().empty());
    const ContactoModel guardado =
        contactos.agregarContacto({.ubicacionId = "u1", .tipo = TipoContacto::quienRecibe, .nombre = "Ana", .telefono = "300"});
    EXPECT_EQ(guardado.id, QString::number(ahora));
    // After adding a contact the list holds both contacts, not only those of u1.
    EXPECT_EQ(contactos.contactos().size(), 2u);  // all contacts, whatever was loaded before
    EXPECT_EQ(payloads("contactos.php").size(), 2);

    responder("GET", "/contactos.php",
              {{"status", "ok"},
               {"data", {{{"id", "c0"}, {"nombre", "Servidor"}, {"telefono", "9"}}, {{"id", "c9"}, {"nombre", "Nuevo"}}}}});
    // c0 keeps its local name because it is queued. c9, sent without a kind, gets "solicitante".
    runSync(contactos.sincronizarContactosDesdeApi());
    EXPECT_EQ(contactos.buscarPorId("c0")->nombre, "Otra");
    EXPECT_EQ(contactos.buscarPorId("c9")->tipo, "solicitante");
    EXPECT_EQ(contactos.contactos().size(), 3u);
    EXPECT_TRUE(registro().join('\n').contains("CONTACTO: se conserva el registro local c0 porque tiene una operación pendiente."));

    // An opening-hours entry with its queue row; one whose id is empty stores nothing.
    QSignalSpy avisosHorario(&horarios, &HorarioEmpresaProvider::cambiado);
    const HorarioEmpresaModel h = horarios.agregarHorario({.ubicacionId = "u1", .diaSemana = 3, .horaInicio = "07:00", .horaFin = "12:00"});
    EXPECT_EQ(payloads("horarios_empresas.php"),
              QStringList{"HorarioEmpresa_" + *h.id + "_CREAR CREAR " + QString::fromStdString(h.mapaParaApi().dump())});
    EXPECT_EQ(avisosHorario.size(), 1);
    // The call is wrapped in a coroutine so that errorDe can capture the exception thrown by the
    // synchronous agregarHorario.
    EXPECT_EQ(errorDe([&]() -> QCoro::Task<> {
                  horarios.agregarHorario({.id = "", .ubicacionId = "u1", .diaSemana = 1});
                  co_return;
              }()),
              "Bad state: El horario guardado no tiene un ID válido.");
    // The refused entry stored nothing, so only the first entry remains.
    EXPECT_EQ(idsDe("horarios_empresas"), QStringList{*h.id});
}

TEST_F(MaestrosClientes, CatalogoDeEquipos) {
    // This provider is built here on the shared db.
    EquipoProvider equipos(db);
    const EquipoModel nuevo{.empresaId = "E", .ubicacionId = "U", .codigoInterno = "CI-1", .nombre = "Balanza",
                            .tipo = "Balanza", .marca = "M", .modelo = "X1"};
    const EquipoModel guardado = equipos.agregarEquipo(nuevo);
    ASSERT_TRUE(guardado.id);
    EXPECT_TRUE(guardado.id->startsWith("eq-"));
    EXPECT_EQ(equipos.equipos(), std::vector<EquipoModel>{guardado});

    // The change is made while the creation is still queued, so the queue keeps one creation
    // carrying the corrected payload.
    const EquipoModel corregido = guardado.copyWith({.nombre = "Balanza analítica", .serial = "S-9"});
    equipos.actualizarEquipo(corregido);
    // The list holds the row as stored, as a reload would.
    EXPECT_EQ(equipos.equipos(), std::vector<EquipoModel>{*EquipoRepository(db).obtenerPorId(*guardado.id)});
    EXPECT_EQ(equipos.equipos().front().nombre, "Balanza analítica");
    const QStringList cola1 = payloads("equipos.php");
    ASSERT_EQ(cola1.size(), 1);
    EXPECT_TRUE(cola1.front().startsWith("Equipo_" + *guardado.id + "_CREAR CREAR "));
    const Json payload = *json::parsear(cola1.front().section(' ', 2));
    EXPECT_EQ(payload, EquipoRepository::payload(corregido));
    // The payload has 18 keys, including a null codigoCliente the model never set.
    EXPECT_EQ(payload.size(), 18u);
    EXPECT_EQ(payload["codigoCliente"], nullptr);

    // Unknown id: no row changes, the change is still queued.
    equipos.actualizarEquipo(corregido.copyWith({.id = "ninguno"}));
    EXPECT_EQ(idsDe("equipos"), QStringList{*guardado.id});
    EXPECT_EQ(cola().last(), "equipos.php ninguno ACTUALIZAR");

    // The download sends the queued instrument under another name, and a record with numeric id
    // and code and no name or state. It also sends one without id.
    responder("GET", "/equipos.php",
              {{"status", "ok"},
               {"data",
                {{{"id", guardado.id->toStdString()}, {"nombre", "Del servidor"}},
                 {{"id", 5}, {"empresa_id", "E"}, {"codigo_interno", 12}},
                 {{"nombre", "Sin id"}}}}});
    runSync(equipos.sincronizarEquiposDesdeApi());
    // The queued instrument keeps its local name. Instrument 5 is stored as "5" with code "12", an
    // empty name and state "Activo". The record without id is skipped, and the unknown id never
    // became a row.
    EXPECT_EQ(equipos.obtenerPorId(*guardado.id)->nombre, "Balanza analítica");
    const EquipoModel recibido = *equipos.obtenerPorId("5");
    EXPECT_EQ(recibido.estado, "Activo");
    EXPECT_EQ(recibido.nombre, "");
    EXPECT_EQ(recibido.codigoInterno, "12");
    EXPECT_EQ(equipos.equipos().size(), 2u);
    EXPECT_TRUE(registro().join('\n').contains("EQUIPO PROVIDER: equipo ignorado porque no tiene ID."));
}
