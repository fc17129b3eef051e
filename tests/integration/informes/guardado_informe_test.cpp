// The final save of a service report over the stores of a database, with the person's dialogs
// and the sheet's builder faked: the photos first and nothing written, the checks of each block
// in order with the earlier blocks kept, the parts and damaged parts against the stock, the
// consumption committed with them, the signature dialog closed, the sheet kept with or without
// the server, two blocks of one serial as two instruments, and a second save that reuses what
// the first stored.

#include "base_informe.h"

#include "carpeta_temporal.h"
#include "database/tablas/contactos.h"
#include "database/tablas/equipos.h"
#include "informes/guardado_informe.h"
#include "informes/hoja_servicio_pdf_service.h"
#include "cola/contexto_sincronizacion.h"
#include "repositories/borrador_informe_general_repository.h"
#include "repositories/equipo_intervenido_repository.h"
#include "repositories/evidencia_fotografica_repository.h"
#include "repositories/servicio_tecnico_repository.h"
#include "repositories/usuario_documento_repository.h"

#include <QDir>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace korvan::pruebas {
namespace {

// The fake builder returns these bytes; the tests compare the previewed PDF against them.
const QByteArray kPdfPrueba("%PDF-1.4\n% hoja de prueba\n%%EOF\n");

// Records every dialog call instead of showing it. The signature answer is whatever `firma` holds
// when firmar is called.
class DialogosFalsos : public DialogosGuardado {
public:
    // Reports whether the form is on screen; the test that closes the form mid-save sets
    // `mostrado` to false.
    bool formularioMostrado() const override { return mostrado; }
    QCoro::Task<> mostrarError(QString texto) override {
        errores << texto;
        co_return;
    }
    // Each call records the contact offered for signing. Setting `firma` to nullopt stands for
    // closing the dialog without signing.
    QCoro::Task<std::optional<FirmaQuienRecibe>> firmar(std::optional<ContactoModel> contacto) override {
        contactos.push_back(std::move(contacto));
        // A copy: QCoro moves what a coroutine returns.
        co_return std::optional<FirmaQuienRecibe>(firma);
    }
    // Records "title | file name" and the PDF bytes for each preview.
    QCoro::Task<> vistaPrevia(QByteArray pdf, QString titulo, QString nombreArchivo) override {
        vistas << titulo + QStringLiteral(" | ") + nombreArchivo;
        pdfs << pdf;
        co_return;
    }
    QCoro::Task<> mostrarExito(QString texto) override {
        exitos << texto;
        co_return;
    }

    // The form counts as shown by default.
    bool mostrado = true;
    std::optional<FirmaQuienRecibe> firma = FirmaQuienRecibe{QStringLiteral("Ana Ruiz"), QStringLiteral("Jefe de planta"), QByteArray("png")};
    QStringList errores, vistas, exitos;
    QList<QByteArray> pdfs;
    std::vector<std::optional<ContactoModel>> contactos;
};

// The stores of the application; the sheet is a fixed PDF (its own tests build the real one).
// A cut can be set: the save's `vez`-th write of the step named `paso` lands, then the save
// fails as if the process had ended there.
class ColaboradoresPrueba : public ColaboradoresInformeRaiz {
public:
    using ColaboradoresInformeRaiz::ColaboradoresInformeRaiz;
    // Keeps every service handed to the sheet builder, so tests can check what the sheet was built
    // from and that it was never built.
    QCoro::Task<QByteArray> generarPdf(ServicioTecnicoModel servicio) override {
        hojas.push_back(std::move(servicio));
        co_return kPdfPrueba;
    }

    // The base write runs before paso, so a cut throws only after this step's write has landed, as
    // when the process dies just after it.
    void crearInforme(const InformeGeneralModel& informe) override {
        ColaboradoresInformeRaiz::crearInforme(informe);
        paso("informe");
    }
    // The new catalogue row is stored before a cut is checked; the id is returned only when there
    // is no cut.
    EquipoModel agregarEquipo(const EquipoModel& equipo) override {
        EquipoModel creado = ColaboradoresInformeRaiz::agregarEquipo(equipo);
        paso("catalogo");
        return creado;
    }
    void actualizarEquipo(const EquipoModel& equipo) override {
        ColaboradoresInformeRaiz::actualizarEquipo(equipo);
        paso("catalogo");
    }
    // The base task is awaited in full before paso, so the handled instrument is stored whether or
    // not the save is cut there.
    QCoro::Task<> guardarIntervenido(EquipoIntervenidoModel equipo, bool nuevo) override {
        auto escritura = ColaboradoresInformeRaiz::guardarIntervenido(std::move(equipo), nuevo);
        co_await std::move(escritura);
        paso("intervenido");
    }
    // Photos are replaced by the base first; a cut at "fotos" comes after the block's whole set is
    // stored.
    QCoro::Task<> sincronizarFotos(QString intervenidoId, std::vector<EvidenciaFotograficaModel> fotos, QString servicioId) override {
        auto reemplazo = ColaboradoresInformeRaiz::sincronizarFotos(std::move(intervenidoId), std::move(fotos), std::move(servicioId));
        co_await std::move(reemplazo);
        paso("fotos");
    }
    // Parts used, write-offs and consumption are stored in one base call; a cut at "repuestos"
    // comes after all of them.
    bool guardarRepuestosYConsumo(const std::vector<RepuestoUtilizadoModel>& usados, const std::vector<RepuestoDadoDeBajaModel>& bajas,
                                  const QString& servicioId, const QString& tecnicoId) override {
        const bool hecho = ColaboradoresInformeRaiz::guardarRepuestosYConsumo(usados, bajas, servicioId, tecnicoId);
        paso("repuestos");
        return hecho;
    }
    void actualizarServicio(const ServicioTecnicoModel& servicio) override {
        ColaboradoresInformeRaiz::actualizarServicio(servicio);
        paso("servicio");
    }
    // The PDF is stored (and sent, as the base does it) before a cut at "pdf" is checked.
    QCoro::Task<bool> guardarPdf(QByteArray pdf, QString nombreArchivo, QString servicioId) override {
        auto guardado = ColaboradoresInformeRaiz::guardarPdf(std::move(pdf), std::move(nombreArchivo), std::move(servicioId));
        const bool subido = co_await std::move(guardado);
        paso("pdf");
        co_return subido;
    }

    // Every service handed to generarPdf, in order.
    std::vector<ServicioTecnicoModel> hojas;
    // Name of the step to cut at; empty matches no step, so the save runs through.
    QString cortarEn;
    // Countdown of writes of that step: the cut happens on the write that brings it to zero.
    int vez = 0;

private:
    // The short-circuit leaves `vez` alone for other steps. With "catalogo" and 2, the first
    // catalogue write takes it to 1 and returns, and the second takes it to 0 and throws. cortarEn
    // is cleared before the throw, so the repeated save runs uncut.
    void paso(const char* nombre) {
        if (cortarEn != QLatin1String(nombre) || --vez != 0) return;
        cortarEn.clear();
        throw std::runtime_error("el proceso terminó aquí");
    }
};

// Fixture for the final save: a contact, inv-1 with 10 in stock, a balance of 5 for "tec-1", and a
// signed-in user allowed to read that balance.
class GuardadoInformeTest : public BaseInforme {
protected:
    void SetUp() override {
        BaseInforme::SetUp();
        fila(db.contactos(), {{"id", QStringLiteral("con-1")}, {"nombre", QStringLiteral("Ana Ruiz")}, {"telefono", QStringLiteral("300")}});
        parte(QStringLiteral("inv-1"), 10);
        saldo(QStringLiteral("tec-1"), QStringLiteral("inv-1"), 5);
        // Someone who may see the technician's balances.
        iniciarSesionComo(UserRole::superAdministrador);
    }

    // The service stored as the server left it (its consecutive assigned).
    ServicioTecnicoModel guardarServicio(const QString& id = QStringLiteral("srv-1")) {
        // The consecutive is set by a direct UPDATE after storing, and copied into the returned
        // model so that the form and the table agree.
        ServicioTecnicoModel s = ServicioTecnicoRepository(db).guardarServicio(sinGuardar(id));
        db.ejecutar(QStringLiteral("UPDATE servicios_tecnicos SET consecutivo = 'SRV-0142' WHERE id = ?"), {id});
        s.consecutivo = QStringLiteral("SRV-0142");
        return s;
    }
    // With nullopt the service has no id, for the case the save refuses before writing.
    static ServicioTecnicoModel sinGuardar(std::optional<QString> id) {
        return {.id = std::move(id),
                .consecutivo = QStringLiteral("SRV-0142"),
                .empresaId = QStringLiteral("emp-1"),
                .ubicacionId = QStringLiteral("ubi-1"),
                .contactoId = QStringLiteral("con-1"),
                .quienRecibeId = QStringLiteral("con-1"),
                .tecnicoId = QStringLiteral("tec-1"),
                .fecha = FechaHora::local(2026, 3, 5, 8),
                .tipoServicio = QStringLiteral("Mantenimiento")};
    }

    // Same as the other fixture's abrir: the form is returned already loaded.
    std::unique_ptr<EstadoInformeGeneral> abrir(const ServicioTecnicoModel& s) {
        auto estado = std::make_unique<EstadoInformeGeneral>(s, fuentes());
        runSync(estado->cargar());
        return estado;
    }

    // A block that passes every field check: serial "SN-" plus the name, a location, and nFotos
    // photos with distinct bytes ("foto-Uno0", "foto-Uno1") and minutes. The default of 2 is the
    // least the save accepts.
    static BloqueEquipo bloque(const QString& nombre, int nFotos = 2) {
        BloqueEquipo b;
        b.serial = QStringLiteral("SN-") + nombre;
        b.nombre = nombre;
        b.marca = QStringLiteral("Ohaus");
        b.modelo = QStringLiteral("PX224");
        b.ubicacion = QStringLiteral("ubi-1");
        for (int i = 0; i < nFotos; ++i) {
            b.fotos.emplace_back(EvidenciaFotograficaModel{.intervencionId = QStringLiteral("srv-1"),
                                                           .foto = QByteArray("foto-") + nombre.toUtf8() + QByteArray::number(i),
                                                           .fecha = FechaHora::local(2026, 3, 5, 9, i)});
        }
        return b;
    }
    // A damaged-part entry of "srv-1" by "tec-1"; the code is the inventory id, and the default
    // reason is non-blank.
    static RepuestoDadoDeBajaModel danado(double cantidad, const QString& motivo = QStringLiteral("Golpe"),
                                          const QString& inventarioId = QStringLiteral("inv-1")) {
        return {.servicioId = QStringLiteral("srv-1"),
                .tecnicoId = QStringLiteral("tec-1"),
                .inventarioId = inventarioId,
                .codigo = inventarioId,
                .nombre = QStringLiteral("Filtro"),
                .unidad = QStringLiteral("und"),
                .cantidad = cantidad,
                .motivo = motivo,
                .fecha = FechaHora::local(2026, 3, 5, 10)};
    }

    // Runs the whole save to its end. The dialogs are faked, so nothing waits on a person.
    ResultadoGuardado guardar(EstadoInformeGeneral& estado) {
        return runSync(guardarInformeGeneral(&estado, colaboradores, dialogos));
    }
    // Row count of a table. The name is inserted into the SQL text, so only fixed table names are
    // passed.
    int filas(const char* tabla) {
        return static_cast<int>(
            *db.consultar(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QString::fromLatin1(tabla))).front().entero(u"n"));
    }
    // Whether "srv-1" still has a draft row.
    bool hayBorrador() { return BorradorInformeGeneralRepository(db).obtener(QStringLiteral("srv-1")).has_value(); }

    // Members are built in declaration order: hoja needs documentosUsuario, and colaboradores
    // needs hoja and carpetaPdf, so this order has to stay. fuentes() may be called here because
    // the base fixture's members are built first.
    UsuarioDocumentoRepository documentosUsuario{db};
    HojaServicioPdfService hoja{db, usuarios, documentosUsuario};
    CarpetaTemporal carpetaPdf;
    // Shared pointers, as guardarInformeGeneral takes them.
    std::shared_ptr<ColaboradoresPrueba> colaboradores =
        std::make_shared<ColaboradoresPrueba>(fuentes(), hoja, *clienteDocumentos, PdfLocalStore(carpetaPdf.ruta()));
    std::shared_ptr<DialogosFalsos> dialogos = std::make_shared<DialogosFalsos>();
};

// Missing photos and a missing service id are both caught before anything is written or queued.
TEST_F(GuardadoInformeTest, LasFotosYElServicioSinIdSeCompruebanAntesDeEscribirNada) {
    const struct {
        std::optional<QString> id;
        QString mensaje;
    } casos[] = {
        {QStringLiteral("srv-1"), QStringLiteral("El equipo 2 debe tener mínimo 2 fotografías de evidencia.")},
        {std::nullopt, QStringLiteral("El servicio no tiene identificador; no se puede guardar el informe.")},
    };
    for (const auto& c : casos) {
        db.ejecutar(QStringLiteral("DELETE FROM servicios_tecnicos"));
        // Each case starts with the service table cleared, then stores "srv-1" or opens a model
        // that has no id.
        const auto estado = abrir(c.id ? guardarServicio(*c.id) : sinGuardar(std::nullopt));
        // Queue size before the save, to show that the save queued nothing.
        const int enCola = filas("sync_pendientes");
        // The second block has one photo; without a service id every block has two.
        estado->modificar([&](ValoresInforme& v) { v.bloques = {bloque(QStringLiteral("Uno")), bloque(QStringLiteral("Dos"), c.id ? 1 : 2)}; });
        dialogos->errores.clear();
        EXPECT_EQ(guardar(*estado), ResultadoGuardado::detenido);
        EXPECT_EQ(dialogos->errores, QStringList{c.mensaje});
        for (const char* tabla : {"informes_generales", "equipos", "equipo_intervenidos", "evidencias_fotograficas"}) {
            EXPECT_EQ(filas(tabla), 0) << tabla;
        }
        EXPECT_EQ(filas("sync_pendientes"), enCola);
        // A stopped save leaves the form out of its saving state.
        EXPECT_FALSE(estado->guardando());
    }
}

// Each case fixes the previous field and trips the next check, so the messages come in the order
// the checks run. A blank " " counts as missing.
TEST_F(GuardadoInformeTest, LasComprobacionesDeCadaBloqueVanEnOrdenYLosAnterioresQuedanEscritos) {
    const auto estado = abrir(guardarServicio());
    const struct {
        const char* serial;
        const char* interno;
        const char* nombre;
        const char* marca;
        const char* modelo;
        const char* ubicacion;
        const char* mensaje;
    } casos[] = {
        {" ", " ", "", "", "", "", "Debe ingresar Serial o Serial interno LUXANDRIVO."},
        {"S-2", "LX-2", "", "", "", "", "Si el equipo tiene Serial, el Serial interno debe ser \"No aplica\"."},
        {"S-2", "No aplica", " ", "", "", "", "El campo Equipo / Instrumento es obligatorio."},
        {"", "LX-2", "Dos", "", "", "", "El campo Marca es obligatorio."},
        {"", "LX-2", "Dos", "Acme", "", "", "El campo Modelo es obligatorio."},
        {"", "LX-2", "Dos", "Acme", "M", "  ", "La Ubicación del equipo es obligatoria."},
    };
    for (const auto& c : casos) {
        BloqueEquipo segundo = bloque(QStringLiteral("x"));
        segundo.serial = QString::fromUtf8(c.serial);
        segundo.serialInterno = QString::fromUtf8(c.interno);
        segundo.nombre = QString::fromUtf8(c.nombre);
        segundo.marca = QString::fromUtf8(c.marca);
        segundo.modelo = QString::fromUtf8(c.modelo);
        segundo.ubicacion = QString::fromUtf8(c.ubicacion);
        estado->modificar([&](ValoresInforme& v) {
            // The first pass sets both blocks; later passes replace only the second, so the first
            // keeps the catalogue id that earlier saves linked to it.
            if (v.bloques.size() < 2) v.bloques = {bloque(QStringLiteral("Uno")), segundo};
            v.bloques[1] = segundo;
        });
        dialogos->errores.clear();
        EXPECT_EQ(guardar(*estado), ResultadoGuardado::detenido) << c.mensaje;
        EXPECT_EQ(dialogos->errores, QStringList{QString::fromUtf8(c.mensaje)});
        // The report and the first block are written, once, however often the save stops at the
        // second: the first block's new catalogue instrument is linked to it.
        EXPECT_EQ(filas("informes_generales"), 1);
        EXPECT_EQ(filas("equipos"), 1);
        EXPECT_EQ(filas("equipo_intervenidos"), 1);
        EXPECT_EQ(filas("evidencias_fotograficas"), 2);
        // The first block's new catalogue row is written back into the form, which is why later
        // passes reuse it instead of creating another.
        EXPECT_EQ(estado->valores().bloques[0].equipoId, idsDe(QStringLiteral("equipos")).front());
    }
    const QString catalogoId = idsDe(QStringLiteral("equipos")).front();
    // A serial with an empty internal serial is stored with "No aplica".
    EXPECT_EQ(valor(QStringLiteral("equipos"), QStringLiteral("serial_interno"), catalogoId), QStringLiteral("No aplica"));
    // The internal code is "EQ-" plus the last 6 characters of the catalogue id.
    EXPECT_EQ(valor(QStringLiteral("equipos"), QStringLiteral("codigo_interno"), catalogoId), QStringLiteral("EQ-") + catalogoId.right(6));
    // Every case stopped before the signature dialog.
    EXPECT_TRUE(dialogos->contactos.empty());
}

// A part that is missing from general stock, or from the technician's balance, stops the save
// before the old parts used are replaced.
TEST_F(GuardadoInformeTest, UnRepuestoQueYaNoEstaSeDetieneAntesDeReemplazarLosUsados) {
    // inv-2 exists in general stock, but "tec-1" has no balance of it.
    parte(QStringLiteral("inv-2"), 3, QStringLiteral("Celda"));
    const struct {
        const char* inventario;
        const char* mensaje;
    } casos[] = {
        {"inv-9", "El repuesto seleccionado ya no existe en el inventario general."},
        {"inv-2", "El responsable del servicio no tiene asignado \"Celda\" en su inventario."},
    };
    // A part already used on this service, which has to survive the stopped saves.
    usadoEnTabla(usado(QStringLiteral("inv-1"), 1, QStringLiteral("ru-viejo"), QStringLiteral("ei-x"), QStringLiteral("srv-1")));
    const auto estado = abrir(guardarServicio());
    for (const auto& c : casos) {
        BloqueEquipo b = bloque(QStringLiteral("Uno"));
        b.utilizaRepuestos = true;
        b.repuestos.establecer(QStringLiteral("Pesaje"), QStringLiteral("inv-1"), 1);
        // Two parts in the block: inv-1 is valid, and the second is the one each case makes fail.
        b.repuestos.establecer(QStringLiteral("Pesaje"), QString::fromUtf8(c.inventario), 1);
        estado->modificar([&](ValoresInforme& v) { v.bloques = {b}; });
        const QStringList antes = existencias();
        dialogos->errores.clear();
        EXPECT_EQ(guardar(*estado), ResultadoGuardado::detenido);
        EXPECT_EQ(dialogos->errores, QStringList{QString::fromUtf8(c.mensaje)});
        QStringList despues = existencias();
        // Only the queue moved (the block's instrument and photos); the parts used and the stock stay.
        EXPECT_EQ(despues.filter(QStringLiteral("repuestos_utilizados:")), antes.filter(QStringLiteral("repuestos_utilizados:")));
        EXPECT_EQ(despues.filter(QStringLiteral("inventarios_tecnicos:")), antes.filter(QStringLiteral("inventarios_tecnicos:")));
        EXPECT_EQ(movimientos(), QStringList());
    }
}

// Damaged parts are checked against the technician's balance, except those already received;
// entries with quantity 0 are left out.
TEST_F(GuardadoInformeTest, LosDanadosSeCompruebanContraElSaldoDelTecnico) {
    // A balance of 2 of inv-2, plus a received write-off of 3 of it that the form loads.
    saldo(QStringLiteral("tec-1"), QStringLiteral("inv-2"), 2);
    baja(QStringLiteral("baja-recibida"), QStringLiteral("srv-1"), QStringLiteral("tec-1"), QStringLiteral("inv-2"), 3,
         QStringLiteral("RECIBIDO"));
    const ServicioTecnicoModel visita = guardarServicio();
    auto estado = abrir(visita);
    ASSERT_EQ(estado->valores().repuestosDadosDeBaja.size(), 1u);
    RepuestoDadoDeBajaModel recibida = estado->valores().repuestosDadosDeBaja.front();
    recibida.nombre = QStringLiteral("Filtro");
    recibida.unidad = QStringLiteral("und");
    recibida.motivo = QStringLiteral("Caída");
    const struct {
        RepuestoDadoDeBajaModel entrada;
        const char* mensaje;
    } casos[] = {
        {danado(3, QStringLiteral("Golpe"), QStringLiteral("inv-2")),
         "No puede registrar 3 und dañados de \"Filtro\". La persona solo tiene 2 und disponibles."},
        {danado(1, QStringLiteral("   ")), "Debe registrar el motivo del daño de \"Filtro\"."},
        {danado(1, QStringLiteral("Golpe"), QStringLiteral("inv-3")),
         "El repuesto \"Filtro\" no está asignado a la persona responsable de este servicio."},
        // Received: 3 against 2 passes; quantity 0 is left out.
        {recibida, ""},
        // The whole balance (2 of 2) is accepted.
        {danado(2, QStringLiteral("Golpe"), QStringLiteral("inv-2")), ""},
    };
    for (const auto& c : casos) {
        // A completed save ends its form: each case has a form of its own.
        estado = abrir(visita);
        estado->modificar([&](ValoresInforme& v) {
            v.bloques = {bloque(QStringLiteral("Uno"))};
            // The zero-quantity entry has a blank reason and would fail the reason check if it
            // were not left out.
            v.repuestosDadosDeBaja = {danado(0, QString()), c.entrada};
        });
        const QStringList antes = existencias();
        dialogos->errores.clear();
        const ResultadoGuardado r = guardar(*estado);
        // A non-empty message means the save has to stop with it; an empty one means it completes.
        if (*c.mensaje) {
            EXPECT_EQ(r, ResultadoGuardado::detenido);
            EXPECT_EQ(dialogos->errores, QStringList{QString::fromUtf8(c.mensaje)});
            // When the save stops, the received write-off is the only row.
            EXPECT_EQ(idsDe(QStringLiteral("repuestos_dados_de_baja")), QStringList{QStringLiteral("baja-recibida")});
        } else {
            EXPECT_EQ(r, ResultadoGuardado::completado) << dialogos->errores.join(u'\n').toStdString();
            EXPECT_EQ(valor(QStringLiteral("repuestos_dados_de_baja"), QStringLiteral("estado"), QStringLiteral("baja-recibida")),
                      QStringLiteral("RECIBIDO"));
            // A new pending write-off of 2 of 2 is stored; the received case stores no pending
            // row.
            const auto pendientes = db.consultar(QStringLiteral("SELECT cantidad FROM repuestos_dados_de_baja WHERE estado = 'PENDIENTE'"));
            if (c.entrada.estado == QStringLiteral("RECIBIDO")) {
                EXPECT_TRUE(pendientes.empty());
            } else {
                ASSERT_EQ(pendientes.size(), 1u);
                EXPECT_EQ(pendientes.front().real(u"cantidad"), 2.0);
            }
        }
    }
}

// With a balance of 2, writing off 1 reserves it, so using 2 finds only 1 available. The
// consumption is refused, and parts used, balances, movements and write-offs stay as they were,
// with nothing queued.
TEST_F(GuardadoInformeTest, UnConsumoRechazadoDejaRepuestosYBajasComoEstaban) {
    saldo(QStringLiteral("tec-1"), QStringLiteral("inv-2"), 2);
    parte(QStringLiteral("inv-2"), 2, QStringLiteral("Celda"));
    usadoEnTabla(usado(QStringLiteral("inv-1"), 1, QStringLiteral("ru-viejo"), QStringLiteral("ei-x"), QStringLiteral("srv-1")));
    const auto estado = abrir(guardarServicio());
    // Two used and one written off of a balance of 2: the write-off reserves one, so the
    // consumption finds one available.
    BloqueEquipo b = bloque(QStringLiteral("Uno"));
    b.utilizaRepuestos = true;
    b.repuestos.establecer(QStringLiteral("Pesaje"), QStringLiteral("inv-2"), 2);
    estado->modificar([&](ValoresInforme& v) {
        v.bloques = {b};
        v.repuestosDadosDeBaja = {danado(1, QStringLiteral("Golpe"), QStringLiteral("inv-2"))};
    });
    const QStringList antes = existencias();
    EXPECT_EQ(guardar(*estado), ResultadoGuardado::detenido);
    EXPECT_EQ(dialogos->errores,
              QStringList{QStringLiteral("No se pudo guardar el consumo. Revise el saldo asignado al técnico; las bajas pendientes de "
                                         "recepción están reservadas hasta que las reciba el laboratorio.")});
    const QStringList despues = existencias();
    for (const QString& tabla : {QStringLiteral("repuestos_utilizados:"), QStringLiteral("inventarios_tecnicos:"),
                                 QStringLiteral("movimientos_inventario:")}) {
        EXPECT_EQ(despues.filter(tabla), antes.filter(tabla)) << tabla.toStdString();
    }
    // The write-off was not stored either: it is committed together with the consumption.
    EXPECT_EQ(filas("repuestos_dados_de_baja"), 0);
    EXPECT_TRUE(colaDe(modulos::repuestosUtilizados).isEmpty());
    EXPECT_TRUE(colaDe(modulos::repuestosDadosDeBaja).isEmpty());
    // No id is written back into the form's write-off when it was not stored.
    EXPECT_FALSE(estado->valores().repuestosDadosDeBaja.front().id);
    EXPECT_TRUE(dialogos->contactos.empty());
}

// Closing the signature dialog stops the save with no error shown and keeps the form, its draft
// and its values; the next try completes and reuses the instrument already created.
TEST_F(GuardadoInformeTest, CerrarLaFirmaConservaElFormularioYSuBorrador) {
    const auto estado = abrir(guardarServicio());
    estado->modificar([&](ValoresInforme& v) {
        v.bloques = {bloque(QStringLiteral("Uno"))};
        v.observaciones = QStringLiteral("nota");
    });
    reloj.avanzar(500ms);
    runSync(estado->esperarBorradores());
    ASSERT_TRUE(hayBorrador());
    dialogos->firma.reset();
    // The save gets as far as the signature, and by then has linked the block's instrument to the
    // selected service.
    EXPECT_EQ(guardar(*estado), ResultadoGuardado::detenido);
    EXPECT_TRUE(dialogos->errores.isEmpty());
    ASSERT_EQ(dialogos->contactos.size(), 1u);
    ASSERT_TRUE(dialogos->contactos[0]);
    EXPECT_EQ(dialogos->contactos[0]->nombre, QStringLiteral("Ana Ruiz"));
    // No sheet is built without a signature.
    EXPECT_TRUE(colaboradores->hojas.empty());
    EXPECT_TRUE(hayBorrador());
    EXPECT_TRUE(estado->editable());
    EXPECT_EQ(estado->valores().observaciones, QStringLiteral("nota"));
    // The service carries its instruments, not a signature.
    ASSERT_TRUE(servicios.servicioSeleccionado());
    EXPECT_EQ(servicios.servicioSeleccionado()->equiposIds, std::vector<QString>{*estado->valores().bloques[0].equipoId});
    EXPECT_FALSE(servicios.servicioSeleccionado()->firmaQuienRecibe);

    // Pressed again, the whole save runs and ends.
    dialogos->firma = FirmaQuienRecibe{QStringLiteral("Ana Ruiz"), QStringLiteral("Jefe de planta"), QByteArray("png")};
    EXPECT_EQ(guardar(*estado), ResultadoGuardado::completado);
    EXPECT_FALSE(hayBorrador());
    // The second save reuses the catalogue row from the first attempt: still only one.
    EXPECT_EQ(filas("equipos"), 1);
}

// The sheet is stored locally and previewed whether the server answers or not; only the success
// message differs.
TEST_F(GuardadoInformeTest, LaHojaSeGuardaYSeMuestraConOSinElServidor) {
    // Another service is selected: the save works on the form's own.
    guardarServicio(QStringLiteral("srv-2"));
    const ServicioTecnicoModel propio = guardarServicio();
    runSync(servicios.cargarServicios());
    servicios.seleccionarServicio(*std::find_if(servicios.servicios().begin(), servicios.servicios().end(),
                                                [](const ServicioTecnicoModel& s) { return s.id == QStringLiteral("srv-2"); }));
    const struct {
        RespuestaGuion respuesta;
        QString mensaje;
    } casos[] = {
        {RespuestaGuion::cerrada(), QStringLiteral("Respaldo central pendiente. Se conserva la copia local cuando la plataforma lo permite.")},
        {RespuestaGuion::json(200, R"({"status":"ok","data":{"id":7}})"), QStringLiteral("Informe guardado y respaldado en el servidor.")},
    };
    for (const auto& c : casos) {
        // The first case closes the connection and the second answers OK; each gets its own
        // message.
        api.responder("POST", "/informes_pdf.php", c.respuesta);
        const auto estado = abrir(propio);
        estado->modificar([&](ValoresInforme& v) {
            // The first pass supplies a valid block. The second form loads the stored block with
            // its two photos and keeps it.
            if (v.bloques.front().fotos.size() < 2) v.bloques = {bloque(QStringLiteral("Uno"))};
        });
        dialogos->exitos.clear();
        EXPECT_EQ(guardar(*estado), ResultadoGuardado::completado) << dialogos->errores.join(u'\n').toStdString();
        EXPECT_EQ(dialogos->exitos, QStringList{c.mensaje});
        EXPECT_EQ(dialogos->vistas.last(), QStringLiteral("Informe de Servicio Técnico SRV-0142 | Informe_SRV-0142.pdf"));
        EXPECT_EQ(dialogos->pdfs.last(), kPdfPrueba);
        // After both saves there is one local file, named after the service id, so the second save
        // writes to the same name.
        EXPECT_EQ(QDir(carpetaPdf.archivo(QStringLiteral("informes_pdf"))).entryList(QDir::Files), QStringList{QStringLiteral("srv-1.pdf")});
        EXPECT_FALSE(hayBorrador());
        EXPECT_TRUE(estado->informeGuardado());
        EXPECT_FALSE(estado->guardando());
        // The sheet is the form's service with the signature and its instruments.
        const ServicioTecnicoModel& hoja = colaboradores->hojas.back();
        EXPECT_EQ(hoja.id, QStringLiteral("srv-1"));
        EXPECT_EQ(hoja.nombreQuienFirma, QStringLiteral("Ana Ruiz"));
        EXPECT_EQ(hoja.firmaQuienRecibe, QByteArray("png"));
        EXPECT_EQ(hoja.equiposIds.size(), 1u);
        EXPECT_EQ(servicios.servicioSeleccionado()->id, QStringLiteral("srv-1"));
    }
    // The selected "srv-2" never got the signature.
    EXPECT_EQ(valor(QStringLiteral("servicios_tecnicos"), QStringLiteral("firma_quien_recibe"), QStringLiteral("srv-2")), QStringLiteral("NULL"));
}

// A second save of the same service updates the same records and does not consume the parts again.
TEST_F(GuardadoInformeTest, UnSegundoGuardadoReutilizaInformeEquiposYRepuestos) {
    api.responder("POST", "/informes_pdf.php", RespuestaGuion::json(200, R"({"status":"ok","data":{"id":7}})"));
    parte(QStringLiteral("inv-2"), 4, QStringLiteral("Celda"));
    saldo(QStringLiteral("tec-1"), QStringLiteral("inv-2"), 4);
    BloqueEquipo uno = bloque(QStringLiteral("Uno"));
    uno.utilizaRepuestos = true;
    uno.repuestos.establecer(QStringLiteral("Pesaje"), QStringLiteral("inv-1"), 2);
    BloqueEquipo dos = bloque(QStringLiteral("Dos"));
    dos.utilizaRepuestos = true;
    dos.repuestos.establecer(QStringLiteral("Pesaje"), QStringLiteral("inv-2"), 1);
    const ServicioTecnicoModel visita = guardarServicio();
    {
        const auto estado = abrir(visita);
        estado->modificar([&](ValoresInforme& v) {
            v.bloques = {uno, dos};
            v.repuestosDadosDeBaja = {danado(1)};
        });
        // ASSERT stops the test here if the first save fails, since every later check builds on
        // it.
        ASSERT_EQ(guardar(*estado), ResultadoGuardado::completado) << dialogos->errores.join(u'\n').toStdString();
        // The stored write-off's id is written back into the form.
        EXPECT_TRUE(estado->valores().repuestosDadosDeBaja.front().id);
    }
    const QStringList antes[] = {idsDe(QStringLiteral("informes_generales")), idsDe(QStringLiteral("equipos")),
                                 idsDe(QStringLiteral("equipo_intervenidos")), idsDe(QStringLiteral("repuestos_utilizados")),
                                 idsDe(QStringLiteral("repuestos_dados_de_baja"))};
    // Two parts used, one per block.
    EXPECT_EQ(antes[3].size(), 2);
    // 2 of inv-1 used from a balance of 5 leaves 3.
    EXPECT_EQ(saldoDe(QStringLiteral("tec-1_inv-1")), QStringLiteral("3.0"));

    // Opened again, the form shows what was stored; saved again, it updates the same records.
    const auto estado = abrir(visita);
    ASSERT_EQ(estado->valores().bloques.size(), 2u);
    EXPECT_EQ(estado->valores().bloques[0].fotos.size(), 2u);
    ASSERT_EQ(guardar(*estado), ResultadoGuardado::completado) << dialogos->errores.join(u'\n').toStdString();
    const QStringList despues[] = {idsDe(QStringLiteral("informes_generales")), idsDe(QStringLiteral("equipos")),
                                   idsDe(QStringLiteral("equipo_intervenidos")), idsDe(QStringLiteral("repuestos_utilizados")),
                                   idsDe(QStringLiteral("repuestos_dados_de_baja"))};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(despues[i], antes[i]) << i;
    // Still 3 after the second save: the consumption was not applied twice.
    EXPECT_EQ(saldoDe(QStringLiteral("tec-1_inv-1")), QStringLiteral("3.0"));
    // Two blocks of two photos each: 4, not 8.
    EXPECT_EQ(filas("evidencias_fotograficas"), 4);
}

// Two blocks of one serial are two instruments, also when the company already has one of that
// serial: the block linked to it keeps it, else the first block takes it by its serial; the other
// block gets a new one and never the instrument of its neighbour.
TEST_F(GuardadoInformeTest, DosBloquesDeUnSerialSonDosEquipos) {
    // Case srv-1 links the second block to cat-1, and it keeps it. Case srv-2 links none, and the
    // first block finds cat-1 by its serial.
    const struct {
        const char* servicio;
        std::optional<std::size_t> enlazado;  // the block linked to the stored instrument
        std::size_t conElGuardado;            // the block that ends with it
    } casos[] = {{"srv-1", 1, 1}, {"srv-2", std::nullopt, 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.servicio);
        const QString servicioId = QString::fromLatin1(c.servicio);
        // Clearing the catalogue each case makes cat-1 the only stored instrument with serial
        // "SN-X" and company "emp-1".
        db.ejecutar(QStringLiteral("DELETE FROM equipos"));
        fila(db.equipos(), {{"id", QStringLiteral("cat-1")}, {"empresa_id", QStringLiteral("emp-1")}, {"serial", QStringLiteral("SN-X")}});
        const auto estado = abrir(guardarServicio(servicioId));
        std::vector<BloqueEquipo> bloques = {bloque(QStringLiteral("Uno")), bloque(QStringLiteral("Dos"))};
        for (BloqueEquipo& b : bloques) b.serial = QStringLiteral("SN-X");
        if (c.enlazado) bloques[*c.enlazado].equipoId = QStringLiteral("cat-1");
        estado->modificar([&](ValoresInforme& v) { v.bloques = bloques; });
        ASSERT_EQ(guardar(*estado), ResultadoGuardado::completado) << dialogos->errores.join(u'\n').toStdString();
        const std::vector<BloqueEquipo>& guardados = estado->valores().bloques;
        EXPECT_EQ(guardados[c.conElGuardado].equipoId, QStringLiteral("cat-1"));
        // The block that did not get cat-1 gets a new instrument and not its neighbour's.
        EXPECT_NE(guardados[0].equipoId, guardados[1].equipoId);
        const QStringList catalogo = idsDe(QStringLiteral("equipos"));
        EXPECT_EQ(catalogo.size(), 2);
        QStringList intervenidos;
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT equipo_id FROM equipo_intervenidos WHERE intervencion_id = ? ORDER BY 1"),
                                             {servicioId})) {
            intervenidos << f.texto(u"equipo_id").value_or(QString());
        }
        // The service's handled instruments point at exactly the two catalogue rows.
        EXPECT_EQ(intervenidos, catalogo);
        EXPECT_EQ(*db.consultar(QStringLiteral("SELECT count(*) AS n FROM evidencias_fotograficas WHERE intervencion_id = ?"), {servicioId})
                       .front()
                       .entero(u"n"),
                  4);
    }
}

// A part restored from a draft with quantity 0 is not recorded as used and does not move the
// balance.
TEST_F(GuardadoInformeTest, UnRepuestoEnCeroDeUnBorradorRestauradoNoSeUsaNiMueveElSaldo) {
    const ServicioTecnicoModel visita = guardarServicio();
    // A photo with inline bytes, as a version 1 draft holds them; it is used twice to meet the
    // two-photo minimum.
    const Json foto{{"bytes", QByteArray("foto").toBase64().toStdString()}, {"fecha", "2026-03-05T09:00:00"}};
    BorradorInformeGeneralRepository(db).guardar(
        QStringLiteral("srv-1"),
        json::texto(Json{{"version", 1},
                         {"equipos", Json::array({Json{{"nombre", "Uno"}, {"marca", "Ohaus"}, {"modelo", "PX224"}, {"serial", "SN-1"},
                                                       {"ubicacion", "ubi-1"}, {"utilizaRepuestos", true}, {"categoriaRepuesto", "Pesaje"},
                                                       {"repuestos", {{"Pesaje", {{"inv-1", 0}}}}}, {"fotos", Json::array({foto, foto})}}})}}));
    const auto estado = abrir(visita);
    ASSERT_EQ(estado->valores().bloques[0].repuestos.cantidad(QStringLiteral("Pesaje"), QStringLiteral("inv-1")), 0);
    ASSERT_EQ(guardar(*estado), ResultadoGuardado::completado) << dialogos->errores.join(u'\n').toStdString();
    EXPECT_EQ(filas("repuestos_utilizados"), 0);
    EXPECT_EQ(movimientos(), QStringList());
    // The balance of 5 stays.
    EXPECT_EQ(saldoDe(QStringLiteral("tec-1_inv-1")), QStringLiteral("5.0"));
    EXPECT_TRUE(colaDe(modulos::repuestosUtilizados).isEmpty());
    EXPECT_TRUE(colaDe(modulos::movimientosInventario).isEmpty());
}

// The save lets the event loop turn between its writes and still stores the same records.
TEST_F(GuardadoInformeTest, LaVentanaRespondeEntreLasEscriturasYLoGuardadoEsElMismo) {
    // One record per batch, so that every photo is a batch of its own.
    ContextoSincronizacion::de(db).establecerDuracionLoteDescarga(std::chrono::milliseconds(0));
    api.responder("POST", "/informes_pdf.php", RespuestaGuion::json(200, R"({"status":"ok","data":{"id":7}})"));
    const auto estado = abrir(guardarServicio());
    BloqueEquipo uno = bloque(QStringLiteral("Uno"), 3);
    uno.utilizaRepuestos = true;
    uno.repuestos.establecer(QStringLiteral("Pesaje"), QStringLiteral("inv-1"), 2);
    estado->modificar([&](ValoresInforme& v) { v.bloques = {uno, bloque(QStringLiteral("Dos"))}; });
    // What a zero-interval timer sees of the tables each time the event loop turns.
    QSet<QString> visto;
    QTimer latido;
    latido.setInterval(0);
    // Each tick records the counts of reports, catalogue instruments, handled instruments and
    // photos as "r e i f".
    QObject::connect(&latido, &QTimer::timeout, [&] {
        visto.insert(QStringLiteral("%1 %2 %3 %4")
                         .arg(filas("informes_generales"))
                         .arg(filas("equipos"))
                         .arg(filas("equipo_intervenidos"))
                         .arg(filas("evidencias_fotograficas")));
    });
    latido.start();
    ASSERT_EQ(guardar(*estado), ResultadoGuardado::completado) << dialogos->errores.join(u'\n').toStdString();
    latido.stop();
    // It answered after the report, after each instrument, each handled instrument and each photo.
    for (const char* paso : {"1 0 0 0", "1 1 0 0", "1 1 1 0", "1 1 1 1", "1 1 1 2", "1 1 1 3", "1 2 1 3", "1 2 2 3", "1 2 2 4", "1 2 2 5"}) {
        EXPECT_TRUE(visto.contains(QString::fromLatin1(paso))) << paso;
    }
    // What is stored is what the save always stored: each block's instrument, handled
    // instrument, photos in their order, the part used and its movement.
    const QStringList catalogo = idsDe(QStringLiteral("equipos"));
    ASSERT_EQ(catalogo.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const BloqueEquipo& b = estado->valores().bloques[static_cast<std::size_t>(i)];
        EXPECT_EQ(b.equipoId, catalogo[i]);
        // The handled instrument is found by service and catalogue id, and its photos are compared
        // in their stored order.
        const QString intervenido = *EquipoIntervenidoRepository(db).obtenerPorIntervencionYEquipo(QStringLiteral("srv-1"), catalogo[i])->id;
        std::vector<QByteArray> esperadas, guardadas;
        for (const FotoInforme& f : b.fotos) esperadas.push_back(f.foto().foto);
        for (const EvidenciaFotograficaModel& f : EvidenciaFotograficaRepository(db).obtenerPorEquipoIntervenido(intervenido)) {
            guardadas.push_back(f.foto);
        }
        EXPECT_EQ(guardadas, esperadas);
    }
    EXPECT_EQ(filas("repuestos_utilizados"), 1);
    // 2 used from the balance of 5 leaves 3.
    EXPECT_EQ(saldoDe(QStringLiteral("tec-1_inv-1")), QStringLiteral("3.0"));
    EXPECT_EQ(servicios.servicioSeleccionado()->equiposIds, std::vector<QString>(catalogo.begin(), catalogo.end()));
    EXPECT_EQ(servicios.servicioSeleccionado()->firmaQuienRecibe, QByteArray("png"));
    EXPECT_FALSE(hayBorrador());
}

// The form is destroyed mid-save; the save notices and ends as abandoned, with no further writes
// and no dialogs.
TEST_F(GuardadoInformeTest, UnFormularioCerradoDuranteElGuardadoNoSeTocaNiSeSigueEscribiendo) {
    auto estado = abrir(guardarServicio());
    estado->modificar([&](ValoresInforme& v) { v.bloques = {bloque(QStringLiteral("Uno")), bloque(QStringLiteral("Dos"))}; });
    // The form goes away while the save waits for its turn after the first handled instrument.
    QTimer cierre;
    cierre.setInterval(0);
    QObject::connect(&cierre, &QTimer::timeout, [&] {
        // Fires as soon as the first handled instrument exists; `mostrado` goes false, as it would
        // when the form is closed.
        if (estado && filas("equipo_intervenidos") == 1) {
            dialogos->mostrado = false;
            estado.reset();
        }
    });
    cierre.start();
    // QPointer turns null when the QObject is destroyed, which is how the save finds out the form
    // is gone.
    const QPointer<EstadoInformeGeneral> vigilado(estado.get());
    EXPECT_EQ(runSync(guardarInformeGeneral(vigilado, colaboradores, dialogos)), ResultadoGuardado::abandonado);
    cierre.stop();
    EXPECT_EQ(estado, nullptr);
    // Nothing was written after it went, and nothing was shown.
    EXPECT_EQ(filas("equipos"), 1);
    EXPECT_EQ(filas("equipo_intervenidos"), 1);
    // No photo was stored after the form went away: the stop came between the handled instrument
    // and its photos.
    EXPECT_EQ(filas("evidencias_fotograficas"), 0);
    EXPECT_TRUE(dialogos->errores.isEmpty());
    EXPECT_TRUE(dialogos->contactos.empty());
    EXPECT_TRUE(colaboradores->hojas.empty());
}

// Where a save stops before it is pressed again: after the `vez`-th write of the step `paso`
// (the process ended there, or the save stopped and the form stayed), in the middle of a block's
// photos (`fotoCortada`: the process ended while its second photo was being stored), or at the
// signature dialog closed without signing. `reinicio`: the form is dropped without another
// write, as by a killed process, and a new form opens over the same database with the restored
// draft. `mismoSerial`: both blocks carry one serial. `serialNuevo`: before the repeat, the first
// block (stored, not linked on the form) gets this serial.
struct CasoCorte {
    const char* nombre;
    // Empty matches no step, so no collaborator cut happens; the case then stops through the photo
    // probe or the closed signature.
    const char* paso = "";
    // 1 cuts on the first write of the step.
    int vez = 1;
    bool fotoCortada = false;
    bool firmaCerrada = false;
    // On by default: the form is dropped and reopened from the draft before the repeat.
    bool reinicio = true;
    bool mismoSerial = false;
    const char* serialNuevo = nullptr;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const CasoCorte& c, std::ostream* os) { *os << c.nombre; }

class GuardadoRepetido : public GuardadoInformeTest, public ::testing::WithParamInterface<CasoCorte> {
protected:
    // The process ends: nothing more reaches the database, the form goes away.
    void terminarProceso(std::unique_ptr<EstadoInformeGeneral>& estado) {
        // Same as the other fixture's terminarProceso: the probe blocks any write made while the
        // form is destroyed and processEvents runs.
        db.establecerSondaEscritura([](const QString&) { throw std::runtime_error("proceso terminado"); });
        estado.reset();
        QCoreApplication::processEvents();
        db.establecerSondaEscritura({});
    }
    // The ids of the records a module has queued with `operacion`, sorted.
    QStringList enCola(const ModuloApi& modulo, const QString& operacion) {
        QStringList r;
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT registro_id AS v FROM sync_pendientes WHERE endpoint = ? AND "
                                                            "operacion = ? ORDER BY 1"),
                                             {modulo.endpoint, operacion})) {
            r << f.texto(u"v").value_or(QString());
        }
        return r;
    }
    QStringList ordenados(QStringList ids) {
        ids.sort();
        return ids;
    }
    // The SQL has to alias its column as "v"; NULL comes back as the text "NULL".
    QStringList columna(const QString& sql) {
        QStringList r;
        for (const FilaSql& f : db.consultar(sql)) r << f.texto(u"v").value_or(QStringLiteral("NULL"));
        return r;
    }
};

// Whatever the point where the first save stops, the repeated save leaves each record exactly once
// on the device and in the queue.
TEST_P(GuardadoRepetido, DejaUnEquipoUnIntervenidoYCadaFotoUnaVez) {
    const CasoCorte& caso = GetParam();
    api.responder("POST", "/informes_pdf.php", RespuestaGuion::json(200, R"({"status":"ok","data":{"id":7}})"));
    // A balance of 20 is enough for any repeat, and a final 18.0 shows that the consumption of 2
    // was applied once.
    db.ejecutar(QStringLiteral("UPDATE inventarios_tecnicos SET cantidad = 20 WHERE id = 'tec-1_inv-1'"));
    const ServicioTecnicoModel visita = guardarServicio();
    auto estado = abrir(visita);
    BloqueEquipo uno = bloque(QStringLiteral("Uno"));
    uno.utilizaRepuestos = true;
    uno.repuestos.establecer(QStringLiteral("Pesaje"), QStringLiteral("inv-1"), 2);
    BloqueEquipo dos = bloque(QStringLiteral("Dos"));
    if (caso.mismoSerial) dos.serial = uno.serial;
    estado->modificar([&](ValoresInforme& v) {
        v.bloques = {uno, dos};
        v.repuestosDadosDeBaja = {danado(1)};
    });
    // What was typed is in the draft before the save is pressed.
    reloj.avanzar(500ms);
    runSync(estado->esperarBorradores());

    colaboradores->cortarEn = QString::fromLatin1(caso.paso);
    colaboradores->vez = caso.vez;
    int fotosEscritas = 0;
    if (caso.fotoCortada) {
        // Counts photo writes and throws on the second one, the first block's second photo.
        db.establecerSondaEscritura([&fotosEscritas](const QString& tabla) {
            if (tabla == QStringLiteral("evidencias_fotograficas") && ++fotosEscritas == 2) throw std::runtime_error("proceso terminado");
        });
    }
    if (caso.firmaCerrada) dialogos->firma.reset();
    // Every case stops the first save, by a cut, the probe or the closed signature.
    EXPECT_EQ(guardar(*estado), ResultadoGuardado::detenido);
    // Cleared at once, so the restart and the repeated save can write.
    db.establecerSondaEscritura({});
    if (caso.reinicio) {
        terminarProceso(estado);
        estado = abrir(visita);
        ASSERT_EQ(estado->valores().bloques.size(), 2u);
    }
    if (caso.serialNuevo) {
        // Only the id reserved for it still names the stored instrument.
        const BloqueEquipo& primero = estado->valores().bloques.front();
        // After the restart the block is not linked to its instrument, but idEquipoNuevo still
        // names the row that was stored.
        ASSERT_TRUE(!primero.equipoId || primero.equipoId->isEmpty());
        ASSERT_TRUE(primero.idEquipoNuevo && idsDe(QStringLiteral("equipos")).contains(*primero.idEquipoNuevo));
        estado->modificarBloque(0, [&caso](BloqueEquipo& b) { b.serial = QString::fromLatin1(caso.serialNuevo); });
    }
    dialogos->firma = FirmaQuienRecibe{QStringLiteral("Ana Ruiz"), QStringLiteral("Jefe de planta"), QByteArray("png")};
    dialogos->errores.clear();
    ASSERT_EQ(guardar(*estado), ResultadoGuardado::completado) << dialogos->errores.join(u'\n').toStdString();

    // On the device: one catalogue instrument and one handled instrument per block, two photos
    // each, one part used, one damaged part, the stock moved once.
    const QStringList catalogo = ordenados(idsDe(QStringLiteral("equipos")));
    EXPECT_EQ(catalogo.size(), 2);
    EXPECT_EQ(ordenados(columna(QStringLiteral("SELECT equipo_id AS v FROM equipo_intervenidos"))), catalogo);
    // Each block linked to its own instrument, which carries the block's serial.
    QStringList enlazados, seriales;
    for (const BloqueEquipo& b : estado->valores().bloques) {
        enlazados << b.equipoId.value_or(QString());
        seriales << b.serial;
    }
    EXPECT_EQ(ordenados(enlazados), catalogo);
    EXPECT_EQ(columna(QStringLiteral("SELECT serial AS v FROM equipos ORDER BY 1")), ordenados(seriales));
    const QStringList intervenidos = ordenados(idsDe(QStringLiteral("equipo_intervenidos")));
    const QStringList fotos = ordenados(idsDe(QStringLiteral("evidencias_fotograficas")));
    EXPECT_EQ(fotos.size(), 4);
    EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS v FROM evidencias_fotograficas GROUP BY equipo_intervenido_id")),
              (QStringList{QStringLiteral("2"), QStringLiteral("2")}));
    // No photo refers to a handled instrument that does not exist.
    EXPECT_EQ(columna(QStringLiteral("SELECT equipo_intervenido_id AS v FROM evidencias_fotograficas EXCEPT SELECT id FROM equipo_intervenidos")),
              QStringList());
    EXPECT_EQ(idsDe(QStringLiteral("repuestos_utilizados")).size(), 1);
    const QStringList bajas = idsDe(QStringLiteral("repuestos_dados_de_baja"));
    EXPECT_EQ(bajas.size(), 1);
    // 20 − 2 = 18: one consumption.
    EXPECT_EQ(saldoDe(QStringLiteral("tec-1_inv-1")), QStringLiteral("18.0"));
    EXPECT_EQ(columna(QStringLiteral("SELECT tipo || ' ' || cantidad AS v FROM movimientos_inventario")),
              QStringList{QStringLiteral("consumo_servicio 2.0")});
    EXPECT_EQ(filas("informes_generales"), 1);
    EXPECT_FALSE(hayBorrador());

    // In the queue: the creation of each of them once, and nothing of a record the device lacks.
    EXPECT_EQ(enCola(modulos::equipos, QStringLiteral("CREAR")), catalogo);
    EXPECT_EQ(enCola(modulos::equiposIntervenidos, QStringLiteral("CREAR")), intervenidos);
    EXPECT_EQ(enCola(modulos::evidencias, QStringLiteral("CREAR")), fotos);
    // No photo deletion is queued, because the repeat did not replace photos it had already
    // stored.
    EXPECT_EQ(enCola(modulos::evidencias, QStringLiteral("ELIMINAR")), QStringList());
    EXPECT_EQ(enCola(modulos::repuestosDadosDeBaja, QStringLiteral("CREAR")), bajas);
    // DISTINCT, since one part used may be queued more than once.
    EXPECT_EQ(columna(QStringLiteral("SELECT DISTINCT registro_id AS v FROM sync_pendientes WHERE endpoint = 'repuestos_utilizados.php'")),
              idsDe(QStringLiteral("repuestos_utilizados")));
    EXPECT_EQ(enCola(modulos::movimientosInventario, QStringLiteral("CREAR")).size(), 1);
    EXPECT_EQ(columna(QStringLiteral("SELECT DISTINCT registro_id AS v FROM sync_pendientes WHERE endpoint = 'informes_generales.php'")),
              idsDe(QStringLiteral("informes_generales")));
}

// The last lambda uses `nombre` as the test name suffix, so every case needs a unique name that
// gtest accepts.
INSTANTIATE_TEST_SUITE_P(
    Cortes, GuardadoRepetido,
    ::testing::Values(CasoCorte{.nombre = "TrasElInforme", .paso = "informe"}, CasoCorte{.nombre = "TrasElPrimerEquipoDelCatalogo", .paso = "catalogo"},
                      CasoCorte{.nombre = "TrasElPrimerIntervenido", .paso = "intervenido"},
                      CasoCorte{.nombre = "EntreDosFotos", .fotoCortada = true},
                      CasoCorte{.nombre = "TrasLasFotosDelPrimero", .paso = "fotos"},
                      CasoCorte{.nombre = "TrasElSegundoEquipoDelCatalogo", .paso = "catalogo", .vez = 2},
                      CasoCorte{.nombre = "TrasRepuestosBajasYConsumo", .paso = "repuestos"},
                      CasoCorte{.nombre = "ConLaFirmaAbierta", .paso = "servicio"},
                      CasoCorte{.nombre = "FirmaCerradaMismoFormulario", .firmaCerrada = true, .reinicio = false},
                      CasoCorte{.nombre = "FirmaCerradaYReinicio", .firmaCerrada = true},
                      CasoCorte{.nombre = "ConLaVistaPrevia", .paso = "pdf"},
                      CasoCorte{.nombre = "TrasLaBajaMismoFormulario", .paso = "repuestos", .reinicio = false},
                      CasoCorte{.nombre = "MismoSerialTrasElPrimerEquipoDelCatalogo", .paso = "catalogo", .mismoSerial = true},
                      CasoCorte{.nombre = "SerialCambiadoTrasElPrimerEquipoDelCatalogo", .paso = "catalogo", .serialNuevo = "SN-Uno-B"}),
    [](const ::testing::TestParamInfo<CasoCorte>& info) { return std::string(info.param.nombre); });

}  // namespace
}  // namespace korvan::pruebas
