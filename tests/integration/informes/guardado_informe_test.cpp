// The final save of a service report over the stores of a database, with the person's dialogs
// and the sheet's builder faked: the photos first and nothing written, the checks of each block
// in order with the earlier blocks kept, the parts and damaged parts against the stock, the
// consumption committed with them, the signature dialog closed, the sheet kept with or without
// the server, and a second save that reuses what the first stored.

#include "base_informe.h"

#include "carpeta_temporal.h"
#include "database/tablas/contactos.h"
#include "database/tablas/equipos.h"
#include "informes/guardado_informe.h"
#include "informes/hoja_servicio_pdf_service.h"
#include "repositories/borrador_informe_general_repository.h"
#include "repositories/servicio_tecnico_repository.h"
#include "repositories/usuario_documento_repository.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace korvan::pruebas {
namespace {

const QByteArray kPdfPrueba("%PDF-1.4\n% hoja de prueba\n%%EOF\n");

class DialogosFalsos : public DialogosGuardado {
public:
    bool formularioMostrado() const override { return mostrado; }
    QCoro::Task<> mostrarError(QString texto) override {
        errores << texto;
        co_return;
    }
    QCoro::Task<std::optional<FirmaQuienRecibe>> firmar(std::optional<ContactoModel> contacto) override {
        contactos.push_back(std::move(contacto));
        // A copy: QCoro moves what a coroutine returns.
        co_return std::optional<FirmaQuienRecibe>(firma);
    }
    QCoro::Task<> vistaPrevia(QByteArray pdf, QString titulo, QString nombreArchivo) override {
        vistas << titulo + QStringLiteral(" | ") + nombreArchivo;
        pdfs << pdf;
        co_return;
    }
    QCoro::Task<> mostrarExito(QString texto) override {
        exitos << texto;
        co_return;
    }

    bool mostrado = true;
    std::optional<FirmaQuienRecibe> firma = FirmaQuienRecibe{QStringLiteral("Ana Ruiz"), QStringLiteral("Jefe de planta"), QByteArray("png")};
    QStringList errores, vistas, exitos;
    QList<QByteArray> pdfs;
    std::vector<std::optional<ContactoModel>> contactos;
};

// The stores of the application; the sheet is a fixed PDF (its own tests build the real one).
class ColaboradoresPrueba : public ColaboradoresInformeRaiz {
public:
    using ColaboradoresInformeRaiz::ColaboradoresInformeRaiz;
    QCoro::Task<QByteArray> generarPdf(ServicioTecnicoModel servicio) override {
        hojas.push_back(std::move(servicio));
        co_return kPdfPrueba;
    }
    std::vector<ServicioTecnicoModel> hojas;
};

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
        ServicioTecnicoModel s = ServicioTecnicoRepository(db).guardarServicio(sinGuardar(id));
        db.ejecutar(QStringLiteral("UPDATE servicios_tecnicos SET consecutivo = 'SRV-0142' WHERE id = ?"), {id});
        s.consecutivo = QStringLiteral("SRV-0142");
        return s;
    }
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

    std::unique_ptr<EstadoInformeGeneral> abrir(const ServicioTecnicoModel& s) {
        auto estado = std::make_unique<EstadoInformeGeneral>(s, fuentes());
        runSync(estado->cargar());
        return estado;
    }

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

    ResultadoGuardado guardar(EstadoInformeGeneral& estado) {
        return runSync(guardarInformeGeneral(&estado, colaboradores, dialogos));
    }
    int filas(const char* tabla) {
        return static_cast<int>(
            *db.consultar(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QString::fromLatin1(tabla))).front().entero(u"n"));
    }
    bool hayBorrador() { return BorradorInformeGeneralRepository(db).obtener(QStringLiteral("srv-1")).has_value(); }

    UsuarioDocumentoRepository documentosUsuario{db};
    HojaServicioPdfService hoja{db, usuarios, documentosUsuario};
    CarpetaTemporal carpetaPdf;
    std::shared_ptr<ColaboradoresPrueba> colaboradores =
        std::make_shared<ColaboradoresPrueba>(fuentes(), hoja, *clienteDocumentos, PdfLocalStore(carpetaPdf.ruta()));
    std::shared_ptr<DialogosFalsos> dialogos = std::make_shared<DialogosFalsos>();
};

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
        const auto estado = abrir(c.id ? guardarServicio(*c.id) : sinGuardar(std::nullopt));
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
        EXPECT_FALSE(estado->guardando());
    }
}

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
        EXPECT_EQ(estado->valores().bloques[0].equipoId, idsDe(QStringLiteral("equipos")).front());
    }
    const QString catalogoId = idsDe(QStringLiteral("equipos")).front();
    // A serial with an empty internal serial is stored with "No aplica".
    EXPECT_EQ(valor(QStringLiteral("equipos"), QStringLiteral("serial_interno"), catalogoId), QStringLiteral("No aplica"));
    EXPECT_EQ(valor(QStringLiteral("equipos"), QStringLiteral("codigo_interno"), catalogoId), QStringLiteral("EQ-") + catalogoId.right(6));
    EXPECT_TRUE(dialogos->contactos.empty());
}

TEST_F(GuardadoInformeTest, UnRepuestoQueYaNoEstaSeDetieneAntesDeReemplazarLosUsados) {
    parte(QStringLiteral("inv-2"), 3, QStringLiteral("Celda"));
    const struct {
        const char* inventario;
        const char* mensaje;
    } casos[] = {
        {"inv-9", "El repuesto seleccionado ya no existe en el inventario general."},
        {"inv-2", "El responsable del servicio no tiene asignado \"Celda\" en su inventario."},
    };
    usadoEnTabla(usado(QStringLiteral("inv-1"), 1, QStringLiteral("ru-viejo"), QStringLiteral("ei-x"), QStringLiteral("srv-1")));
    const auto estado = abrir(guardarServicio());
    for (const auto& c : casos) {
        BloqueEquipo b = bloque(QStringLiteral("Uno"));
        b.utilizaRepuestos = true;
        b.repuestos.establecer(QStringLiteral("Pesaje"), QStringLiteral("inv-1"), 1);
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

TEST_F(GuardadoInformeTest, LosDanadosSeCompruebanContraElSaldoDelTecnico) {
    saldo(QStringLiteral("tec-1"), QStringLiteral("inv-2"), 2);
    baja(QStringLiteral("baja-recibida"), QStringLiteral("srv-1"), QStringLiteral("tec-1"), QStringLiteral("inv-2"), 3,
         QStringLiteral("RECIBIDO"));
    const auto estado = abrir(guardarServicio());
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
    };
    for (const auto& c : casos) {
        estado->modificar([&](ValoresInforme& v) {
            v.bloques = {bloque(QStringLiteral("Uno"))};
            v.repuestosDadosDeBaja = {danado(0, QString()), c.entrada};
        });
        const QStringList antes = existencias();
        dialogos->errores.clear();
        const ResultadoGuardado r = guardar(*estado);
        if (*c.mensaje) {
            EXPECT_EQ(r, ResultadoGuardado::detenido);
            EXPECT_EQ(dialogos->errores, QStringList{QString::fromUtf8(c.mensaje)});
            EXPECT_EQ(idsDe(QStringLiteral("repuestos_dados_de_baja")), QStringList{QStringLiteral("baja-recibida")});
        } else {
            EXPECT_EQ(r, ResultadoGuardado::completado) << dialogos->errores.join(u'\n').toStdString();
            EXPECT_EQ(idsDe(QStringLiteral("repuestos_dados_de_baja")), QStringList{QStringLiteral("baja-recibida")});
            EXPECT_EQ(valor(QStringLiteral("repuestos_dados_de_baja"), QStringLiteral("estado"), QStringLiteral("baja-recibida")),
                      QStringLiteral("RECIBIDO"));
        }
    }
}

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
    EXPECT_EQ(filas("repuestos_dados_de_baja"), 0);
    EXPECT_TRUE(colaDe(modulos::repuestosUtilizados).isEmpty());
    EXPECT_TRUE(colaDe(modulos::repuestosDadosDeBaja).isEmpty());
    EXPECT_FALSE(estado->valores().repuestosDadosDeBaja.front().id);
    EXPECT_TRUE(dialogos->contactos.empty());
}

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
    EXPECT_EQ(guardar(*estado), ResultadoGuardado::detenido);
    EXPECT_TRUE(dialogos->errores.isEmpty());
    ASSERT_EQ(dialogos->contactos.size(), 1u);
    ASSERT_TRUE(dialogos->contactos[0]);
    EXPECT_EQ(dialogos->contactos[0]->nombre, QStringLiteral("Ana Ruiz"));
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
    EXPECT_EQ(filas("equipos"), 1);
}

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
        api.responder("POST", "/informes_pdf.php", c.respuesta);
        const auto estado = abrir(propio);
        estado->modificar([&](ValoresInforme& v) {
            if (v.bloques.front().fotos.size() < 2) v.bloques = {bloque(QStringLiteral("Uno"))};
        });
        dialogos->exitos.clear();
        EXPECT_EQ(guardar(*estado), ResultadoGuardado::completado) << dialogos->errores.join(u'\n').toStdString();
        EXPECT_EQ(dialogos->exitos, QStringList{c.mensaje});
        EXPECT_EQ(dialogos->vistas.last(), QStringLiteral("Informe de Servicio Técnico SRV-0142 | Informe_SRV-0142.pdf"));
        EXPECT_EQ(dialogos->pdfs.last(), kPdfPrueba);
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
    EXPECT_EQ(valor(QStringLiteral("servicios_tecnicos"), QStringLiteral("firma_quien_recibe"), QStringLiteral("srv-2")), QStringLiteral("NULL"));
}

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
        ASSERT_EQ(guardar(*estado), ResultadoGuardado::completado) << dialogos->errores.join(u'\n').toStdString();
        EXPECT_TRUE(estado->valores().repuestosDadosDeBaja.front().id);
    }
    const QStringList antes[] = {idsDe(QStringLiteral("informes_generales")), idsDe(QStringLiteral("equipos")),
                                 idsDe(QStringLiteral("equipo_intervenidos")), idsDe(QStringLiteral("repuestos_utilizados")),
                                 idsDe(QStringLiteral("repuestos_dados_de_baja"))};
    EXPECT_EQ(antes[3].size(), 2);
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
    EXPECT_EQ(saldoDe(QStringLiteral("tec-1_inv-1")), QStringLiteral("3.0"));
    EXPECT_EQ(filas("evidencias_fotograficas"), 4);
}

}  // namespace
}  // namespace korvan::pruebas
