#include "piezas_usuarios.h"

#include "entorno_api.h"
#include "plataforma_falsa.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "navegador.h"
#include "providers/user_provider.h"
#include "providers/usuario_documento_provider.h"
#include "repositories/usuario_documento_repository.h"
#include "repositories/usuario_repository.h"
#include "screens/dispositivos/dispositivos_screen.h"
#include "screens/perfil/perfil_screen.h"
#include "screens/perfil/visor_documento.h"
#include "screens/usuarios/permisos_usuario_detalle_screen.h"
#include "screens/usuarios/permisos_usuarios_screen.h"
#include "screens/usuarios/usuarios_screen.h"
#include "services/api/api_client.h"
#include "services/api/sesion_actual.h"
#include "services/usuario_documento_service.h"
#include "widgets/capa_modal.h"
#include "widgets/lista_agrupada.h"
#include "widgets/panel_firma.h"

#include <QBuffer>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace korvan::vista_previa {

namespace {

using pruebas::procesarEventos;

// Builds one sample user. Company and telephone are the same for every user, `correo` may be
// absent, and `activo` is true unless the caller passes false.
UserModel usuario(const char* id, const char* nombre, const char* nombreUsuario, UserRole rol, const char* cargo,
                  std::optional<QString> correo, bool activo = true) {
    UserModel u;
    u.id = id;
    u.nombre = QString::fromUtf8(nombre);
    u.usuario = nombreUsuario;
    u.rol = rol;
    u.cargo = QString::fromUtf8(cargo);
    u.empresa = QStringLiteral("KORVAN Metrología S.A.S.");
    u.correo = std::move(correo);
    u.telefono = QStringLiteral("+57 310 555 0142");
    u.activo = activo;
    return u;
}

// The seven users saved into each Escena's database. Scenes sign in or look up these ids, for
// example "superadmin-001" and "tecnico-001". tecnico-002 is the only inactive one, and
// tecnico-001 and tecnico-004 have no mail.
std::vector<UserModel> directorio() {
    return {
        usuario("superadmin-001", "Valentina Ospina", "vospina", UserRole::superAdministrador, "Desarrolladora",
                QStringLiteral("vospina@korvan.co")),
        usuario("gerencia-001", "Hernán Cárdenas Úsuga", "gerencia", UserRole::gerencia, "Director Ejecutivo",
                QStringLiteral("hcardenas@korvan.co")),
        usuario("calidad-001", "Marcela Ñustes", "calidad", UserRole::controlInternoCalidad,
                "Directora de Control Interno y Calidad", QStringLiteral("calidad@korvan.co")),
        usuario("tecnico-001", "Andrés Gómez", "tecnico1", UserRole::tecnico, "Supervisor de Mantenimiento", std::nullopt),
        usuario("tecnico-002", "Óscar Ibáñez", "tecnico2", UserRole::tecnico, "Técnico", QStringLiteral("oibanez@korvan.co"),
                false),
        usuario("tecnico-004", "Julián Restrepo", "tecnico4", UserRole::tecnico, "Técnico de calibración", std::nullopt),
        usuario("logistica-001", "Paula Andrea Zuluaga", "pzuluaga", UserRole::logistica, "Coordinadora logística",
                QStringLiteral("logistica@korvan.co")),
    };
}

QByteArray imagenPng(QSize tamano, QColor fondo, const QString& texto = {}) {
    QImage imagen(tamano, QImage::Format_RGB32);
    imagen.fill(fondo);
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xF2C9A0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(tamano.width() * 0.3, tamano.height() * 0.15, tamano.width() * 0.4, tamano.height() * 0.42));
    p.setBrush(QColor(0x0D3B66));
    p.drawEllipse(QRectF(tamano.width() * 0.12, tamano.height() * 0.62, tamano.width() * 0.76, tamano.height() * 0.8));
    if (!texto.isEmpty()) {
        p.setPen(Qt::white);
        p.drawText(imagen.rect(), Qt::AlignBottom | Qt::AlignHCenter, texto);
    }
    // The painter is ended before the image is encoded, so the encoder sees the finished drawing.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagen.save(&buffer, "PNG");
    return bytes;
}

// A one-page PDF held in memory, with two lines of text at QPdfWriter device coordinates. It is
// stored as the carnet that the profile pieces show.
QByteArray pdfCarnet() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter escritor(&buffer);
    QPainter p(&escritor);
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 28, QFont::Bold));
    p.drawText(600, 1200, QStringLiteral("KORVAN Metrología S.A.S."));
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 18));
    p.drawText(600, 2000, QStringLiteral("Carnet de identificación · Andrés Gómez"));
    return bytes;
}

// A window with the application's page stack, the sample directory with `actual` signed in, and
// the API stand-in; the screen made by `crear` is shown and `antes` runs before the capture.
struct Escena {
    // Declared first, so it is constructed before every member that follows.
    pruebas::EntornoApi entorno;
    pruebas::PlataformaFalsa plataforma;
    QTemporaryDir carpeta;
    // Initialised after `carpeta`, so the temporary folder already exists when the database opens
    // in it.
    std::unique_ptr<AppDatabase> db = std::make_unique<AppDatabase>(carpeta.path());
    // The session of the database, which the holders' and the screens' clients use.
    SesionActual& sesion = SesionActual::de(*db);
    // Starts with no users. The constructor fills them from the local base after the directory is
    // saved.
    std::unique_ptr<UserProvider> usuarios = std::make_unique<UserProvider>(*db, std::vector<UserModel>{});
    std::unique_ptr<ApiClient> cliente = std::make_unique<ApiClient>(sesion);
    std::unique_ptr<UsuarioDocumentoService> servicio = std::make_unique<UsuarioDocumentoService>(*cliente);
    std::unique_ptr<UsuarioDocumentoRepository> documentos = std::make_unique<UsuarioDocumentoRepository>(*db);
    // Depends on the database, the repository and the service declared above, so it must stay
    // declared after them.
    std::unique_ptr<UsuarioDocumentoProvider> proveedor =
        std::make_unique<UsuarioDocumentoProvider>(*db, *documentos, *servicio);
    std::unique_ptr<QMainWindow> ventana = std::make_unique<QMainWindow>();
    // The window takes it as its central widget. The destructor still deletes it explicitly,
    // before the window goes, so its screens die while the holders they use are alive.
    Navegador* navegador = new Navegador;

    // The order matters: session token first, then the directory saved, the provider reloaded from
    // the base, and `actual` signed in synchronously. `obtenerPorId` is dereferenced unchecked, so
    // `actual` must be one of the directory's ids.
    Escena(const char* actual, QSize tamano) {
        sesion.establecerTokenSesionActual(QStringLiteral("sesion-vista-previa"));
        UsuarioRepository repositorio(*db);
        for (const UserModel& u : directorio()) repositorio.guardarOActualizarUsuario(u);
        usuarios->cargarUsuariosDesdeBaseLocal();
        pruebas::runSync(usuarios->iniciarSesion(*usuarios->obtenerPorId(QString::fromLatin1(actual)), {}));
        ventana->setCentralWidget(navegador);
        navegador->apilar(new QWidget);  // a page below: the title bar shows its back button
        ventana->resize(tamano);
        ventana->show();
    }
    // Events are processed after the navigator is deleted, so deferred deletions from its screens
    // run first. The holders then go from the most dependent to the database, which closes last.
    ~Escena() {
        delete navegador;
        procesarEventos();
        ventana.reset();
        proveedor.reset();
        documentos.reset();
        servicio.reset();
        cliente.reset();
        usuarios.reset();
        db.reset();
    }
    // Each call registers a 200 JSON answer for one method and path. It must come before the
    // screen that fetches is shown, or that request finds no answer.
    void responder(const char* metodo, const char* ruta, const std::string& cuerpo) {
        entorno.api.responder(metodo, ruta, pruebas::RespuestaGuion::json(200, cuerpo));
    }
    template <class Pantalla>
    Pantalla* mostrar(Pantalla* pantalla) {
        navegador->apilar(pantalla);
        procesarEventos();
        return pantalla;
    }
    // Waits up to 10 s for `listo` when it is given. The result is ignored, so a timeout still
    // yields a capture. Six more rounds of events then let layouts and repaints settle.
    QImage captura(const std::function<bool()>& listo = {}) {
        if (listo) (void)QTest::qWaitFor(listo, 10000);
        procesarEventos(6);
        return ventana->grab().toImage();
    }
    // The content dialog (a plain `CapaModal`) open on top, if any.
    CapaModal* dialogo() {
        procesarEventos();
        CapaModal* d = CapaModal::superior(ventana.get());
        // Compares the exact meta-object, so an overlay that is a subclass of CapaModal returns
        // null here, the same as no overlay.
        return d && d->metaObject() == &CapaModal::staticMetaObject ? d : nullptr;
    }
};

// `dialogo` 0 shows only the list. With 1 the new-user form is opened with only the name filled
// and then confirmed. With 2 the password dialog is opened from tecnico-001's menu with mismatched
// entries.
QImage pantallaUsuarios(QSize tamano, int dialogo) {
    Escena e("superadmin-001", tamano);
    auto* s = e.mostrar(new UsuariosScreen(*e.usuarios));
    if (dialogo == 1) {
        s->findChild<QPushButton*>(QStringLiteral("botonNuevoUsuario"))->click();
        CapaModal* d = e.dialogo();
        for (QLineEdit* campo : d->findChildren<QLineEdit*>()) {
            if (campo->accessibleName() == QStringLiteral("Nombre completo")) campo->setText(QStringLiteral("Camila Ríos"));
        }
        d->boton(1)->click();  // shows the required-field errors
    } else if (dialogo == 2) {
        QMenu* menu = s->menuDe(*e.usuarios->obtenerPorId(QStringLiteral("tecnico-001")));
        // The action at index 1 of the row menu is the one this piece expects to open the
        // three-field password dialog.
        menu->actions().at(1)->trigger();
        CapaModal* d = e.dialogo();
        for (QLineEdit* campo : d->findChildren<QLineEdit*>()) {
            if (campo->accessibleName() == QStringLiteral("Tu contraseña actual")) campo->setText(QStringLiteral("x"));
            // The new and confirm values differ in their last digit, so confirming shows the
            // mismatch.
            if (campo->accessibleName() == QStringLiteral("Nueva contraseña")) campo->setText(QStringLiteral("tecnico2025"));
            if (campo->accessibleName() == QStringLiteral("Confirmar contraseña")) campo->setText(QStringLiteral("tecnico2024"));
        }
        d->boton(1)->click();
        menu->deleteLater();
    }
    QImage imagen = e.captura();
    // Any dialog still open is closed after the capture, so the Escena destructor never meets an
    // open modal.
    if (CapaModal* d = e.dialogo()) d->boton(0)->click();
    procesarEventos();
    return imagen;
}

// `escena` 0 is the profile with its photo and carnet, 1 the signature dialog with a drawn stroke,
// and 2 the carnet viewer. Without a valid `tamano`, scene 0 is 1000×1020 and the others are
// 1000×720.
QImage pantallaPerfil(int escena, QSize tamano = {}) {
    Escena e("tecnico-001", tamano.isValid() ? tamano : escena == 0 ? QSize(1000, 1020) : QSize(1000, 720));
    // Saves one document for tecnico-001, the signed-in user, stamped with the current time.
    const auto guardar = [&](const QString& tipo, const QString& nombre, const QString& mime, const QByteArray& bytes) {
        e.documentos->guardarDocumento({.usuarioId = QStringLiteral("tecnico-001"), .tipoDocumento = tipo,
                                        .nombreArchivo = nombre, .mimeType = mime, .contenido = bytes,
                                        .fechaActualizacion = FechaHora::ahora()});
    };
    guardar(TipoDocumentoUsuario::foto, QStringLiteral("foto.png"), QStringLiteral("image/png"),
            imagenPng(QSize(240, 240), QColor(0x8EC5E8)));
    guardar(TipoDocumentoUsuario::carnet, QStringLiteral("Carnet_Andrés_Gómez_2025_escaneado_a_color.pdf"),
            QStringLiteral("application/pdf"), pdfCarnet());
    // Both documents are saved before the screen exists, so the screen's first load finds them
    // locally.
    auto* s = e.mostrar(new PerfilScreen(*e.usuarios, *e.documentos, *e.proveedor, *e.plataforma.archivos));
    if (escena == 1) {
        s->elegir(TipoDocumentoUsuario::firma);
        e.dialogo()->findChild<QPushButton*>(QStringLiteral("opcionFirmarEnPantalla"))->click();
        CapaModal* d = e.dialogo();
        auto* panel = d->findChild<PanelFirma*>();
        QList<QPoint> trazo;
        // x runs from 40 to 440 in steps of 8, which gives 51 points. y = 140 + int(45·sin(x/28))
        // − (x−40)/8. At x = 40, sin(1.43) ≈ 0.99, so y = 184. At x = 440 the sine is about −0.006
        // and truncates to 0, so y = 140 − 50 = 90.
        for (int x = 40; x <= 440; x += 8) trazo << QPoint(x, 140 + static_cast<int>(45 * std::sin(x / 28.0)) - (x - 40) / 8);
        // A press at the first point, a move to each point and a release at the last make one drag
        // across the panel.
        QTest::mousePress(panel, Qt::LeftButton, {}, trazo.first());
        for (const QPoint& punto : trazo) QTest::mouseMove(panel, punto);
        QTest::mouseRelease(panel, Qt::LeftButton, {}, trazo.last());
    } else if (escena == 2) {
        // The viewer's result is held in `ver` so it lives until the capture at the end of the
        // function.
        auto ver = visualizarDocumento(s, *e.documentos->obtenerPorTipo(QStringLiteral("tecnico-001"), TipoDocumentoUsuario::carnet));
        Q_UNUSED(ver);
    }
    // Waits until the carnet is no longer loading, so the viewer or the profile card shows its
    // content.
    QImage imagen = e.captura([s] { return !s->cargando(TipoDocumentoUsuario::carnet); });
    // In the signature scene the dialog is closed with button 1, elsewhere with button 0.
    if (CapaModal* d = e.dialogo()) d->boton(escena == 1 ? 1 : 0)->click();
    procesarEventos();
    return imagen;
}

// Five rows. The list piece waits for exactly 5 model rows, so adding or removing one here would
// leave that wait to time out.
const char* kPermisosUsuarios = R"({"status":"ok","data":[
    {"id":"gerencia-001","nombre":"Hernán Cárdenas Úsuga","usuario":"gerencia","rol":"gerencia","ajustes":2},
    {"id":"superadmin-001","nombre":"Valentina Ospina","usuario":"vospina","rol":"superAdministrador"},
    {"id":"tecnico-001","nombre":"Andrés Gómez","usuario":"tecnico1","rol":"tecnico","ajustes":1},
    {"id":"tecnico-002","nombre":"Óscar Ibáñez","usuario":"tecnico2","rol":"tecnico","activo":0},
    {"id":"logistica-001","nombre":"Paula Andrea Zuluaga","usuario":"pzuluaga","rol":"logistica"}]})";

// The detail payload: six permissions across four modules, including a null effective value, a
// blocked entry, an adjustment and one row without a description. Two history entries follow.
const char* kPermisosDetalle = R"({"status":"ok","data":{
    "usuario":{"nombre":"Andrés Gómez","rol":"tecnico"},
    "permisos":[
      {"codigo":"agenda.ver","descripcion":"Ver la agenda de servicios","modulo":"agenda","efectivo":"all","alcance_rol":"all"},
      {"codigo":"agenda.programar","descripcion":"Programar servicios técnicos","modulo":"agenda","efectivo":null},
      {"codigo":"certificados.ver","descripcion":"Consultar certificados emitidos","modulo":"certificados","efectivo":"all","alcance_rol":"all"},
      {"codigo":"certificados.emitir","descripcion":"Emitir certificados de calibración","modulo":"certificados","efectivo":"own","alcance_rol":"all","ajuste":{"efecto":"conceder","alcance":"own"}},
      {"codigo":"usuarios.ver","descripcion":"Consultar el directorio de usuarios","modulo":"usuarios","bloqueado":true,"efectivo":null},
      {"codigo":"inventario_tecnico.ver","modulo":"inventario_tecnico","efectivo":"own","alcance_rol":"own"}],
    "historial":[
      {"permiso_codigo":"certificados.emitir","antes":"heredar","despues":"conceder:own","cambiado_en":"2025-02-10 09:30:00","cambiado_por":"vospina","motivo":"Apoyo en laboratorio"},
      {"permiso_codigo":"agenda.programar","antes":"conceder:all","despues":"heredar","cambiado_en":"2025-01-22 16:05:00","cambiado_por":"vospina","motivo":""}]}})";

// With `detalle` false the list is shown and captured once its model has 5 rows. With true the
// detail is loaded, its first two groups are expanded and two permissions are changed before the
// capture.
QImage pantallaPermisos(bool detalle, QSize tamano = {1000, 720}) {
    Escena e("superadmin-001", tamano);
    if (!detalle) {
        e.responder("GET", "/permisos_usuarios.php", kPermisosUsuarios);
        auto* s = e.mostrar(new PermisosUsuariosScreen(*e.usuarios, e.sesion));
        return e.captura([s] { return s->lista()->modelo().rowCount() == 5; });
    }
    e.responder("GET", "/permisos_usuarios.php", kPermisosDetalle);
    auto* s = e.mostrar(new PermisosUsuarioDetalleScreen(*e.usuarios, e.sesion, QStringLiteral("tecnico-001")));
    (void)QTest::qWaitFor([s] { return s->detalle().has_value(); }, 10000);
    // Groups 0 and 1 are expanded so that the two rows changed below are visible.
    s->lista()->expand(s->lista()->indice(0));
    s->lista()->expand(s->lista()->indice(1));
    // Both choices are made after the detail has arrived, since `elegir` works on the loaded
    // permissions.
    s->elegir(QStringLiteral("agenda.programar"), QStringLiteral("conceder:related"));
    s->elegir(QStringLiteral("certificados.ver"), QStringLiteral("revocar"));
    return e.captura();
}

// Four devices for three users, one of them withdrawn with a reason. Some rows lack the equipment
// name or the last-access fields.
const char* kDispositivos = R"({"status":"ok","data":[
    {"id":11,"usuario_id":"tecnico-001","usuario_nombre":"Andrés Gómez","device_tipo":"pc","estado":"activo","device_ref":"7f3a-22c1","nombre_equipo":"LAB-PORTATIL-03","app_version":"1.1.2+8","ultimo_acceso":"2025-03-01 07:58"},
    {"id":12,"usuario_id":"tecnico-001","usuario_nombre":"Andrés Gómez","device_tipo":"android","estado":"activo","device_ref":"a91c-0b7e","app_version":"1.1.2+8","ultimo_acceso":"2025-02-28 17:41"},
    {"id":13,"usuario_id":"gerencia-001","usuario_nombre":"Hernán Cárdenas Úsuga","device_tipo":"pc","estado":"activo","device_ref":"c001-9d2f","nombre_equipo":"GERENCIA-01","app_version":"1.1.2+8","ultimo_acceso":"2025-03-01 08:12"},
    {"id":14,"usuario_id":"tecnico-002","usuario_nombre":"Óscar Ibáñez","device_tipo":"android","estado":"retirado","device_ref":"55e0-1a3b","motivo_retiro":"Equipo hurtado en visita a Clínica San Rafael"}]})";

// With `liberar` true, row 0's trailing control is triggered and the dialog it opens has its
// fields filled before the capture.
QImage pantallaDispositivos(bool liberar) {
    Escena e("superadmin-001", QSize(1000, 720));
    e.responder("GET", "/dispositivos.php", kDispositivos);
    auto* s = e.mostrar(new DispositivosScreen(true, e.sesion));
    (void)QTest::qWaitFor([s] { return !s->cargando(); }, 10000);
    if (liberar) {
        // The signal is emitted directly with row 0, column 0, the same way a press on the first
        // row's trailing control would.
        emit s->lista()->finalPulsado(0, 0);
        CapaModal* d = e.dialogo();
        // Every line edit in the dialog gets the same reason text.
        for (QLineEdit* campo : d->findChildren<QLineEdit*>()) campo->setText(QStringLiteral("Cambio de portátil"));
    }
    QImage imagen = e.captura();
    if (CapaModal* d = e.dialogo()) d->boton(0)->click();
    procesarEventos();
    return imagen;
}

}  // namespace

// Registers 14 pieces with `operator[]`, which overwrites an entry of the same name. This differs
// from the `merge` used for other areas, which keeps the first.
void agregarPiezasUsuarios(std::map<QString, std::function<QImage()>>& piezas) {
    piezas[QStringLiteral("usuarios")] = [] { return pantallaUsuarios(QSize(1000, 720), 0); };
    piezas[QStringLiteral("usuarios_tarjetas")] = [] { return pantallaUsuarios(QSize(620, 900), 0); };
    piezas[QStringLiteral("usuarios_1280")] = [] { return pantallaUsuarios(QSize(1280, 720), 0); };
    piezas[QStringLiteral("usuarios_crear")] = [] { return pantallaUsuarios(QSize(1000, 720), 1); };
    piezas[QStringLiteral("usuarios_contrasena")] = [] { return pantallaUsuarios(QSize(1000, 720), 2); };
    piezas[QStringLiteral("perfil")] = [] { return pantallaPerfil(0); };
    piezas[QStringLiteral("perfil_firma")] = [] { return pantallaPerfil(1); };
    piezas[QStringLiteral("perfil_1280")] = [] { return pantallaPerfil(0, QSize(1280, 720)); };
    piezas[QStringLiteral("perfil_visor")] = [] { return pantallaPerfil(2); };
    piezas[QStringLiteral("permisos_usuarios")] = [] { return pantallaPermisos(false); };
    piezas[QStringLiteral("permisos_detalle")] = [] { return pantallaPermisos(true); };
    piezas[QStringLiteral("permisos_usuarios_1280")] = [] { return pantallaPermisos(false, QSize(1280, 720)); };
    piezas[QStringLiteral("dispositivos")] = [] { return pantallaDispositivos(false); };
    piezas[QStringLiteral("dispositivos_liberar")] = [] { return pantallaDispositivos(true); };
}

}  // namespace korvan::vista_previa
