// Receiving instruments in the application frame: the follow-up list of admission requests
// (who sees which buttons, the mass requests, the list following a save), the reception of one
// item (photo, right and busy state, everything kept before a message, all of it undone by a
// notice that cannot be written) and the mass reception (every item received and queued once, a
// failure midway and its corrected repeats, the refusal, its batches, its table's header, the
// technicians it assigns and what they then can do with the items).

#include "../estilo_de_la_casa.h"
#include "huella_guardado.h"
#include "informe_laboratorio_prueba.h"
#include "marco_prueba.h"
#include "run_sync.h"
#include "turnos_bucle.h"

#include "cola/contexto_sincronizacion.h"
#include "database/app_database.h"
#include "database/tablas/sync_pendientes.h"
#include "korvan_app.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/informe_laboratorio_provider.h"
#include "providers/laboratorio_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/user_provider.h"
#include "repositories/sync_pendientes_repository.h"
#include "repositories/trazabilidad_equipo_repository.h"
#include "repositories/usuario_repository.h"
#include "screens/laboratorio/informe_general_laboratorio_screen.h"
#include "screens/laboratorio/intervencion_laboratorio_screen.h"
#include "screens/laboratorio/recepcion_masiva_equipo_screen.h"
#include "screens/laboratorio/recibir_equipo_screen.h"
#include "screens/laboratorio/seguimiento_ingresos_screen.h"
#include "screens/laboratorio/tablas_intervencion_masiva.h"
#include "utils/diagnostico.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/mensajes.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

using namespace korvan;
using namespace korvan::pruebas;
using TipoFila = ModeloSeguimientoIngresos::TipoFila;
namespace rr = korvan::reglas_recepcion;

namespace {

class RecepcionEquipos : public ::testing::Test {
protected:
    void SetUp() override {
        diagnostico::establecerSalida([this](const QString& linea) { registro << linea; });
        marco = std::make_unique<MarcoPrueba>(std::function<QWidget*()>{}, QSize(1100, 800));
    }
    void TearDown() override {
        marco->cerrarDialogo();
        marco.reset();
        diagnostico::restablecer();
    }

    KorvanApp& raiz() { return marco->raiz(); }
    AppDatabase& db() { return marco->db(); }
    SolicitudIngresoProvider& solicitudes() { return raiz().buscar<SolicitudIngresoProvider>(); }
    EquipoEnServicioProvider& equipos() { return raiz().buscar<EquipoEnServicioProvider>(); }
    void sesion(UserRole rol) { marco->iniciarSesion(usuarioDePrueba(rol, QStringLiteral("u-1"))); }

    // A request stored with its queued creation, and its items added through the holder (each with
    // its first traceability entry and queued "CREAR"), in the given states.
    void crearSolicitud(const QString& id, const QString& tipo, const QStringList& estados) {
        SolicitudIngresoModel s;
        s.id = id;
        s.consecutivo = QStringLiteral("LAB-") + id;
        s.fechaSolicitud = FechaHora::local(2025, 3, 3, 9, 0);
        s.fechaCreacion = s.fechaSolicitud;
        s.solicitadoPorId = QStringLiteral("u-1");
        s.aNombreDe = QStringLiteral("Básculas del Norte");
        s.nit = QStringLiteral("900123456-7");
        s.tipoSolicitud = tipo;
        s.cantidadEquipos = estados.size();
        s.estado = QStringLiteral("SOLICITADA");
        ASSERT_TRUE(solicitudes().agregarSolicitudEnApi(s));
        for (int i = 0; i < estados.size(); ++i) {
            EquipoEnServicioModel e;
            e.id = id + u'-' + QString::number(i + 1);
            e.solicitudId = id;
            e.consecutivo = s.consecutivo + u'.' + QString::number(i + 1);
            e.fechaIngreso = s.fechaSolicitud;
            e.estado = estados[i];
            e.estadoRecepcion = QStringLiteral("Pendiente de recepción");
            e.tipoEquipo = QStringLiteral("Balanza");
            e.serial = QStringLiteral("SN-") + QString::number(i + 1);
            e.intervaloMedicion = QStringLiteral("0-30 kg");
            equipos().agregarEquipo(e);
        }
    }

    SeguimientoIngresosScreen* abrirSeguimiento() {
        auto* pantalla = new SeguimientoIngresosScreen(solicitudes(), equipos(), raiz().buscar<UserProvider>());
        marco->navegador().apilar(pantalla);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pantalla->contenido() != SeguimientoIngresosScreen::Contenido::cargando &&
                                                 !solicitudes().cargando(); },
                                    5000));
        procesarEventos();
        return pantalla;
    }
    // The index of request `id` (and of its child `hijo`).
    static QModelIndex indice(SeguimientoIngresosScreen* p, const QString& id, int hijo = -1) {
        ModeloSeguimientoIngresos* m = p->modelo();
        for (int f = 0; f < m->rowCount(); ++f) {
            if (m->solicitudDe(m->index(f, 0))->id == id) return m->indiceSolicitud(f, hijo);
        }
        return {};
    }
    static QList<TipoFila> tipos(SeguimientoIngresosScreen* p, const QString& id) {
        const QModelIndex s = indice(p, id);
        QList<TipoFila> lista;
        for (int h = 0; h < p->modelo()->rowCount(s); ++h) lista << p->modelo()->tipoDe(p->modelo()->index(h, 0, s));
        return lista;
    }

    QString mensaje() {
        (void)QTest::qWaitFor([this] { return DialogoMensaje::abierto(&marco->ventana()) != nullptr; }, 3000);
        DialogoMensaje* m = DialogoMensaje::abierto(&marco->ventana());
        return m ? m->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto() : QString();
    }
    // Presses `boton` with the `n`-th write to `tabla` failing ("disco lleno"); gives the message shown.
    QString guardarFallandoEn(QAbstractButton* boton, const char* tabla, int n) {
        int escrituras = 0;
        db().establecerSondaEscritura([&escrituras, tabla, n](const QString& escrita) {
            if (escrita == QLatin1String(tabla) && ++escrituras == n) throw Fallo(QStringLiteral("disco lleno"));
        });
        boton->click();
        const QString texto = mensaje();
        db().establecerSondaEscritura({});
        return texto;
    }
    // Presses `boton` with the first write for which `falla` (given the table) holds failing
    // ("disco lleno"); gives the message shown.
    QString guardarFallandoCuando(QAbstractButton* boton, std::function<bool(const QString& tabla)> falla) {
        bool fallada = false;
        db().establecerSondaEscritura([&fallada, &falla](const QString& escrita) {
            if (!fallada && falla(escrita)) {
                fallada = true;
                throw Fallo(QStringLiteral("disco lleno"));
            }
        });
        boton->click();
        const QString texto = mensaje();
        db().establecerSondaEscritura({});
        return texto;
    }
    void aceptar() {
        DialogoMensaje* m = DialogoMensaje::abierto(&marco->ventana());
        ASSERT_NE(m, nullptr);
        m->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
        procesarEventos(6);
    }
    std::vector<SyncPendiente> pendientesDe(const QString& registroId) {
        std::vector<SyncPendiente> r;
        for (const SyncPendiente& p : SyncPendientesRepository(db()).obtenerPendientes()) {
            if (p.registroId == registroId) r.push_back(p);
        }
        return r;
    }
    int trazabilidadesDe(const QString& equipoId) {
        int n = 0;
        for (const auto& t : TrazabilidadEquipoRepository(db()).obtenerTodos()) n += t.equipoEnServicioId == equipoId ? 1 : 0;
        return n;
    }
    // The requester's name as the directory gives it (the id itself when unknown).
    QString solicitante() {
        const std::optional<UserModel> u = raiz().buscar<UserProvider>().obtenerPorId(QStringLiteral("u-1"));
        return u && !u->nombre.isEmpty() ? u->nombre : QStringLiteral("u-1");
    }
    QString estadoGuardado(const QString& id) { return equipos().repositorio().obtenerPorId(id)->estado; }

    // A new frame with a receiver signed in and two mass requests, "m1" and "m2", of five items
    // waiting for their reception: one to receive on its screen, the other to receive whole with
    // the final rows and compare.
    void marcoConDosSolicitudesMasivas() {
        marco = std::make_unique<MarcoPrueba>(std::function<QWidget*()>{}, QSize(1100, 800));
        sesion(UserRole::ingenieraJunior);
        for (const char* id : {"m1", "m2"}) {
            crearSolicitud(QString::fromLatin1(id), QStringLiteral("MASIVA"), QStringList(5, QStringLiteral("Ingresado al laboratorio")));
        }
    }
    // Three users who may be chosen as technicians: Ana Téllez (t-1), Bruno Díaz (t-2), Carla
    // Ruiz (t-3).
    void tecnicosEnDirectorio() {
        UsuarioRepository usuarios(db());
        usuarios.guardarOActualizarUsuario(usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1"), QStringLiteral("Ana Téllez")));
        usuarios.guardarOActualizarUsuario(
            usuarioDePrueba(UserRole::supervisorServicios, QStringLiteral("t-2"), QStringLiteral("Bruno Díaz")));
        usuarios.guardarOActualizarUsuario(usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-3"), QStringLiteral("Carla Ruiz")));
        raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
    }
    // The mass reception of request `id` over the items the holder has of it, shown.
    RecepcionMasivaEquipoScreen* abrirMasiva(const QString& id) {
        runSync(equipos().cargarEquipos());
        std::vector<EquipoEnServicioModel> suyos;
        for (const EquipoEnServicioModel& e : equipos().equipos()) {
            if (e.solicitudId == id) suyos.push_back(e);
        }
        auto* masiva = new RecepcionMasivaEquipoScreen(*solicitudes().obtenerPorId(id), suyos, ContextoRecepcion::de(raiz()));
        marco->navegador().apilar(masiva);
        procesarEventos();
        return masiva;
    }
    // Selects the chips of the users named; gives their ids in the order of the chips.
    static QStringList elegirTecnicos(RecepcionMasivaEquipoScreen* masiva, const QStringList& nombres) {
        QStringList ids;
        for (QAbstractButton* chip : masiva->chipsTecnicos()) {
            if (!nombres.contains(chip->text())) continue;
            chip->click();
            ids << (chip->text() == u"Ana Téllez" ? QStringLiteral("t-1") : chip->text() == u"Bruno Díaz" ? QStringLiteral("t-2")
                                                                                                            : QStringLiteral("t-3"));
        }
        return ids;
    }
    // The ids of the technicians the item's laboratory document lists, in order.
    QStringList tecnicosDelDocumento(const QString& equipoId) {
        QStringList ids;
        for (const Json& t : LaboratorioService::tecnicos(raiz().buscar<LaboratorioProvider>().servicio().documento(equipoId))) {
            ids << QString::fromStdString(t.value("tecnico_id", std::string()));
        }
        return ids;
    }
    // The queued operations of the item for `endpoint` whose payload holds `texto`.
    int encoladas(const QString& equipoId, const char* endpoint, const QString& texto = {}) {
        int n = 0;
        for (const SyncPendiente& p : pendientesDe(equipoId)) n += p.endpoint == QLatin1String(endpoint) && p.payload.contains(texto) ? 1 : 0;
        return n;
    }
    // Request "m1" of five items waiting for their reception, with its company and site, received
    // on its mass reception with Ana Téllez and Bruno Díaz chosen; gives their ids in chip order.
    QStringList recibirConDosTecnicos() {
        tecnicosEnDirectorio();
        crearSolicitud(QStringLiteral("m1"), QStringLiteral("MASIVA"), QStringList(5, QStringLiteral("Ingresado al laboratorio")));
        db().ejecutar(QStringLiteral("UPDATE solicitudes_ingresos SET empresa_id = 'emp-1', ubicacion_id = 'ubi-1' WHERE id = 'm1'"));
        RecepcionMasivaEquipoScreen* masiva = abrirMasiva(QStringLiteral("m1"));
        const QStringList elegidos = elegirTecnicos(masiva, {QStringLiteral("Ana Téllez"), QStringLiteral("Bruno Díaz")});
        masiva->botonGuardar()->click();
        EXPECT_EQ(mensaje(), QStringLiteral("Recepción masiva guardada correctamente."));
        aceptar();
        return elegidos;
    }

    QStringList registro;
    std::unique_ptr<MarcoPrueba> marco;
};

TEST_F(RecepcionEquipos, LosBotonesDependenDelRolYDelEstado) {
    const struct {
        UserRole rol;
        bool botones;
    } roles[] = {{UserRole::tecnico, false}, {UserRole::supervisorServicios, false}, {UserRole::directorServicios, true},
                 {UserRole::ingenieraJunior, true}};
    for (const auto& r : roles) {
        SCOPED_TRACE(nombreRol(r.rol).toStdString());
        marco = std::make_unique<MarcoPrueba>(std::function<QWidget*()>{}, QSize(1100, 800));
        sesion(r.rol);
        crearSolicitud(QStringLiteral("ind"), QStringLiteral("INDIVIDUAL"),
                       {QStringLiteral("Recibido"), QStringLiteral("recibido"), QStringLiteral("En diagnóstico"), QStringLiteral("Recibido ")});
        crearSolicitud(QStringLiteral("mas"), QStringLiteral("masiva"), QStringList(5, QStringLiteral("Ingresado al laboratorio")));
        crearSolicitud(QStringLiteral("vac"), QStringLiteral("MASIVA"), {});
        SeguimientoIngresosScreen* p = abrirSeguimiento();
        ASSERT_EQ(p->contenido(), SeguimientoIngresosScreen::Contenido::lista);
        ModeloSeguimientoIngresos* m = p->modelo();
        // The individual request: its items, each with a button for those who may receive,
        // disabled for "Recibido" (in any case, not trimmed) only.
        EXPECT_EQ(tipos(p, QStringLiteral("ind")),
                  (QList<TipoFila>{TipoFila::informacion, TipoFila::equipo, TipoFila::equipo, TipoFila::equipo, TipoFila::equipo}));
        const bool habilitados[] = {false, false, true, true};
        for (int k = 0; k < 4; ++k) {
            const QModelIndex e = indice(p, QStringLiteral("ind"), k + 1);
            EXPECT_EQ(e.data(ModeloSeguimientoIngresos::kRolBoton).toBool(), r.botones) << k;
            EXPECT_EQ(e.data(ModeloSeguimientoIngresos::kRolBotonHabilitado).toBool(), r.botones && habilitados[k]) << k;
        }
        // "masiva" in lower case is a mass request: one button for all, no item rows.
        const QList<TipoFila> masiva = r.botones ? QList<TipoFila>{TipoFila::informacion, TipoFila::recibirMasiva}
                                                 : QList<TipoFila>{TipoFila::informacion};
        EXPECT_EQ(tipos(p, QStringLiteral("mas")), masiva);
        EXPECT_EQ(tipos(p, QStringLiteral("vac")), (QList<TipoFila>{TipoFila::informacion, TipoFila::sinEquipos}));
        EXPECT_EQ(m->textos(indice(p, QStringLiteral("vac"), 1)), QStringList{QStringLiteral("No hay equipos registrados para esta solicitud.")});
        // The headers and the information block.
        EXPECT_EQ(m->textos(indice(p, QStringLiteral("mas"))),
                  (QStringList{QStringLiteral("LAB-mas"), QStringLiteral("masiva • 5 equipos"), QStringLiteral("Ingresado al laboratorio")}));
        EXPECT_EQ(m->textos(indice(p, QStringLiteral("ind"), 0)),
                  (QStringList{QStringLiteral("Información del ingreso"), QStringLiteral("Solicitado por: ") + solicitante(),
                               QStringLiteral("Fecha de solicitud: 03/03/2025"), QStringLiteral("Equipos registrados: 4 de 4")}));
        EXPECT_EQ(m->textos(indice(p, QStringLiteral("ind"))).last(), QStringLiteral("Recibido"));
        // A stored item shows its request's client and NIT.
        EXPECT_TRUE(m->textos(indice(p, QStringLiteral("ind"), 1)).contains(QStringLiteral("NIT: 900123456-7")));
    }
}

TEST_F(RecepcionEquipos, UnaRecepcionGuardadaSeVeEnLaListaSinActualizar) {
    sesion(UserRole::directorServicios);
    crearSolicitud(QStringLiteral("s1"), QStringLiteral("INDIVIDUAL"), {QStringLiteral("Ingresado al laboratorio")});
    SeguimientoIngresosScreen* lista = abrirSeguimiento();
    VistaSeguimientoIngresos* vista = lista->vista();
    vista->setExpanded(indice(lista, QStringLiteral("s1")), true);
    procesarEventos();
    // The item's button opens its reception, once for a double tap.
    const QRect boton = vista->rectBoton(indice(lista, QStringLiteral("s1"), 1));
    ASSERT_TRUE(boton.isValid());
    const int paginas = marco->navegador().count();
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, boton.center());
    QTest::mouseDClick(vista->viewport(), Qt::LeftButton, {}, boton.center());
    procesarEventos(6);
    EXPECT_EQ(marco->navegador().count(), paginas + 1);
    auto* recepcion = marco->actual<RecibirEquipoScreen>();
    ASSERT_NE(recepcion, nullptr);
    // The stored item has no client of its own: the header names its request's, as the card does.
    QStringList cabecera;
    for (const QLabel* l : recepcion->findChild<QWidget*>(QStringLiteral("informacionEquipo"))->findChildren<QLabel*>()) {
        cabecera << l->text();
    }
    EXPECT_TRUE(cabecera.contains(QStringLiteral("Básculas del Norte"))) << cabecera.join(u'|').toStdString();
    EXPECT_TRUE(cabecera.contains(QStringLiteral("900123456-7")));

    // Without a photo the save is refused and nothing is written.
    recepcion->botonGuardar()->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Debe tomar al menos una fotografía del equipo."));
    aceptar();
    EXPECT_EQ(estadoGuardado(QStringLiteral("s1-1")), QStringLiteral("Ingresado al laboratorio"));

    // A photo through the picture dialog; the answers and an accessory.
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(QStringLiteral("equipo.png"));
    QImage imagen(40, 30, QImage::Format_RGB32);
    imagen.fill(Qt::darkCyan);
    ASSERT_TRUE(imagen.save(ruta));
    marco->plataforma.archivos->respuestas.push_back({ruta});
    recepcion->botonFoto()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recepcion->conFotoNueva(); }, 5000));
    EXPECT_EQ(recepcion->botonFoto()->text(), QStringLiteral("Tomar otra fotografía"));
    recepcion->pregunta(0)->setCurrentIndex(0);
    // Three rows, the first removed: the others keep their order and conditions; a blank one is
    // not saved.
    recepcion->nombreAccesorio(0)->setText(QStringLiteral("Caja"));
    recepcion->_agregarAccesorio();
    recepcion->nombreAccesorio(1)->setText(QStringLiteral("Cable"));
    recepcion->estadoAccesorio(1)->setCurrentText(QStringLiteral("Con daño"));
    recepcion->_agregarAccesorio();
    recepcion->_eliminarAccesorio(0);
    ASSERT_EQ(recepcion->accesorios(), 2);

    // One press saves once: the button is off while the save runs.
    recepcion->botonGuardar()->click();
    EXPECT_TRUE(recepcion->guardando());
    EXPECT_FALSE(recepcion->botonGuardar()->isEnabled());
    recepcion->_guardarRecepcion();
    EXPECT_EQ(mensaje(), QStringLiteral("Recepción del equipo guardada correctamente."));
    const std::optional<EquipoEnServicioModel> guardado = equipos().repositorio().obtenerPorId(QStringLiteral("s1-1"));
    EXPECT_EQ(guardado->estado, QStringLiteral("Recibido"));
    EXPECT_EQ(guardado->presentaGolpes, true);
    EXPECT_EQ(guardado->accesorios, QStringList{QStringLiteral("Cable \u2014 Con daño")});
    EXPECT_FALSE(guardado->fotoEquipo.value_or(QString()).isEmpty());
    EXPECT_EQ(trazabilidadesDe(QStringLiteral("s1-1")), 2) << "the admission and one change";
    ASSERT_EQ(pendientesDe(QStringLiteral("s1-1")).size(), 1u);
    EXPECT_EQ(pendientesDe(QStringLiteral("s1-1"))[0].operacion, QStringLiteral("CREAR")) << "a waiting create stays a create";
    int asignaciones = 0;
    for (const NotificacionModel& n : raiz().buscar<NotificacionProvider>().notificaciones()) {
        asignaciones += n.titulo == u"Equipo asignado" ? 1 : 0;
    }
    EXPECT_EQ(asignaciones, 0) << "no technician chosen, no assignment";
    aceptar();
    // Back on the list, which followed the holder: the item is received and its button is off.
    EXPECT_EQ(marco->actual<SeguimientoIngresosScreen>(), lista);
    const QModelIndex item = indice(lista, QStringLiteral("s1"), 1);
    EXPECT_EQ(lista->modelo()->equipoDe(item)->estado, QStringLiteral("Recibido"));
    EXPECT_FALSE(item.data(ModeloSeguimientoIngresos::kRolBotonHabilitado).toBool());
    EXPECT_EQ(lista->modelo()->textos(indice(lista, QStringLiteral("s1"))).last(), QStringLiteral("Recibido"));
    EXPECT_TRUE(vista->isExpanded(indice(lista, QStringLiteral("s1")))) << "the open request stays open";
}

TEST_F(RecepcionEquipos, UnaRecepcionConTecnicoLoAsignaYLoAvisa) {
    sesion(UserRole::controlInternoCalidad);
    crearSolicitud(QStringLiteral("s1"), QStringLiteral("INDIVIDUAL"), {QStringLiteral("En diagnóstico")});
    UsuarioRepository(db()).guardarOActualizarUsuario(usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-9"), QStringLiteral("Tomás Ruiz")));
    raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
    auto* recepcion = new RecibirEquipoScreen(*equipos().obtenerPorId(QStringLiteral("s1-1")), ContextoRecepcion::de(raiz()));
    marco->navegador().apilar(recepcion);
    procesarEventos();
    // The item already had a photo: no new one is needed.
    {
        EquipoEnServicioModel conFoto = *equipos().repositorio().obtenerPorId(QStringLiteral("s1-1"));
        conFoto.fotoEquipo = QStringLiteral("archivo:fotos/s1-1.jpg");
        equipos().repositorio().actualizar(conFoto);
    }
    EquipoEnServicioModel otraCopia = *equipos().obtenerPorId(QStringLiteral("s1-1"));
    otraCopia.serial = QStringLiteral("SN-corregido");
    equipos().actualizarEquipo(otraCopia);
    ASSERT_GT(recepcion->tecnico()->count(), 0);
    recepcion->tecnico()->setCurrentIndex(0);
    const QString tecnicoId = recepcion->tecnico()->currentData().toString();
    EXPECT_EQ(tecnicoId, QStringLiteral("t-9"));
    recepcion->botonGuardar()->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Recepción del equipo guardada correctamente."));
    const std::optional<EquipoEnServicioModel> guardado = equipos().repositorio().obtenerPorId(QStringLiteral("s1-1"));
    EXPECT_EQ(guardado->estado, QStringLiteral("En diagnóstico")) << "a later state is kept";
    EXPECT_EQ(guardado->tecnicoId, tecnicoId);
    EXPECT_EQ(guardado->serial, QStringLiteral("SN-corregido")) << "built on the holder's copy of the moment";
    EXPECT_EQ(trazabilidadesDe(QStringLiteral("s1-1")), 1) << "no change of state, no entry";
    int asignaciones = 0;
    for (const NotificacionModel& n : raiz().buscar<NotificacionProvider>().notificaciones()) {
        if (n.titulo != u"Equipo asignado") continue;
        ++asignaciones;
        EXPECT_EQ(n.destinatarioUsuarioId, tecnicoId);
        EXPECT_EQ(n.mensaje, QStringLiteral("Se le ha asignado el equipo LAB-s1.1 para atención."));
        EXPECT_EQ(n.servicioId, QStringLiteral("s1"));
    }
    EXPECT_EQ(asignaciones, 1);
}

TEST_F(RecepcionEquipos, SinDerechoLaRecepcionNoGuarda) {
    sesion(UserRole::tecnico);
    crearSolicitud(QStringLiteral("s1"), QStringLiteral("MASIVA"), QStringList(5, QStringLiteral("Ingresado al laboratorio")));
    // The single reception refuses at its save.
    auto* recepcion = new RecibirEquipoScreen(*equipos().obtenerPorId(QStringLiteral("s1-1")), ContextoRecepcion::de(raiz()));
    marco->navegador().apilar(recepcion);
    procesarEventos();
    recepcion->botonGuardar()->click();
    EXPECT_EQ(mensaje(), QStringLiteral("No tiene permisos para recibir equipos."));
    aceptar();
    marco->navegador().retroceder();
    procesarEventos();
    // The mass reception shows only the refusal, and its save refuses too.
    auto* masiva = new RecepcionMasivaEquipoScreen(*solicitudes().obtenerPorId(QStringLiteral("s1")), equipos().equipos(),
                                                   ContextoRecepcion::de(raiz()));
    marco->navegador().apilar(masiva);
    procesarEventos();
    EXPECT_TRUE(masiva->sinPermiso());
    EXPECT_TRUE(marco->ventana().findChild<TextoAjustado*>(QStringLiteral("avisoPagina"))->isVisible());
    EXPECT_EQ(marco->ventana().findChild<TextoAjustado*>(QStringLiteral("avisoPagina"))->texto(),
              QStringLiteral("No tiene permisos para recibir equipos."));
    masiva->_guardarRecepcionMasiva();
    EXPECT_EQ(mensaje(), QStringLiteral("No tiene permisos para recibir equipos."));
    aceptar();
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(estadoGuardado(QStringLiteral("s1-%1").arg(i)), QStringLiteral("Ingresado al laboratorio"));
}

TEST_F(RecepcionEquipos, UnaRecepcionMasivaRecibeCadaEquipoUnaVez) {
    sesion(UserRole::superAdministrador);
    // Five items to receive, and one already further on.
    QStringList estados(6, QStringLiteral("Ingresado al laboratorio"));
    estados[5] = QStringLiteral("En diagnóstico");
    crearSolicitud(QStringLiteral("m1"), QStringLiteral("MASIVA"), estados);
    SeguimientoIngresosScreen* lista = abrirSeguimiento();
    lista->vista()->setExpanded(indice(lista, QStringLiteral("m1")), true);
    procesarEventos();
    const QRect boton = lista->vista()->rectBoton(indice(lista, QStringLiteral("m1"), 1));
    QTest::mouseClick(lista->vista()->viewport(), Qt::LeftButton, {}, boton.center());
    procesarEventos(6);
    auto* masiva = marco->actual<RecepcionMasivaEquipoScreen>();
    ASSERT_NE(masiva, nullptr);
    ModeloRecepcionMasiva* m = masiva->modelo();
    ASSERT_EQ(m->rowCount(), 6);
    EXPECT_EQ(masiva->findChild<QLabel*>(QStringLiteral("resumenRecepcion"))->text(), QStringLiteral("LAB-m1 · 6 equipos"));
    // Row 1 with an observation and a new interval; row 2 switches back and forth.
    m->setData(m->index(0, ModeloRecepcionMasiva::condicion), QStringLiteral("Con observaciones"));
    m->setData(m->index(0, ModeloRecepcionMasiva::condicion), QStringLiteral("  Golpe en la base "), ModeloRecepcionMasiva::kRolObservacion);
    m->setData(m->index(0, ModeloRecepcionMasiva::intervalo), QStringLiteral(" 0-50 kg "));
    m->setData(m->index(1, ModeloRecepcionMasiva::condicion), QStringLiteral("Con observaciones"));
    m->setData(m->index(1, ModeloRecepcionMasiva::condicion), QStringLiteral("Nota"), ModeloRecepcionMasiva::kRolObservacion);
    m->setData(m->index(1, ModeloRecepcionMasiva::condicion), QStringLiteral("Conforme"));
    m->setData(m->index(1, ModeloRecepcionMasiva::condicion), QStringLiteral("Con observaciones"));
    EXPECT_TRUE(m->fila(1).observacion.isEmpty()) << "switching away empties the observation";
    m->setData(m->index(2, ModeloRecepcionMasiva::condicion), QStringLiteral("Daño"));
    // Meanwhile the item holder takes a newer copy of item 5 (a download, another screen): the
    // save builds on it and does not write the copy it was opened with back.
    EquipoEnServicioModel otraCopia = *equipos().obtenerPorId(QStringLiteral("m1-5"));
    otraCopia.marca = QStringLiteral("Marca corregida");
    equipos().actualizarEquipo(otraCopia);

    masiva->botonGuardar()->click();
    EXPECT_TRUE(masiva->guardando());
    EXPECT_FALSE(masiva->botonGuardar()->isEnabled());
    masiva->_guardarRecepcionMasiva();  // a second press changes nothing
    EXPECT_EQ(mensaje(), QStringLiteral("Recepción masiva guardada correctamente."));
    const QString condiciones[] = {QStringLiteral("Con observaciones"), QStringLiteral("Con observaciones"), QStringLiteral("Daño"),
                                   QStringLiteral("Conforme"), QStringLiteral("Conforme"), QStringLiteral("Conforme")};
    int recibidos = 0;
    for (int i = 1; i <= 6; ++i) {
        const QString id = QStringLiteral("m1-%1").arg(i);
        SCOPED_TRACE(id.toStdString());
        const EquipoEnServicioModel e = *equipos().repositorio().obtenerPorId(id);
        recibidos += e.estado == u"Recibido" ? 1 : 0;
        EXPECT_EQ(e.estado, i == 6 ? QStringLiteral("En diagnóstico") : QStringLiteral("Recibido")) << "a later state is kept";
        EXPECT_EQ(e.estadoRecepcion, condiciones[i - 1]);
        EXPECT_EQ(trazabilidadesDe(id), i == 6 ? 1 : 2) << "one entry of the change (besides the admission)";
        const std::vector<SyncPendiente> cola = pendientesDe(id);
        ASSERT_EQ(cola.size(), 1u);
        EXPECT_EQ(cola[0].operacion, QStringLiteral("CREAR"));
        EXPECT_TRUE(cola[0].payload.contains(QStringLiteral("\"estadoRecepcion\":\"") + condiciones[i - 1])) << cola[0].payload.toStdString();
    }
    EXPECT_EQ(recibidos, 5);
    EXPECT_EQ(equipos().repositorio().obtenerPorId(QStringLiteral("m1-1"))->observacionesGenerales, QStringLiteral("Golpe en la base"));
    EXPECT_EQ(equipos().repositorio().obtenerPorId(QStringLiteral("m1-1"))->intervaloMedicion, QStringLiteral("0-50 kg"));
    EXPECT_EQ(equipos().repositorio().obtenerPorId(QStringLiteral("m1-2"))->intervaloMedicion, QStringLiteral("0-30 kg"));
    EXPECT_EQ(equipos().repositorio().obtenerPorId(QStringLiteral("m1-5"))->marca, QStringLiteral("Marca corregida"));
    aceptar();
    EXPECT_EQ(marco->actual<SeguimientoIngresosScreen>(), lista) << "the message closes the mass reception";
    // The diagnostic lines name the request's own items, once per change.
    EXPECT_EQ(registro.filter(QStringLiteral("coincide=false")).size(), 0);
    EXPECT_EQ(registro.filter(QStringLiteral("KORVAN RECEPCION FILA")).size(), 6);
}

TEST_F(RecepcionEquipos, UnFalloEnElTerceroConservaLosDosPrimeros) {
    sesion(UserRole::ingenieraJunior);
    crearSolicitud(QStringLiteral("m1"), QStringLiteral("MASIVA"), QStringList(5, QStringLiteral("Ingresado al laboratorio")));
    runSync(equipos().cargarEquipos());
    std::vector<EquipoEnServicioModel> suyos = equipos().equipos();
    auto* masiva = new RecepcionMasivaEquipoScreen(*solicitudes().obtenerPorId(QStringLiteral("m1")), suyos, ContextoRecepcion::de(raiz()));
    marco->navegador().apilar(masiva);
    procesarEventos();
    const QString texto = guardarFallandoEn(masiva->botonGuardar(), "equipos_en_servicio", 3);
    EXPECT_TRUE(texto.startsWith(QStringLiteral("No fue posible guardar la recepción masiva: "))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("disco lleno"))) << texto.toStdString();
    aceptar();
    EXPECT_EQ(marco->actual<RecepcionMasivaEquipoScreen>(), masiva) << "the screen stays open";
    EXPECT_FALSE(masiva->guardando());
    const char* esperados[] = {"Recibido", "Recibido", "Ingresado al laboratorio", "Ingresado al laboratorio", "Ingresado al laboratorio"};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(estadoGuardado(QStringLiteral("m1-%1").arg(i)), QString::fromUtf8(esperados[i - 1])) << i;
        EXPECT_EQ(trazabilidadesDe(QStringLiteral("m1-%1").arg(i)), i <= 2 ? 2 : 1) << i;
    }
}

// A mass reception cut off at its third item, then corrected on the same screen and saved again,
// stores what one whole save of the corrected rows stores (item rows, queued operations, entries
// and alerts): what the first attempt wrote and the corrected rows no longer set does not stay.
TEST_F(RecepcionEquipos, UnaRecepcionMasivaCortadaYCorregidaGuardaLoQueMuestraLaPantalla) {
    using Correccion = std::function<void(ModeloRecepcionMasiva*)>;
    const auto condicion = [](int fila, const char* texto) {
        return [=](ModeloRecepcionMasiva* m) { m->setData(m->index(fila, ModeloRecepcionMasiva::condicion), QString::fromUtf8(texto)); };
    };
    const auto observacion = [](int fila, const char* texto) {
        return [=](ModeloRecepcionMasiva* m) {
            m->setData(m->index(fila, ModeloRecepcionMasiva::condicion), QString::fromUtf8(texto), ModeloRecepcionMasiva::kRolObservacion);
        };
    };
    const auto intervalo = [](int fila, const char* texto) {
        return [=](ModeloRecepcionMasiva* m) { m->setData(m->index(fila, ModeloRecepcionMasiva::intervalo), QString::fromUtf8(texto)); };
    };
    const struct {
        const char* caso;
        Correccion correccion;
    } casos[] = {
        {"otra condición quita la observación", condicion(0, "Conforme")},
        {"observación borrada", observacion(0, "")},
        {"intervalo borrado", intervalo(0, "")},
        {"intervalo y condición cambiados", [=](ModeloRecepcionMasiva* m) {
             intervalo(0, "0-60 kg")(m);
             condicion(1, "No es posible verificar")(m);
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        marcoConDosSolicitudesMasivas();
        runSync(equipos().cargarEquipos());
        const auto suyos = [this](const char* solicitudId) {
            std::vector<EquipoEnServicioModel> r;
            for (const EquipoEnServicioModel& e : equipos().equipos()) {
                if (e.solicitudId == QString::fromLatin1(solicitudId)) r.push_back(e);
            }
            return r;
        };
        auto* masiva = new RecepcionMasivaEquipoScreen(*solicitudes().obtenerPorId(QStringLiteral("m1")), suyos("m1"),
                                                       ContextoRecepcion::de(raiz()));
        marco->navegador().apilar(masiva);
        procesarEventos();
        ModeloRecepcionMasiva* m = masiva->modelo();
        condicion(0, "Con observaciones")(m);
        observacion(0, " Golpe en la base ")(m);
        intervalo(0, " 0-50 kg ")(m);
        condicion(1, "Daño")(m);
        EXPECT_TRUE(guardarFallandoEn(masiva->botonGuardar(), "equipos_en_servicio", 3)
                        .startsWith(QStringLiteral("No fue posible guardar la recepción masiva: ")));
        aceptar();
        ASSERT_EQ(estadoGuardado(QStringLiteral("m1-2")), QStringLiteral("Recibido")) << "the first two are stored";

        c.correccion(m);
        const std::vector<rr::FilaMasiva> corregidas = m->filas();
        masiva->botonGuardar()->click();
        EXPECT_EQ(mensaje(), QStringLiteral("Recepción masiva guardada correctamente."));
        aceptar();
        // The other request received once with the corrected rows.
        runSync(recepcion_masiva::guardar(&equipos(), &db(), suyos("m2"), corregidas));
        EXPECT_EQ(huellaGuardado(db(), QStringLiteral("m1")), huellaGuardado(db(), QStringLiteral("m2")));
    }
}

// A mass reception cut off, corrected with an observation and cut off again, then cleared of it
// and completed, stores what one whole save of the final rows stores: the observation the second
// attempt set does not stay behind, wherever that attempt was cut (at a later item's row, or at
// the refresh of the first item's queued operations after its row was written).
TEST_F(RecepcionEquipos, DosCortesSeguidosYLaObservacionQuitadaGuardanLoQueMuestraLaPantalla) {
    const auto condicion = [](ModeloRecepcionMasiva* m, const char* texto) {
        m->setData(m->index(0, ModeloRecepcionMasiva::condicion), QString::fromUtf8(texto));
    };
    const auto observacion = [](ModeloRecepcionMasiva* m, const char* texto) {
        m->setData(m->index(0, ModeloRecepcionMasiva::condicion), QString::fromUtf8(texto), ModeloRecepcionMasiva::kRolObservacion);
    };
    const struct {
        const char* caso;
        const char* tabla;  // the second cut: the n-th write of the attempt to this table
        int escritura;
        bool otraCondicion;  // the third attempt clears by another condition, else by an empty text
    } casos[] = {
        {"corte en la fila del tercero, otra condición", "equipos_en_servicio", 3, true},
        {"corte en la fila del tercero, texto vacío", "equipos_en_servicio", 3, false},
        {"corte en la cola del primero, otra condición", "sync_pendientes", 2, true},
        {"corte en la cola del primero, texto vacío", "sync_pendientes", 2, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        marcoConDosSolicitudesMasivas();
        RecepcionMasivaEquipoScreen* masiva = abrirMasiva(QStringLiteral("m1"));
        ModeloRecepcionMasiva* m = masiva->modelo();
        EXPECT_TRUE(guardarFallandoEn(masiva->botonGuardar(), "equipos_en_servicio", 3)
                        .startsWith(QStringLiteral("No fue posible guardar la recepción masiva: ")));
        aceptar();
        ASSERT_EQ(estadoGuardado(QStringLiteral("m1-2")), QStringLiteral("Recibido"));

        condicion(m, "Con observaciones");
        observacion(m, " Golpe en la base ");
        EXPECT_TRUE(guardarFallandoEn(masiva->botonGuardar(), c.tabla, c.escritura)
                        .startsWith(QStringLiteral("No fue posible guardar la recepción masiva: ")));
        aceptar();
        ASSERT_EQ(marco->actual<RecepcionMasivaEquipoScreen>(), masiva);

        if (c.otraCondicion) {
            condicion(m, "Daño");
        } else {
            observacion(m, "");
        }
        const std::vector<rr::FilaMasiva> finales = m->filas();
        masiva->botonGuardar()->click();
        EXPECT_EQ(mensaje(), QStringLiteral("Recepción masiva guardada correctamente."));
        aceptar();
        EXPECT_EQ(equipos().repositorio().obtenerPorId(QStringLiteral("m1-1"))->observacionesGenerales, std::nullopt);
        std::vector<EquipoEnServicioModel> otros;
        for (const EquipoEnServicioModel& e : equipos().equipos()) {
            if (e.solicitudId == u"m2") otros.push_back(e);
        }
        runSync(recepcion_masiva::guardar(&equipos(), &db(), otros, finales));
        EXPECT_EQ(huellaGuardado(db(), QStringLiteral("m1")), huellaGuardado(db(), QStringLiteral("m2")));
    }
}

// The technicians chosen on a mass reception: the first in chip order becomes every item's
// responsible technician (its row and its queued update), every chosen one is added to each
// item's laboratory document (one already listed is not repeated, one not chosen stays) with one
// queued assignment, and each is told once for the whole request. A save cut off (at an item's
// row, or at a notice of the last item) and pressed again ends the same: no technician,
// assignment or notice twice. Pressed again with the chips cleared, it ends as a save without
// technicians: the items and documents cut off with them go back to what they were.
TEST_F(RecepcionEquipos, UnaRecepcionMasivaConDosTecnicosLosAsignaYLosAvisaUnaVez) {
    const struct {
        const char* caso;
        std::function<bool(const QString&)> corte;  // none: saved at once
        bool sinTecnicosAlRepetir = false;
    } casos[] = {
        {"de una vez", {}},
        {"cortada en la fila del tercero",
         [n = 0](const QString& tabla) mutable { return tabla == u"equipos_en_servicio" && ++n == 3; }},
        {"cortada en un aviso del último",
         [filas = 0](const QString& tabla) mutable {
             filas += tabla == u"equipos_en_servicio" ? 1 : 0;
             return filas == 5 && tabla == u"notificaciones";
         }},
        {"cortada y repetida sin técnicos",
         [n = 0](const QString& tabla) mutable { return tabla == u"equipos_en_servicio" && ++n == 3; }, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        marco = std::make_unique<MarcoPrueba>(std::function<QWidget*()>{}, QSize(1100, 800));
        sesion(UserRole::directorServicios);
        tecnicosEnDirectorio();
        crearSolicitud(QStringLiteral("m1"), QStringLiteral("MASIVA"), QStringList(5, QStringLiteral("Ingresado al laboratorio")));
        // Before the reception, Carla is on the first item's document and Bruno on the second's.
        LaboratorioService& documentos = raiz().buscar<LaboratorioProvider>().servicio();
        documentos.asignarTecnicos(QStringLiteral("m1-1"), {{QStringLiteral("t-3"), QStringLiteral("Carla Ruiz")}});
        documentos.asignarTecnicos(QStringLiteral("m1-2"), {{QStringLiteral("t-2"), QStringLiteral("Bruno Díaz")}});
        RecepcionMasivaEquipoScreen* masiva = abrirMasiva(QStringLiteral("m1"));
        const QStringList elegidos = elegirTecnicos(masiva, {QStringLiteral("Bruno Díaz"), QStringLiteral("Ana Téllez")});
        ASSERT_EQ(elegidos.size(), 2);

        if (c.corte) {
            const QString texto = guardarFallandoCuando(masiva->botonGuardar(), c.corte);
            EXPECT_TRUE(texto.startsWith(QStringLiteral("No fue posible guardar la recepción masiva: "))) << texto.toStdString();
            aceptar();
            ASSERT_EQ(marco->actual<RecepcionMasivaEquipoScreen>(), masiva);
            ASSERT_EQ(equipos().repositorio().obtenerPorId(QStringLiteral("m1-1"))->tecnicoId, elegidos.front());
        }
        if (c.sinTecnicosAlRepetir) elegirTecnicos(masiva, {QStringLiteral("Bruno Díaz"), QStringLiteral("Ana Téllez")});
        const QStringList asignados = c.sinTecnicosAlRepetir ? QStringList() : elegidos;
        const std::optional<QString> responsable =
            asignados.isEmpty() ? std::nullopt : std::optional<QString>(asignados.front());
        masiva->botonGuardar()->click();
        EXPECT_EQ(mensaje(), QStringLiteral("Recepción masiva guardada correctamente."));
        aceptar();

        for (int i = 1; i <= 5; ++i) {
            const QString id = QStringLiteral("m1-%1").arg(i);
            SCOPED_TRACE(id.toStdString());
            EXPECT_EQ(equipos().repositorio().obtenerPorId(id)->tecnicoId, responsable);
            EXPECT_EQ(encoladas(id, "equipos_en_servicio.php"), 1);
            const QString enCola = responsable ? QStringLiteral("\"tecnicoId\":\"") + *responsable + u'"' : QStringLiteral("\"tecnicoId\":null");
            EXPECT_EQ(encoladas(id, "equipos_en_servicio.php", enCola), 1) << "the queued update carries the technician";
            QStringList esperados = i == 1 ? QStringList{QStringLiteral("t-3")} : i == 2 ? QStringList{QStringLiteral("t-2")} : QStringList();
            for (const QString& t : asignados) {
                if (!esperados.contains(t)) esperados << t;
            }
            EXPECT_EQ(tecnicosDelDocumento(id), esperados);
            if (!c.sinTecnicosAlRepetir) {
                EXPECT_EQ(encoladas(id, "laboratorio_intervenciones.php", QStringLiteral("asignar_tecnicos")), i <= 2 ? 2 : 1)
                    << "one assignment queued by the reception (besides the one before it)";
            }
        }
        QStringList avisados;
        for (const FilaSql& f : db().consultar(QStringLiteral("SELECT id, mensaje, servicio_id, destinatario_rol, destinatario_usuario_id "
                                                              "FROM notificaciones WHERE titulo = 'Equipos asignados' ORDER BY rowid"))) {
            avisados << *f.texto(u"destinatario_usuario_id");
            EXPECT_EQ(*f.texto(u"mensaje"), QStringLiteral("Se le han asignado los 5 equipos de la solicitud LAB-m1 para atención."));
            EXPECT_EQ(*f.texto(u"servicio_id"), QStringLiteral("m1"));
            EXPECT_EQ(*f.texto(u"destinatario_rol"), QStringLiteral("tecnico"));
            EXPECT_EQ(pendientesDe(*f.texto(u"id")).size(), 1u);
        }
        EXPECT_EQ(avisados, asignados) << "one notice per technician";
    }
}

// An item received on a mass reception with two technicians chosen reaches the work list of the
// first one ("Intervención de laboratorio" shows a technician only his own items).
TEST_F(RecepcionEquipos, ElPrimerTecnicoDeUnaRecepcionMasivaVeSusEquipos) {
    sesion(UserRole::directorServicios);
    const QStringList elegidos = recibirConDosTecnicos();
    ASSERT_EQ(elegidos.size(), 2);
    marco->iniciarSesion(usuarioDePrueba(UserRole::tecnico, elegidos.front(), QStringLiteral("Técnico")));
    auto* lista = new IntervencionLaboratorioScreen;
    marco->navegador().apilar(lista);
    ASSERT_TRUE(QTest::qWaitFor([lista] { return lista->contenido() != IntervencionLaboratorioScreen::Contenido::cargando; }, 20000));
    ASSERT_EQ(lista->contenido(), IntervencionLaboratorioScreen::Contenido::lista);
    (void)QTest::qWaitFor([lista] { return lista->modeloMasivo()->equiposDe(QStringLiteral("m1")).size() == 5; }, 5000);
    QStringList enLaTabla;
    for (const EquipoEnServicioModel& e : lista->modeloMasivo()->equiposDe(QStringLiteral("m1"))) enLaTabla << e.id.value_or(QString());
    enLaTabla.sort();
    EXPECT_EQ(enLaTabla, (QStringList{QStringLiteral("m1-1"), QStringLiteral("m1-2"), QStringLiteral("m1-3"), QStringLiteral("m1-4"),
                                      QStringLiteral("m1-5")}));
}

// The general laboratory report of an item received on a mass reception with technicians saves:
// the item has its responsible technician.
TEST_F(RecepcionEquipos, ElInformeGeneralDeUnEquipoRecibidoEnMasaSeGuarda) {
    sesion(UserRole::directorServicios);
    const QStringList elegidos = recibirConDosTecnicos();
    ASSERT_FALSE(elegidos.isEmpty());
    auto* informe = new InformeGeneralLaboratorioScreen(*equipos().obtenerPorId(QStringLiteral("m1-3")));
    marco->navegador().apilar(informe);
    ASSERT_TRUE(QTest::qWaitFor([informe] { return !informe->cargando(); }, 20000));
    informe->campoTrabajo()->setPlainText(QStringLiteral("Limpieza y ajuste"));
    QTemporaryDir carpeta;
    for (int tono : {10, 200}) {
        const QString ruta = carpeta.filePath(QStringLiteral("foto%1.jpg").arg(tono));
        QFile archivo(ruta);
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
        archivo.write(fotoLaboratorioDePrueba(640, 480, tono));
        archivo.close();
        const std::size_t antes = informe->fotos().size();
        marco->plataforma.archivos->respuestas.push_back({ruta});
        informe->botonGaleria()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return informe->fotos().size() > antes; }, 20000));
    }
    informe->botonGuardar()->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Informe de laboratorio guardado correctamente."));
    const std::optional<InformeLaboratorioModel> guardado =
        raiz().buscar<InformeLaboratorioProvider>().obtenerPorEquipo(QStringLiteral("m1-3"));
    ASSERT_TRUE(guardado.has_value());
    EXPECT_EQ(guardado->tecnicoId, elegidos.front());
}

TEST(RecepcionMasivaTabla, SuEncabezadoSeVeComoElDeLasDemasTablas) {
    const TemaDeLaCasa tema;
    EquipoEnServicioModel equipo;
    equipo.serial = QStringLiteral("P-1");
    equipo.tipoEquipo = QStringLiteral("Pesa clase M1");
    ModeloRecepcionMasiva modelo({equipo});
    TablaRecepcionMasiva tabla(&modelo);
    tabla.resize(1000, 300);
    tabla.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabla));
    procesarEventos();
    esperarEncabezadoDeLaCasa(tabla.horizontalHeader(), "recepción masiva");
}

TEST_F(RecepcionEquipos, SinSolicitudesLaListaLoDice) {
    sesion(UserRole::directorServicios);
    SeguimientoIngresosScreen* p = abrirSeguimiento();
    EXPECT_EQ(p->contenido(), SeguimientoIngresosScreen::Contenido::vacio);
    // Pulling down is the title bar's "Actualizar": the list follows what the reload finds.
    crearSolicitud(QStringLiteral("s1"), QStringLiteral("INDIVIDUAL"), {QStringLiteral("Ingresado al laboratorio")});
    p->accionActualizar()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->contenido() == SeguimientoIngresosScreen::Contenido::lista; }, 5000));
    EXPECT_EQ(p->modelo()->rowCount(), 1);
}

// The reception, its alerts and the technician's assignment are one transaction: when the first
// message shows (here the failed refresh of the item's queued operations), all of them are stored
// and queued.
TEST_F(RecepcionEquipos, LaAsignacionSeGuardaConLaRecepcionAntesDeCualquierMensaje) {
    sesion(UserRole::controlInternoCalidad);
    crearSolicitud(QStringLiteral("s1"), QStringLiteral("INDIVIDUAL"), {QStringLiteral("Ingresado al laboratorio")});
    UsuarioRepository(db()).guardarOActualizarUsuario(usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-9"), QStringLiteral("Tomás Ruiz")));
    raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
    {
        EquipoEnServicioModel conFoto = *equipos().repositorio().obtenerPorId(QStringLiteral("s1-1"));
        conFoto.fotoEquipo = QStringLiteral("archivo:fotos/s1-1.jpg");
        equipos().repositorio().actualizar(conFoto);
    }
    auto* recepcion = new RecibirEquipoScreen(*equipos().obtenerPorId(QStringLiteral("s1-1")), ContextoRecepcion::de(raiz()));
    marco->navegador().apilar(recepcion);
    procesarEventos();
    recepcion->tecnico()->setCurrentIndex(recepcion->tecnico()->findData(QStringLiteral("t-9")));
    db().ejecutar(QStringLiteral("CREATE TEMP TRIGGER cola_fija BEFORE DELETE ON sync_pendientes WHEN OLD.registro_id = 's1-1' "
                                 "BEGIN SELECT RAISE(ABORT, 'cola bloqueada'); END"));
    recepcion->botonGuardar()->click();
    EXPECT_TRUE(mensaje().startsWith(QStringLiteral("Recepción guardada localmente. No fue posible sincronizar con el servidor: ")));
    const auto notificacionesEnCola = [this](const char* titulo) {
        int guardadas = 0, encoladas = 0;
        for (const FilaSql& f : db().consultar(QStringLiteral("SELECT id FROM notificaciones WHERE titulo = ?"), {QString::fromUtf8(titulo)})) {
            ++guardadas;
            encoladas += static_cast<int>(pendientesDe(*f.texto(u"id")).size());
        }
        return std::pair{guardadas, encoladas};
    };
    EXPECT_EQ(notificacionesEnCola("Equipo asignado"), std::pair(1, 1));
    EXPECT_EQ(notificacionesEnCola("Cambio de estado de equipo"), std::pair(6, 6)) << "cinco roles y el técnico";
    EXPECT_EQ(estadoGuardado(QStringLiteral("s1-1")), QStringLiteral("Recibido"));
    aceptar();
    EXPECT_EQ(mensaje(), QStringLiteral("Recepción del equipo guardada correctamente."));
    aceptar();
}

// A notice that cannot be written undoes the whole reception, whether it is the first alert of the
// change of state or the technician's assignment (the seventh notice, after the alerts to the five
// roles and to the technician): the item stays as it was, nothing of the save is queued and the
// screen shows the error, never success. Pressed again, the reception stores everything.
TEST_F(RecepcionEquipos, UnAvisoQueNoSeEscribeDeshaceLaRecepcion) {
    sesion(UserRole::controlInternoCalidad);
    UsuarioRepository(db()).guardarOActualizarUsuario(usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-9"), QStringLiteral("Tomás Ruiz")));
    raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
    // The queue's rows by id, and the ids of those added, changed or gone since `antes`.
    const auto cola = [this] {
        std::map<QString, QString> filas;
        for (const SyncPendiente& p : SyncPendientesRepository(db()).obtenerPendientes()) filas[p.id] = p.operacion + u' ' + p.payload;
        return filas;
    };
    const auto cambiosDesde = [&cola](const std::map<QString, QString>& antes) {
        const std::map<QString, QString> ahora = cola();
        QStringList ids;
        for (const auto& [id, fila] : ahora) {
            if (!antes.contains(id) || antes.at(id) != fila) ids << id;
        }
        for (const auto& [id, fila] : antes) {
            if (!ahora.contains(id)) ids << id;
        }
        return ids;
    };
    const auto avisos = [this] { return *db().consultar(QStringLiteral("SELECT count(*) AS n FROM notificaciones")).front().entero(u"n"); };
    for (const int fallido : {1, 7}) {
        SCOPED_TRACE(fallido);
        const QString solicitud = QStringLiteral("s%1").arg(fallido);
        const QString id = solicitud + QStringLiteral("-1");
        crearSolicitud(solicitud, QStringLiteral("INDIVIDUAL"), {QStringLiteral("Ingresado al laboratorio")});
        EquipoEnServicioModel conFoto = *equipos().repositorio().obtenerPorId(id);
        conFoto.fotoEquipo = QStringLiteral("archivo:fotos/") + id + QStringLiteral(".jpg");
        equipos().repositorio().actualizar(conFoto);
        auto* recepcion = new RecibirEquipoScreen(*equipos().obtenerPorId(id), ContextoRecepcion::de(raiz()));
        marco->navegador().apilar(recepcion);
        procesarEventos();
        recepcion->tecnico()->setCurrentIndex(recepcion->tecnico()->findData(QStringLiteral("t-9")));
        const std::map<QString, QString> enCola = cola();
        const auto guardados = avisos();
        const QString texto = guardarFallandoEn(recepcion->botonGuardar(), "notificaciones", fallido);
        EXPECT_TRUE(texto.startsWith(QStringLiteral("No fue posible guardar la recepción: "))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("disco lleno"))) << texto.toStdString();
        aceptar();
        EXPECT_EQ(DialogoMensaje::abierto(&marco->ventana()), nullptr);
        EXPECT_EQ(estadoGuardado(id), QStringLiteral("Ingresado al laboratorio"));
        EXPECT_EQ(equipos().obtenerPorId(id)->estado, QStringLiteral("Ingresado al laboratorio"));
        EXPECT_EQ(equipos().repositorio().obtenerPorId(id)->tecnicoId, std::nullopt);
        EXPECT_EQ(trazabilidadesDe(id), 1);
        EXPECT_EQ(avisos(), guardados);
        EXPECT_EQ(cambiosDesde(enCola), QStringList());
        ASSERT_EQ(marco->actual<RecibirEquipoScreen>(), recepcion) << "the screen stays open";
        EXPECT_FALSE(recepcion->guardando());

        recepcion->botonGuardar()->click();
        EXPECT_EQ(mensaje(), QStringLiteral("Recepción del equipo guardada correctamente."));
        aceptar();
        EXPECT_EQ(estadoGuardado(id), QStringLiteral("Recibido"));
        EXPECT_EQ(trazabilidadesDe(id), 2);
        EXPECT_EQ(avisos(), guardados + 7);
    }
}

// The mass reception writes its items in batches with turns of the event loop between them (one
// item per batch here): a zero-interval timer fires while the busy mark shows, and what is stored
// is what receiving the items one by one, each in transactions of its own, stores.
TEST_F(RecepcionEquipos, LaRecepcionMasivaPorLotesDejaResponderLaVentanaYGuardaLoMismo) {
    sesion(UserRole::superAdministrador);
    ContextoSincronizacion::de(db()).establecerDuracionLoteDescarga(std::chrono::milliseconds(0));
    QStringList estados(6, QStringLiteral("Ingresado al laboratorio"));
    estados[4] = QStringLiteral("En diagnóstico");
    for (const char* id : {"m1", "m2"}) crearSolicitud(QString::fromLatin1(id), QStringLiteral("MASIVA"), estados);
    runSync(equipos().cargarEquipos());
    const auto suyos = [this](const QString& solicitudId) {
        std::vector<EquipoEnServicioModel> r;
        for (const EquipoEnServicioModel& e : equipos().equipos()) {
            if (e.solicitudId == solicitudId) r.push_back(e);
        }
        return r;
    };
    auto* masiva = new RecepcionMasivaEquipoScreen(*solicitudes().obtenerPorId(QStringLiteral("m1")), suyos(QStringLiteral("m1")),
                                                   ContextoRecepcion::de(raiz()));
    marco->navegador().apilar(masiva);
    procesarEventos();
    ModeloRecepcionMasiva* m = masiva->modelo();
    m->setData(m->index(0, ModeloRecepcionMasiva::condicion), QStringLiteral("Con observaciones"));
    m->setData(m->index(0, ModeloRecepcionMasiva::condicion), QStringLiteral(" Golpe "), ModeloRecepcionMasiva::kRolObservacion);
    m->setData(m->index(3, ModeloRecepcionMasiva::intervalo), QStringLiteral(" 0-50 kg "));
    const std::vector<rr::FilaMasiva> filas = m->filas();
    TurnosDelBucle turnos([masiva] { return masiva->guardando(); }, [this] {
        return static_cast<int>(db().consultar(QStringLiteral("SELECT id FROM equipos_en_servicio WHERE solicitud_id = 'm1' "
                                                              "AND estado_recepcion <> 'Pendiente de recepción'"))
                                    .size());
    });
    masiva->botonGuardar()->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Recepción masiva guardada correctamente."));
    turnos.detener();
    EXPECT_GT(turnos.turnos(), 0);
    EXPECT_TRUE(turnos.vioEntre(0, 6)) << "la ventana respondió entre equipos";
    aceptar();

    // The other request received the way it was before: item after item.
    const std::vector<EquipoEnServicioModel> otros = suyos(QStringLiteral("m2"));
    for (std::size_t i = 0; i < otros.size(); ++i) {
        const EquipoEnServicioModel recibido = rr::equipoRecibidoMasivo(rr::copiaVigente(&equipos(), otros[i]), filas[i]);
        equipos().actualizarEquipo(recibido);
        equipos().actualizarEquipoLocalEnApi(*recibido.id);
    }
    const QStringList huella = huellaGuardado(db(), QStringLiteral("m1"));
    EXPECT_EQ(huella.filter(QStringLiteral(" trazabilidad estado=Recibido")).size(), 5) << "cinco recibidos";
    EXPECT_EQ(huella, huellaGuardado(db(), QStringLiteral("m2")));
}

// The mass reception's screen closed while its save runs is not touched by the save's end; every
// item is received all the same.
TEST_F(RecepcionEquipos, LaRecepcionMasivaCerradaDuranteElGuardadoTermina) {
    sesion(UserRole::directorServicios);
    ContextoSincronizacion::de(db()).establecerDuracionLoteDescarga(std::chrono::milliseconds(0));
    crearSolicitud(QStringLiteral("m1"), QStringLiteral("MASIVA"), QStringList(6, QStringLiteral("Ingresado al laboratorio")));
    runSync(equipos().cargarEquipos());
    auto* masiva = new RecepcionMasivaEquipoScreen(*solicitudes().obtenerPorId(QStringLiteral("m1")), equipos().equipos(),
                                                   ContextoRecepcion::de(raiz()));
    marco->navegador().apilar(masiva);
    procesarEventos();
    const auto recibidos = [this] {
        int n = 0;
        for (int i = 1; i <= 6; ++i) n += estadoGuardado(QStringLiteral("m1-%1").arg(i)) == u"Recibido" ? 1 : 0;
        return n;
    };
    masiva->botonGuardar()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recibidos() > 0; }, 5000));
    delete masiva;
    ASSERT_TRUE(QTest::qWaitFor([&] { return recibidos() == 6; }, 5000));
    procesarEventos(6);
    EXPECT_EQ(DialogoMensaje::abierto(&marco->ventana()), nullptr);
}

}  // namespace
