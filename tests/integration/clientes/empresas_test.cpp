// Companies: the NIT rule of a new company, its store and queue row as one transaction, and the
// download that keeps queued companies, skips NIT conflicts and goes on after a bad record.

#include "base_clientes.h"

#include "utils/errores.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

class Empresas : public BaseClientes {
protected:
    // Returns the text of the exception thrown by agregarEmpresa, or an empty string when the
    // company is added.
    QString errorAlAgregar(const EmpresaModel& e) {
        try {
            empresas.agregarEmpresa(e);
        } catch (const std::exception& ex) {
            return QString::fromUtf8(ex.what());
        }
        return {};
    }

    QStringList nombres() {
        QStringList r;
        for (const EmpresaModel& e : empresas.empresas()) r << e.nombre;
        return r;
    }
};

}  // namespace

TEST_F(Empresas, UnaEmpresaNuevaYSuCrearSeGuardanJuntosYLaListaSeRecargaDespues) {
    bool recargaEnTransaccion = false;
    // The slot records whether any list signal fires while a transaction is open. Expecting false
    // shows the list reloads only after the store and queue writes are committed.
    QObject::connect(&empresas, &EmpresaProvider::cambiado, [&] { recargaEnTransaccion |= db.enTransaccion(); });
    QSignalSpy avisosLista(&empresas, &EmpresaProvider::cambiado);

    // No id is given, so the saved company takes its id from ahora, as the next lines check.
    EmpresaModel nueva = empresa(std::nullopt, "900-1a", "Básculas Ñandú");
    nueva.codigoCliente = "C-7";
    const EmpresaModel guardada = empresas.agregarEmpresa(nueva);
    const QString id = QString::number(ahora);
    EXPECT_EQ(guardada.id, id);
    EXPECT_EQ(nombres(), QStringList{"Básculas Ñandú"});
    EXPECT_EQ(avisosLista.size(), 1);
    EXPECT_FALSE(recargaEnTransaccion);
    EXPECT_EQ(cola(), QStringList{"empresas.php " + id + " CREAR"});
    const SyncPendiente creada = repo.obtenerPendientes().front();
    // Queue ids have the form entity, id and operation joined by underscores, for example
    // "Empresa_<id>_CREAR".
    EXPECT_EQ(creada.id, "Empresa_" + id + "_CREAR");
    EXPECT_EQ(creada.entidad, "Empresa");
    // The payload carries a null nombreComercial and activa true even though neither was set on
    // the new company.
    EXPECT_EQ(*json::parsear(creada.payload),
              Json({{"id", id.toStdString()}, {"nombre", "Básculas Ñandú"}, {"nit", "900-1a"}, {"codigoCliente", "C-7"},
                    {"nombreComercial", nullptr}, {"activa", true}}));

    // The NIT is compared trimmed and in lower case; the message quotes it as typed.
    EXPECT_EQ(errorAlAgregar(empresa("e2", " 900-1A ")), "Bad state: El NIT \" 900-1A \" ya está registrado en otra empresa.");
    EXPECT_EQ(errorAlAgregar(empresa("e2", "  ")), "Invalid argument(s): El NIT es obligatorio para registrar una empresa.");

    // A queue write that fails leaves no company behind.
    db.ejecutar("CREATE TRIGGER sin_cola BEFORE INSERT ON sync_pendientes BEGIN SELECT RAISE(ABORT, 'cola llena'); END");
    EXPECT_TRUE(errorAlAgregar(empresa("e3", "800")).contains("cola llena"));
    EXPECT_EQ(idsDe("empresas"), QStringList{id});
    EXPECT_EQ(nombres(), QStringList{"Básculas Ñandú"});
    EXPECT_TRUE(registro().join('\n').contains("EMPRESA PROVIDER: error agregando CREAR a SyncPendientes. ID=e3"));
}

TEST_F(Empresas, LaDescargaConservaLoEncoladoYSigueTrasUnRegistroMalo) {
    const FechaHora creacionLocal = FechaHora::local(2024, 5, 6, 7, 8, 9);
    EmpresaModel guardada = empresa("e3", "NIT-3", "Vieja");
    guardada.fechaCreacion = creacionLocal;
    // e3 is stored directly, with no queue row; e1 below goes through the provider, so it has a
    // queued creation.
    EmpresaRepository(db).guardarOActualizarDesdeApi(guardada);
    empresas.agregarEmpresa(empresa("e1", "NIT-1", "Local encolada"));

    // The list mixes the cases: e1 is queued locally, e2 is new, and e3 is renamed with its own
    // NIT in another case and spacing. e4 clashes with e3's NIT, one record has no id, e5 has an
    // empty NIT, and e6 uses the snake_case date key.
    responder("GET", "/empresas.php",
              {{"status", "ok"},
               {"data",
                {
                    {{"id", "e1"}, {"nombre", "Servidor"}, {"nit", "NIT-1"}},
                    {{"id", "e2"}, {"nombre", "Nueva"}, {"nit", "NIT-2"}, {"activa", 1}},
                    {{"id", "e3"}, {"nombre", "Renombrada"}, {"nit", " nit-3 "}},
                    {{"id", "e4"}, {"nombre", "Choca"}, {"nit", "nit-3"}, {"fechaCreacion", "2020-01-01T00:00:00"}},
                    {{"nombre", "Sin id"}, {"nit", "NIT-9"}},
                    {{"id", "e5"}, {"nombre", "Sin NIT"}, {"nit", ""}},
                    {{"id", "e6"}, {"nombre", "Última"}, {"nit", "NIT-6"}, {"fecha_creacion", "2021-02-03 04:05:06"}},
                }}});
    QSignalSpy avisosLista(&empresas, &EmpresaProvider::cambiado);
    runSync(empresas.sincronizarEmpresasDesdeApi());

    EXPECT_EQ(idsDe("empresas"), (QStringList{"e1", "e2", "e3", "e6"}));
    EXPECT_EQ(empresas.buscarPorId("e1")->nombre, "Local encolada");
    const EmpresaModel e2 = *empresas.buscarPorId("e2");
    // ahora divided by 1000000 gives the seconds compared against the new row's creation time.
    EXPECT_EQ(e2.fechaCreacion.segundosDesdeEpoca(), ahora / 1000000);  // a new row without a date: now
    EXPECT_TRUE(e2.activa);
    const EmpresaModel e3 = *empresas.buscarPorId("e3");
    EXPECT_EQ(e3.nombre, "Renombrada");  // may keep its own NIT
    EXPECT_EQ(e3.fechaCreacion, creacionLocal);  // no date sent: the stored one stays
    // e3's record sends no activa, and the stored company ends up inactive.
    EXPECT_FALSE(e3.activa);
    EXPECT_EQ(empresas.buscarPorId("e6")->fechaCreacion, FechaHora::local(2021, 2, 3, 4, 5, 6));
    EXPECT_EQ(empresas.empresas().size(), 4u);
    EXPECT_EQ(avisosLista.size(), 1);

    const QString log = registro().join('\n');
    EXPECT_TRUE(log.contains("EMPRESA PROVIDER: se conserva la versión local de e1 porque tiene una operación pendiente."));
    EXPECT_TRUE(log.contains("EMPRESA PROVIDER: conflicto de datos al sincronizar ID=e4: Bad state: El NIT \"nit-3\" ya está"));
    EXPECT_TRUE(log.contains("EMPRESA PROVIDER: empresa ignorada porque no tiene ID."));
    EXPECT_TRUE(log.contains("EMPRESA PROVIDER: error al sincronizar ID=e5: Invalid argument(s): El NIT es obligatorio"));
    EXPECT_TRUE(log.contains("registros con errores: 2"));

    // A list that cannot be read changes nothing.
    responder("GET", "/empresas.php", {{"status", "ok"}, {"data", {{{"id", "e7"}, {"nit", 7}}}}});
    EXPECT_EQ(errorDe(empresas.sincronizarEmpresasDesdeApi()).left(16), "FormatException:");
    EXPECT_EQ(idsDe("empresas"), (QStringList{"e1", "e2", "e3", "e6"}));
}
