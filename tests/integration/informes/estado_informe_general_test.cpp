// The service report form's state: its loading order and precedence, its refusal to change while
// loading or after a failed loading, and its drafts (debounce, immediate writes, their order,
// the deletion after the final save).

#include "base_informe.h"

#include "database/tablas/equipos.h"
#include "database/tablas/inventarios.h"
#include "cola/contexto_sincronizacion.h"
#include "repositories/borrador_informe_general_repository.h"
#include "repositories/evidencia_fotografica_repository.h"
#include "repositories/informe_general_repository.h"
#include "repositories/servicio_tecnico_repository.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace korvan::pruebas {
namespace {

// Fixture for the report form's state. SetUp adds counters kept by the database itself, so each
// test reads how many draft writes and stored draft photos happened without relying on what the
// form reports about itself.
class EstadoInformeTest : public BaseInforme {
protected:
    void SetUp() override {
        // The base fixture runs first, so the tables the triggers below name already exist when
        // they are created.
        BaseInforme::SetUp();
        // Every write of a draft row, counted by the database itself.
        db.ejecutar(QStringLiteral("CREATE TABLE escrituras_borrador (n INTEGER)"));
        // Inserts and updates are both counted, so the first draft (an insert) and every later one
        // (an update of the same row) each add exactly one row; escrituras() returns that count.
        db.ejecutar(QStringLiteral("CREATE TRIGGER contar_borrador_ins AFTER INSERT ON borradores_informes_generales "
                                   "BEGIN INSERT INTO escrituras_borrador VALUES (1); END"));
        // Paired with the insert trigger above: dropping either one would leave the first draft
        // write or every later write uncounted.
        db.ejecutar(QStringLiteral("CREATE TRIGGER contar_borrador_act AFTER UPDATE ON borradores_informes_generales "
                                   "BEGIN INSERT INTO escrituras_borrador VALUES (1); END"));
        // Every photo a draft stores, counted the same way.
        db.ejecutar(BorradorInformeGeneralRepository::kSentenciaFotos);
        // This counts insertions only, so a photo kept from one write to the next is not counted
        // again. fotosDelBorrador, which counts the current rows, is what falls when a photo is
        // removed.
        db.ejecutar(QStringLiteral("CREATE TABLE fotos_guardadas (n INTEGER)"));
        // Created after kSentenciaFotos has run, because the trigger names the table that
        // statement is expected to set up.
        db.ejecutar(QStringLiteral("CREATE TRIGGER contar_fotos AFTER INSERT ON borradores_informes_fotos "
                                   "BEGIN INSERT INTO fotos_guardadas VALUES (1); END"));
    }

    // Service "srv-1" of company "emp-1", stored (again) with the planned instruments given.
    ServicioTecnicoModel servicio(std::vector<QString> ids = {}, std::vector<Json> programados = {},
                                  const QString& tecnico = QStringLiteral("tec-1")) {
        // Clearing the table first lets one test call servicio() several times with other
        // instruments or technician without the earlier "srv-1" row getting in the way.
        db.ejecutar(QStringLiteral("DELETE FROM servicios_tecnicos"));
        // Returns the model as the repository gives it back, which is what the form is opened
        // with.
        return ServicioTecnicoRepository(db).guardarServicio({.id = QStringLiteral("srv-1"),
                                                              .empresaId = QStringLiteral("emp-1"),
                                                              .ubicacionId = QStringLiteral("ubi-1"),
                                                              .contactoId = QStringLiteral("con-1"),
                                                              .tecnicoId = tecnico,
                                                              .fecha = FechaHora::local(2026, 3, 5, 8),
                                                              .tipoServicio = QStringLiteral("Mantenimiento"),
                                                              .equiposIds = std::move(ids),
                                                              .equiposProgramados = std::move(programados)});
    }
    // The serial is "S-" plus the id, so "cat-1" becomes "S-cat-1", and a test can check that a
    // block copies its serial from the catalogue.
    void catalogo(const QString& id, const QString& nombre) {
        fila(db.equipos(), {{"id", id}, {"nombre", nombre}, {"serial", QStringLiteral("S-") + id}, {"ubicacion_id", QStringLiteral("ubi-1")}});
    }
    // A handled instrument of "srv-1" whose catalogue id is "cat-" plus its own id. `trabajo` is
    // stored as given, so a test can pass a multi-line text and check how the form splits it.
    void intervenido(const QString& id, const QString& nombre, const QString& trabajo = QStringLiteral("Limpieza general")) {
        fila(db.equipoIntervenidos(), {{"id", id},
                                       {"intervencion_id", QStringLiteral("srv-1")},
                                       {"equipo_id", QStringLiteral("cat-") + id},
                                       {"nombre", nombre},
                                       {"estado_equipo", QStringLiteral("Operativo")},
                                       {"trabajo_realizado", trabajo}});
    }

    // Builds the form without loading it, for tests that need to act before or during cargar().
    std::unique_ptr<EstadoInformeGeneral> crear(const ServicioTecnicoModel& s) {
        return std::make_unique<EstadoInformeGeneral>(s, fuentes());
    }
    // runSync waits for the whole load, so the form returned is past the loading phase, either
    // ready or failed.
    std::unique_ptr<EstadoInformeGeneral> abrir(const ServicioTecnicoModel& s) {
        auto estado = crear(s);
        runSync(estado->cargar());
        return estado;
    }

    // Number of photo rows ever inserted into the draft's photo table, read from the trigger's
    // counter.
    int fotosGuardadas() { return static_cast<int>(*db.consultar(QStringLiteral("SELECT COUNT(*) AS n FROM fotos_guardadas")).front().entero(u"n")); }
    // Number of photo rows the draft holds right now. It drops when a photo leaves the draft,
    // unlike fotosGuardadas.
    int fotosDelBorrador() {
        return static_cast<int>(*db.consultar(QStringLiteral("SELECT COUNT(*) AS n FROM borradores_informes_fotos")).front().entero(u"n"));
    }
    // A photo of "srv-1" with the given bytes and no id, as if just taken on the form.
    static FotoInforme foto(const char* bytes) {
        return FotoInforme(EvidenciaFotograficaModel{.intervencionId = QStringLiteral("srv-1"), .foto = QByteArray(bytes),
                                                     .fecha = FechaHora::local(2026, 3, 5, 9)});
    }
    // The block's photo bytes in order, so they compare directly with a QList literal.
    static QList<QByteArray> bytesDe(const BloqueEquipo& b) {
        QList<QByteArray> r;
        for (const FotoInforme& f : b.fotos) r << f.foto().foto;
        return r;
    }
    // The process ends: nothing more reaches the database, the form goes away.
    void terminarProceso(std::unique_ptr<EstadoInformeGeneral>& estado) {
        // With the probe throwing on every write, destroying the form cannot store its pending
        // draft. processEvents lets any deferred work run while the probe is still set, and only
        // then is the probe cleared so that the next form can write again.
        db.establecerSondaEscritura([](const QString&) { throw std::runtime_error("proceso terminado"); });
        estado.reset();
        QCoreApplication::processEvents();
        db.establecerSondaEscritura({});
    }

    // Total draft writes counted by the triggers. guardarBorrador below adds to it as well.
    int escrituras() { return static_cast<int>(*db.consultar(QStringLiteral("SELECT COUNT(*) AS n FROM escrituras_borrador")).front().entero(u"n")); }
    // Empty optional when "srv-1" has no draft row; otherwise the stored text parsed as JSON.
    std::optional<Json> borrador() {
        const std::optional<QString> texto = BorradorInformeGeneralRepository(db).obtener(QStringLiteral("srv-1"));
        if (!texto) return std::nullopt;
        return json::parsear(*texto);
    }
    // Stores a draft straight through the repository, bypassing the form, to stand for what an
    // earlier session left behind.
    void guardarBorrador(const Json& datos) { BorradorInformeGeneralRepository(db).guardar(QStringLiteral("srv-1"), json::texto(datos)); }
    // The blocks' names in order, the quickest way to see which source filled which block.
    static QStringList nombres(const EstadoInformeGeneral& e) {
        QStringList r;
        for (const BloqueEquipo& b : e.valores().bloques) r << b.nombre;
        return r;
    }

};

// "cat-9" is not in the catalogue and gives no block, the planned "cat-2" matches an id already
// listed and adds none, and the type-only entry with quantity 2 adds none either. "cat-x" has no
// catalogue row, so its block takes the name and brand from the planned entry: three blocks in
// total.
TEST_F(EstadoInformeTest, LosEquiposPlaneadosLlenanElPrimerBloqueYNoSeRepiten) {
    catalogo(QStringLiteral("cat-1"), QStringLiteral("Balanza"));
    catalogo(QStringLiteral("cat-2"), QStringLiteral("Termómetro"));
    const auto estado = abrir(servicio({QStringLiteral("cat-1"), QStringLiteral("cat-9"), QStringLiteral("cat-2")},
                                       {Json{{"equipoId", "cat-2"}}, Json{{"tipo", "Balanza"}, {"cantidad", 2}},
                                        Json{{"equipoId", "cat-x"}, {"nombre", "Sin catálogo"}, {"marca", "Acme"}}}));
    // A load with no failures ends in the ready phase.
    EXPECT_EQ(estado->fase(), EstadoInformeGeneral::Fase::lista);
    EXPECT_EQ(nombres(*estado), (QStringList{QStringLiteral("Balanza"), QStringLiteral("Termómetro"), QStringLiteral("Sin catálogo")}));
    const std::vector<BloqueEquipo>& b = estado->valores().bloques;
    // The first block copies the catalogue row's id, serial and location.
    EXPECT_EQ(b[0].equipoId, QStringLiteral("cat-1"));
    EXPECT_EQ(b[0].serial, QStringLiteral("S-cat-1"));
    EXPECT_EQ(b[0].ubicacion, QStringLiteral("ubi-1"));
    EXPECT_EQ(b[1].equipoId, QStringLiteral("cat-2"));
    EXPECT_EQ(b[2].equipoId, QStringLiteral("cat-x"));
    EXPECT_EQ(b[2].marca, QStringLiteral("Acme"));
}

// Stored handled instruments replace the planned ones entirely. Their order is the order in which
// they were stored (ei-3, ei-1, ei-2), not the order of their ids.
TEST_F(EstadoInformeTest, LosEquiposGuardadosReemplazanLosBloquesEnSuOrdenConFotosYRepuestos) {
    catalogo(QStringLiteral("cat-1"), QStringLiteral("Planeado 1"));
    catalogo(QStringLiteral("cat-2"), QStringLiteral("Planeado 2"));
    intervenido(QStringLiteral("ei-3"), QStringLiteral("Tercero"));
    // A work line written as "Otros: Ajuste fino" is read back as "Otros" among the selected works
    // plus "Ajuste fino" as the free text.
    intervenido(QStringLiteral("ei-1"), QStringLiteral("Primero"), QStringLiteral("Verificación mecánica\nOtros: Ajuste fino"));
    intervenido(QStringLiteral("ei-2"), QStringLiteral("Segundo"));
    // One stored photo of ei-1, which has to come back on the second block together with its id.
    EvidenciaFotograficaRepository(db).sincronizarPorEquipoIntervenido(
        QStringLiteral("ei-1"), {{.foto = QByteArray("jpeg"), .fecha = FechaHora::local(2026, 3, 5, 9)}}, QStringLiteral("srv-1"));
    // The category is stored with spaces around it, and the block's categoriaRepuesto is expected
    // to be "Pesaje", trimmed.
    fila(db.inventarios(), {{"id", QStringLiteral("inv-1")}, {"codigo", QStringLiteral("R-1")}, {"nombre", QStringLiteral("Celda")},
                            {"categoria", QStringLiteral(" Pesaje ")}});
    // 2.5 units of inv-1 used on ei-1; the block reports a quantity of 3 for it.
    usadoEnTabla(usado(QStringLiteral("inv-1"), 2.5, QStringLiteral("ru-1"), QStringLiteral("ei-1"), QStringLiteral("srv-1")));

    const auto estado = abrir(servicio({QStringLiteral("cat-1"), QStringLiteral("cat-2")}));
    EXPECT_EQ(nombres(*estado), (QStringList{QStringLiteral("Tercero"), QStringLiteral("Primero"), QStringLiteral("Segundo")}));
    const BloqueEquipo& primero = estado->valores().bloques[1];
    EXPECT_EQ(primero.trabajosSeleccionados, (QStringList{QStringLiteral("Verificación mecánica"), QStringLiteral("Otros")}));
    EXPECT_EQ(primero.trabajo, QStringLiteral("Ajuste fino"));
    ASSERT_EQ(primero.fotos.size(), 1u);
    EXPECT_EQ(primero.fotos.front().foto().foto, QByteArray("jpeg"));
    // A photo loaded from the store carries its id, so a later save can match it instead of adding
    // it a second time.
    EXPECT_TRUE(primero.fotos.front().foto().id);
    EXPECT_EQ(primero.repuestos.cantidad(QStringLiteral("Pesaje"), QStringLiteral("inv-1")), 3);
    EXPECT_EQ(primero.categoriaRepuesto, QStringLiteral("Pesaje"));
    EXPECT_TRUE(primero.utilizaRepuestos);
    // A block with no parts used stays with utilizaRepuestos off.
    EXPECT_FALSE(estado->valores().bloques[0].utilizaRepuestos);
}

// Two loads: first with only the stored report, then with a draft added, to show which source
// wins.
TEST_F(EstadoInformeTest, ElBorradorPrevaleceSobreElInformeYLosBloquesPorPosicion) {
    // The report's recommendations end in an "Otros: " line, which splits into the "Otros"
    // selection plus free text, just as the work lines do.
    InformeGeneralRepository(db).guardarInforme({.servicioId = QStringLiteral("srv-1"),
                                                 .trabajoRealizado = QStringLiteral("del informe"),
                                                 .diagnostico = QStringLiteral("diagnóstico guardado"),
                                                 .recomendaciones = QStringLiteral("Nivelar el equipo antes de su uso\nOtros: revisar")});
    intervenido(QStringLiteral("ei-1"), QStringLiteral("Guardado 1"));
    intervenido(QStringLiteral("ei-2"), QStringLiteral("Guardado 2"));

    // Without a draft the stored report fills the report-level values.
    {
        const auto estado = abrir(servicio());
        EXPECT_EQ(estado->valores().trabajo, QStringLiteral("del informe"));
        EXPECT_EQ(estado->valores().recomendacionesSeleccionadas,
                  (QStringList{QStringLiteral("Nivelar el equipo antes de su uso"), QStringLiteral("Otros")}));
        EXPECT_EQ(estado->valores().recomendaciones, QStringLiteral("revisar"));
    }
    // The draft has no diagnosis and only one block. The draft's report-level values replace the
    // report's entirely, and its blocks replace the stored ones position by position, so the
    // second stored block survives.
    guardarBorrador(Json{{"version", 1}, {"trabajo", "del borrador"}, {"equipos", Json::array({Json{{"nombre", "Del borrador"}}})}});
    const auto estado = abrir(servicio());
    EXPECT_EQ(estado->valores().trabajo, QStringLiteral("del borrador"));
    // The stored report's diagnosis is not merged in: the draft has none, so it stays empty.
    EXPECT_EQ(estado->valores().diagnostico, QString());
    EXPECT_EQ(nombres(*estado), (QStringList{QStringLiteral("Del borrador"), QStringLiteral("Guardado 2")}));
}

// No version and a part quantity that is text ("x"). The readable fields are still restored, a
// single error is logged, and the form keeps drafting and stays editable.
TEST_F(EstadoInformeTest, UnBorradorIlegibleSeRegistraYLosBorradoresSiguenActivos) {
    guardarBorrador(Json{{"trabajo", "restaurado"},
                         {"equipos", Json::array({Json{{"nombre", "Uno"}}, Json{{"nombre", "Dos"}, {"repuestos", {{"P", {{"i", "x"}}}}}}})}});
    const auto estado = abrir(servicio());
    EXPECT_EQ(estado->valores().trabajo, QStringLiteral("restaurado"));
    EXPECT_EQ(nombres(*estado), (QStringList{QStringLiteral("Uno"), QStringLiteral("Dos")}));
    EXPECT_TRUE(registro().filter(QStringLiteral("Error restaurando borrador del informe: ")).size() == 1);
    EXPECT_TRUE(estado->borradorActivo());
    EXPECT_TRUE(estado->editable());
}

// A refused balance query only leaves the technician's stock empty, while any other load error
// ends the loading in the failed phase.
TEST_F(EstadoInformeTest, UnSaldoNegadoNoDetieneLaCargaYOtroErrorLaMarcaFallida) {
    // Nobody signed in may see the technician's balances: no balances, loading goes on.
    {
        // No session is open here, so the technician's balances are refused but the form still
        // becomes ready.
        const auto estado = abrir(servicio());
        EXPECT_EQ(estado->fase(), EstadoInformeGeneral::Fase::lista);
        EXPECT_TRUE(estado->inventarioTecnico().empty());
        EXPECT_EQ(registro().filter(QStringLiteral("SALDOS DEL TÉCNICO NO DISPONIBLES")).size(), 1);
    }
    // The technician himself sees his own.
    iniciarSesionComo(UserRole::tecnico);
    // The service's technician is the signed-in user, who may read his own balances.
    const QString tecnico = usuarios.usuarioActual()->id;
    // A balance of 4 of inv-1 gives exactly one entry in the form's technician stock.
    saldo(tecnico, QStringLiteral("inv-1"), 4);
    EXPECT_EQ(abrir(servicio({}, {}, tecnico))->inventarioTecnico().size(), 1u);

    // Any other failure leaves a read-only state that never drafts.
    db.ejecutar(QStringLiteral("DROP TABLE equipos"));
    const auto fallido = abrir(servicio({}, {}, tecnico));
    EXPECT_EQ(fallido->fase(), EstadoInformeGeneral::Fase::fallida);
    EXPECT_FALSE(fallido->error().isEmpty());
    EXPECT_FALSE(fallido->editable());
    // A failed form refuses edits: modificar returns false.
    EXPECT_FALSE(fallido->modificar([](ValoresInforme& v) { v.trabajo = QStringLiteral("x"); }));
    // Neither leaving the foreground, nor the debounce time passing, nor waiting for pending
    // drafts writes anything for a failed form.
    emit ciclo.saliendoDelPrimerPlano();
    reloj.avanzar(1s);
    runSync(fallido->esperarBorradores());
    EXPECT_EQ(escrituras(), 0);
}

// Edits before and during loading are refused, and a draft request during loading writes nothing.
TEST_F(EstadoInformeTest, NadaCambiaNiSeEscribeMientrasCarga) {
    auto estado = crear(servicio());
    EXPECT_FALSE(estado->modificar([](ValoresInforme& v) { v.trabajo = QStringLiteral("antes"); }));
    // QCoro tasks start eagerly, so loading is already under way, and the phase is cargando before
    // the task is awaited.
    auto carga = estado->cargar();
    EXPECT_EQ(estado->fase(), EstadoInformeGeneral::Fase::cargando);
    EXPECT_FALSE(estado->modificarBloque(0, [](BloqueEquipo& b) { b.marca = QStringLiteral("durante"); }));
    emit ciclo.saliendoDelPrimerPlano();
    // Leaving the foreground was signalled while loading; after the load, the full debounce time
    // and a wait still leave zero writes.
    runSync(std::move(carga));
    reloj.avanzar(1s);
    runSync(estado->esperarBorradores());
    EXPECT_EQ(estado->valores().trabajo, QString());
    EXPECT_EQ(estado->valores().bloques[0].marca, QString());
    EXPECT_EQ(escrituras(), 0);
}

// Three edits 100 ms apart, then 399 ms: the last edit is 499 ms old, so nothing is written. One
// more millisecond reaches 500 ms and gives exactly one write, holding the last value "Acm".
TEST_F(EstadoInformeTest, TeclasSeguidasEscribenUnaVezMedioSegundoDespuesDeLaUltima) {
    const auto estado = abrir(servicio());
    for (const char* marca : {"A", "Ac", "Acm"}) {
        EXPECT_TRUE(estado->modificarBloque(0, [&](BloqueEquipo& b) { b.marca = QString::fromLatin1(marca); }));
        reloj.avanzar(100ms);
    }
    reloj.avanzar(399ms);
    runSync(estado->esperarBorradores());
    EXPECT_EQ(escrituras(), 0);
    reloj.avanzar(1ms);
    runSync(estado->esperarBorradores());
    EXPECT_EQ(escrituras(), 1);
    ASSERT_TRUE(borrador());
    EXPECT_EQ((*borrador())["equipos"][0]["marca"], "Acm");
}

// An immediate write on leaving the foreground or on closing happens only when something changed
// since the last draft.
TEST_F(EstadoInformeTest, SalirDelPrimerPlanoYCerrarEscribenSoloTrasUnCambio) {
    // Untouched: neither leaving the foreground nor closing writes a draft.
    {
        const auto estado = abrir(servicio());
        emit ciclo.saliendoDelPrimerPlano();
        runSync(estado->esperarBorradores());
    }
    // Lets any work queued by the first form's destruction run before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(escrituras(), 0);

    auto estado = abrir(servicio());
    estado->modificar([](ValoresInforme& v) { v.observaciones = QStringLiteral("primera"); });
    // Going inactive has the same effect as saliendoDelPrimerPlano: the pending change is written
    // at once.
    ciclo.estadoCambiado(Qt::ApplicationInactive);
    runSync(estado->esperarBorradores());
    EXPECT_EQ(escrituras(), 1);
    // Coming back writes nothing; the debounce was cancelled by the immediate write.
    ciclo.estadoCambiado(Qt::ApplicationActive);
    reloj.avanzar(1s);
    runSync(estado->esperarBorradores());
    EXPECT_EQ(escrituras(), 1);

    // Destroying the form with an unsaved change stores it. qWaitFor polls the count because that
    // write finishes after reset returns.
    estado->modificar([](ValoresInforme& v) { v.observaciones = QStringLiteral("al cerrar"); });
    estado.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return escrituras() == 2; }));
    EXPECT_EQ((*borrador())["observaciones"], "al cerrar");
}

// CadenaBorradores used directly: writes queued on it land in order, and an immediate write is
// never overwritten by an older queued one.
TEST_F(EstadoInformeTest, UnaEscrituraAnteriorNuncaCaeSobreUnaPosterior) {
    // The older draft carries a large photo to keep, so its write takes longest.
    QByteArray grande(6 * 1024 * 1024, '\0');
    // Seed 7 makes the content the same on every run. fillRange counts quint32 words, hence size /
    // 4 = 1,572,864 words.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(grande.data()), grande.size() / 4);
    ValoresInforme vieja;
    vieja.bloques[0].marca = QStringLiteral("vieja");
    vieja.bloques[0].fotos.emplace_back(EvidenciaFotograficaModel{.intervencionId = QStringLiteral("srv-1"), .foto = grande});
    ValoresInforme nueva;
    nueva.bloques[0].marca = QStringLiteral("nueva");
    // Held in a shared_ptr because esperar takes the chain itself.
    const auto cadena = std::make_shared<CadenaBorradores>(db, QStringLiteral("srv-1"));

    // Queued writes land one after another, in the order asked for.
    cadena->encolar(vieja);
    cadena->encolar(nueva);
    // esperar returns once every queued write has landed: two writes, the newer value last.
    runSync(CadenaBorradores::esperar(cadena));
    EXPECT_EQ(escrituras(), 2);
    EXPECT_EQ((*borrador())["equipos"][0]["marca"], "nueva");

    // An immediate write lands at once; the queued one asked for before it is dropped if still
    // under way (its text may already be built and stored when the thread pool was quick).
    cadena->encolar(vieja);
    const int antes = escrituras();
    // escribirAhora is synchronous: the count is up by exactly one before any event runs.
    cadena->escribirAhora(nueva);
    EXPECT_EQ(escrituras(), antes + 1);
    EXPECT_EQ((*borrador())["equipos"][0]["marca"], "nueva");
    // Waiting afterwards adds no write, and the older queued value never replaces "nueva".
    runSync(CadenaBorradores::esperar(cadena));
    EXPECT_EQ(escrituras(), antes + 1);
    EXPECT_EQ((*borrador())["equipos"][0]["marca"], "nueva");
}

// After terminarBorrador no draft remains, however many writes were pending or asked for, and
// nothing later brings one back.
TEST_F(EstadoInformeTest, TrasElGuardadoFinalNoQuedaBorrador) {
    auto estado = abrir(servicio());
    estado->modificar([](ValoresInforme& v) { v.trabajo = QStringLiteral("uno"); });
    // At this point one immediate write has been asked for and another change is still pending
    // behind the debounce.
    emit ciclo.saliendoDelPrimerPlano();
    // A change in the last 500 ms before the save ends, and one more write already asked for.
    estado->modificar([](ValoresInforme& v) { v.trabajo = QStringLiteral("dos"); });
    emit ciclo.saliendoDelPrimerPlano();
    estado->modificar([](ValoresInforme& v) { v.trabajo = QStringLiteral("tres"); });
    // terminarBorrador is static and takes a raw pointer; it runs to completion here before the
    // checks.
    runSync(EstadoInformeGeneral::terminarBorrador(estado.get()));
    EXPECT_FALSE(borrador());
    EXPECT_FALSE(estado->editable());
    // The timer running out, leaving the foreground and destroying the form must not write again
    // after the final save.
    reloj.avanzar(1s);
    emit ciclo.saliendoDelPrimerPlano();
    estado.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(borrador());
}

// A service without an id: the form loads with one empty block and no company, accepts edits, and
// never has a key to store a draft under.
TEST_F(EstadoInformeTest, UnServicioSinIdNuncaEscribeBorrador) {
    ServicioTecnicoModel sinId;
    sinId.empresaId = QStringLiteral("emp-1");
    auto estado = abrir(sinId);
    EXPECT_EQ(estado->fase(), EstadoInformeGeneral::Fase::lista);
    EXPECT_EQ(estado->valores().bloques.size(), 1u);
    EXPECT_FALSE(estado->empresa());
    // Edits still succeed; only the drafting is switched off.
    EXPECT_TRUE(estado->modificar([](ValoresInforme& v) { v.trabajo = QStringLiteral("x"); }));
    reloj.avanzar(1s);
    emit ciclo.saliendoDelPrimerPlano();
    estado.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(escrituras(), 0);
}

// Draft photos are stored once in their own table and referenced from the draft's JSON by id;
// reopening finds them by that id.
TEST_F(EstadoInformeTest, LasFotosDelBorradorSeGuardanUnaVezAparteYVuelvenPorSuId) {
    auto estado = abrir(servicio());
    estado->modificarBloque(0, [](BloqueEquipo& b) { b.fotos = {foto("uno"), foto("dos")}; });
    reloj.avanzar(500ms);
    runSync(estado->esperarBorradores());
    ASSERT_TRUE(borrador());
    const Json fotos = (*borrador())["equipos"][0]["fotos"];
    ASSERT_EQ(fotos.size(), 2u);
    // The draft JSON carries no bytes for a photo, only an id equal to the form's own photo id.
    EXPECT_FALSE(fotos[0].contains("bytes"));
    EXPECT_EQ(json::qs(fotos[0]["id"].get<std::string>()), estado->valores().bloques[0].fotos[0].id());
    // Two photos, two photo inserts.
    EXPECT_EQ(fotosGuardadas(), 2);

    // Typing rewrites the text only; a photo removed leaves the kept ones.
    estado->modificarBloque(0, [](BloqueEquipo& b) { b.marca = QStringLiteral("Ohaus"); });
    reloj.avanzar(500ms);
    runSync(estado->esperarBorradores());
    EXPECT_EQ(escrituras(), 2);
    EXPECT_EQ(fotosGuardadas(), 2);
    // After removing the first photo, only the kept one remains in the draft's photo table.
    estado->modificarBloque(0, [](BloqueEquipo& b) { b.fotos.erase(b.fotos.begin()); });
    reloj.avanzar(500ms);
    runSync(estado->esperarBorradores());
    EXPECT_EQ(fotosDelBorrador(), 1);

    // A new form finds the photo by its id, bytes and all.
    const QString id = estado->valores().bloques[0].fotos[0].id();
    // The process ends without another write, so what the new form sees is exactly the last stored
    // draft.
    terminarProceso(estado);
    estado = abrir(servicio());
    ASSERT_EQ(estado->valores().bloques[0].fotos.size(), 1u);
    EXPECT_EQ(estado->valores().bloques[0].fotos[0].id(), id);
    // Only "dos" comes back, with its bytes, because the draft referred to it by id.
    EXPECT_EQ(bytesDe(estado->valores().bloques[0]), QList<QByteArray>{"dos"});
    EXPECT_EQ(estado->valores().bloques[0].marca, QStringLiteral("Ohaus"));
}

// A version 1 draft with the photo's bytes inline as base64 is still restored with its bytes and
// date.
TEST_F(EstadoInformeTest, UnBorradorDeLaVersionAnteriorConSusFotosSeRestaura) {
    guardarBorrador(Json{{"version", 1},
                         {"trabajo", "anterior"},
                         {"equipos", Json::array({Json{{"nombre", "Balanza"},
                                                       {"fotos", Json::array({Json{{"bytes", QByteArray("vieja").toBase64().toStdString()},
                                                                                   {"fecha", "2026-03-05T09:00:00"},
                                                                                   {"equipoIntervenidoId", ""},
                                                                                   {"intervencionId", "srv-1"}}})}}})}});
    auto estado = abrir(servicio());
    EXPECT_EQ(estado->valores().trabajo, QStringLiteral("anterior"));
    ASSERT_EQ(estado->valores().bloques[0].fotos.size(), 1u);
    EXPECT_EQ(bytesDe(estado->valores().bloques[0]), QList<QByteArray>{"vieja"});
    EXPECT_EQ(estado->valores().bloques[0].fotos[0].foto().fecha, FechaHora::local(2026, 3, 5, 9));
    // Written again, it takes today's form: the photo by its id, its bytes kept apart.
    estado->modificar([](ValoresInforme& v) { v.trabajo = QStringLiteral("nuevo"); });
    reloj.avanzar(500ms);
    runSync(estado->esperarBorradores());
    EXPECT_FALSE((*borrador())["equipos"][0]["fotos"][0].contains("bytes"));
    terminarProceso(estado);
    estado = abrir(servicio());
    EXPECT_EQ(bytesDe(estado->valores().bloques[0]), QList<QByteArray>{"vieja"});
}

// When writing the draft's text fails after its new photo was stored, the draft read back is the
// last text written in full, and the orphan photo is dropped on the next write.
TEST_F(EstadoInformeTest, UnBorradorCortadoEsElUltimoQueSeEscribioEntero) {
    auto estado = abrir(servicio());
    estado->modificarBloque(0, [](BloqueEquipo& b) {
        b.marca = QStringLiteral("A");
        b.fotos = {foto("uno")};
    });
    reloj.avanzar(500ms);
    runSync(estado->esperarBorradores());
    // The next write stores its new photo, then the process ends before its text lands; so does
    // an immediate write.
    db.establecerSondaEscritura([](const QString& tabla) {
        if (tabla == QStringLiteral("borradores_informes_generales")) throw std::runtime_error("proceso terminado");
    });
    estado->modificarBloque(0, [](BloqueEquipo& b) {
        b.marca = QStringLiteral("B");
        b.fotos.push_back(foto("dos"));
    });
    reloj.avanzar(500ms);
    runSync(estado->esperarBorradores());
    estado->modificarBloque(0, [](BloqueEquipo& b) {
        b.marca = QStringLiteral("C");
        b.fotos.push_back(foto("tres"));
    });
    // The immediate write, with "tres", fails the same way before the process ends.
    emit ciclo.saliendoDelPrimerPlano();
    terminarProceso(estado);

    // The reopened form shows "A" and only "uno", the last draft written whole.
    estado = abrir(servicio());
    EXPECT_EQ(estado->valores().bloques[0].marca, QStringLiteral("A"));
    EXPECT_EQ(bytesDe(estado->valores().bloques[0]), QList<QByteArray>{"uno"});
    // The photo stored for the text that never landed goes with the next write.
    estado->modificar([](ValoresInforme& v) { v.trabajo = QStringLiteral("x"); });
    reloj.avanzar(500ms);
    runSync(estado->esperarBorradores());
    EXPECT_EQ(fotosDelBorrador(), 1);
}

// A form's draft write stores each photo separately, with the event loop turning between them.
TEST_F(EstadoInformeTest, LaVentanaRespondeEntreLasFotosDelBorrador) {
    // One record per batch, so every photo is a batch of its own.
    ContextoSincronizacion::de(db).establecerDuracionLoteDescarga(0ms);
    auto estado = abrir(servicio());
    estado->modificarBloque(0, [](BloqueEquipo& b) { b.fotos = {foto("uno"), foto("dos"), foto("tres")}; });
    QSet<int> visto;
    QTimer latido;
    latido.setInterval(0);
    // Each tick records photos × 10 + text writes, so 10 means one photo stored and no text yet,
    // and 20 means two photos and no text.
    QObject::connect(&latido, &QTimer::timeout, [&] { visto.insert(fotosDelBorrador() * 10 + escrituras()); });
    latido.start();
    reloj.avanzar(500ms);
    runSync(estado->esperarBorradores());
    latido.stop();
    // The event loop turned between the photos, each stored on its own before the text; what is
    // stored is the draft as typed.
    EXPECT_TRUE(visto.contains(10));
    EXPECT_TRUE(visto.contains(20));
    // Only one text write happens, after the photos.
    EXPECT_EQ(escrituras(), 1);
    terminarProceso(estado);
    estado = abrir(servicio());
    EXPECT_EQ(bytesDe(estado->valores().bloques[0]), (QList<QByteArray>{"uno", "dos", "tres"}));
}

}  // namespace
}  // namespace korvan::pruebas
