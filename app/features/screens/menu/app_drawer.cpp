/*
 * Builds the application's side menu from two layers: MenuLateral is a dimmed overlay covering its
 * parent screen, and it holds an AppDrawer that each abrir rebuilds from the current user before
 * showing. AppDrawer::reconstruir replaces its content widget with a header, EntradaMenu buttons
 * and collapsible GrupoMenu groups, chosen by the user's role and permissions. Each entry's action
 * runs through ejecutarAccion and usually pushes a screen through _abrirPantalla, which first
 * emits cerrarSolicitado so the overlay hides. The drawer also rebuilds whenever UserProvider
 * emits cambiado. entradas and entrada read the built menu back by label.
 */
#include "screens/menu/app_drawer.h"

#include "plataforma/servicios_plataforma.h"
#include "raiz_app.h"
#include "models/user_model.h"
#include "navegador.h"
#include "providers/user_provider.h"
#include "models/app_permissions.h"
#include "providers/consultas_provider.h"
#include "providers/empresa_provider.h"
#include "providers/usuario_documento_provider.h"
#include "repositories/usuario_documento_repository.h"
#include "screens/actualizaciones/actualizaciones_screen.h"
#include "screens/agenda/agenda_screen.h"
#include "screens/calibracion/calibraciones_screen.h"
#include "screens/certificados/certificados_emitidos_screen.h"
#include "screens/clientes/clientes_screen.h"
#include "screens/clientes/historial_empresas_screen.h"
#include "screens/consultas/hoja_vida_screen.h"
#include "screens/consultas/indicadores_screen.h"
#include "screens/dispositivos/dispositivos_screen.h"
#include "screens/inventario/consumo_mensual_screen.h"
#include "screens/inventario/contexto_inventario_tecnico.h"
#include "screens/inventario/contexto_reportes_inventario.h"
#include "screens/inventario/movimientos_inventario_screen.h"
#include "screens/inventario/inventario_screen.h"
#include "screens/inventario/inventarios_tecnicos_screen.h"
#include "screens/laboratorio/crear_solicitud_ingreso_screen.h"
#include "screens/laboratorio/intervencion_laboratorio_screen.h"
#include "screens/laboratorio/trazabilidad_equipos_screen.h"
#include "screens/laboratorio/reglas_recepcion.h"
#include "screens/laboratorio/seguimiento_ingresos_screen.h"
#include "screens/logistica/logistica_screen.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "screens/perfil/perfil_screen.h"
#include "screens/usuarios/permisos_usuarios_screen.h"
#include "screens/usuarios/usuarios_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/sesion_app.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "widgets/accion_pantalla.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"
#include "screens/vehiculos/vehiculos_screen.h"
#include "screens/sincronizacion/panel_sincronizacion_general.h"
#include "screens/sincronizacion/panel_sincronizacion_vehiculos.h"
#include "screens/servicios/informes_servicio_screen.h"
#include "screens/servicios/servicios_tecnicos_screen.h"

#include <QBuffer>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvan {

namespace {

// Tint applied to every entry's icon.
const QColor kColorIconoEntradaMenu(0x001F3C);
// Text that entradas reports for the divider.
const QString kTextoDivisorMenu = QStringLiteral("—");

// The user's photo: the personal document "FOTO" when it is an image that can be read.
QImage fotoDelUsuarioMenu(RaizApp* raiz, const QString& usuarioId) {
    if (!raiz) return {};
    try {
        const auto documento = raiz->buscar<UsuarioDocumentoRepository>().obtenerPorTipo(usuarioId, QStringLiteral("FOTO"));
        // A missing document, a missing MIME type or a non-image type gives a null image, and the
        // header then draws the person icon.
        if (!documento || !documento->mimeType || !documento->mimeType->startsWith(QStringLiteral("image/"))) return {};
        // QBuffer reads through a pointer to a modifiable QByteArray, so the content goes into a
        // local array that outlives the reader.
        QByteArray bytes = documento->contenido;
        QBuffer buffer(&bytes);
        QImageReader lector(&buffer);
        // Applies the image's stored orientation so the photo is upright.
        lector.setAutoTransform(true);
        // A failed read returns a null image, which counts as "no photo".
        return lector.read();
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::ui(), QStringLiteral("MENÚ: "), QStringLiteral("no se pudo leer la foto del usuario: ") +
                                                           diagnostico::textoDeExcepcion(std::current_exception()));
        return {};
    }
}

// The band at the top of the menu: the photo in a white circle (or a person icon), the display
// name and the display position, over a gradient from #001F3C to #0D47A1.
class CabeceraMenu : public QWidget {
public:
    CabeceraMenu(const QImage& foto, const QString& nombre, const QString& cargo) : _foto(foto) {
        setObjectName(QStringLiteral("cabeceraMenu"));
        auto* columna = new QVBoxLayout(this);
        // The top margin of 72 + 16 + 12 = 100 puts the text below the avatar circle, which
        // paintEvent draws from y 36 to 88, with a 12 px gap.
        columna->setContentsMargins(16, 72 + 16 + 12, 16, 16);
        columna->setSpacing(4);
        auto* etiquetaNombre = etiquetaTexto(nombre, fuente(17, QFont::Bold), Qt::white);
        etiquetaNombre->setObjectName(QStringLiteral("nombreMenu"));
        etiquetaNombre->setWordWrap(true);
        auto* etiquetaCargo = etiquetaTexto(cargo, fuente(13), QColor(colores::naranjaPrimario));
        etiquetaCargo->setObjectName(QStringLiteral("cargoMenu"));
        etiquetaCargo->setWordWrap(true);
        columna->addWidget(etiquetaNombre);
        columna->addWidget(etiquetaCargo);
    }
    // True when a readable photo was passed in; otherwise paintEvent draws the icon.
    bool conFoto() const { return !_foto.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient runs diagonally, from the top-left corner to the bottom-right corner.
        QLinearGradient degradado(rect().topLeft(), rect().bottomRight());
        degradado.setColorAt(0, QColor(0x001F3C));
        degradado.setColorAt(1, QColor(0x0D47A1));
        p.fillRect(rect(), degradado);
        const QRectF circulo(16, 36, 52, 52);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(circulo);
        if (!_foto.isNull()) {
            QPainterPath recorte;
            recorte.addEllipse(circulo);
            p.setClipPath(recorte);
            // The photo is scaled in device pixels so that its short side fills the 52 px circle;
            // at ratio 1, a 200×100 photo becomes 104×52.
            const QImage cubierta = _foto.scaled(QSize(52, 52) * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                                 Qt::SmoothTransformation);
            // Crops the centre of the scaled image; in the 104×52 example the source starts at x =
            // (104 − 52) / 2 = 26.
            const QRectF origen((cubierta.width() - 52 * devicePixelRatioF()) / 2,
                                (cubierta.height() - 52 * devicePixelRatioF()) / 2, 52 * devicePixelRatioF(),
                                52 * devicePixelRatioF());
            p.drawImage(circulo, cubierta, origen);
            // Returning here skips the fallback icon.
            return;
        }
        // A 30 px icon offset by 11 is centred in the 52 px circle: (52 − 30) / 2 = 11.
        p.drawPixmap(circulo.topLeft() + QPointF(11, 11),
                     pixmapTenido(icono(Icono::persona), 30, QColor(0x001F3C), devicePixelRatioF()));
    }

private:
    QImage _foto;
};

class DivisorMenu : public QWidget {
public:
    DivisorMenu() {
        setObjectName(QStringLiteral("divisorMenu"));
        // With a height of 17 and the line at y 8, the 1 px rule has 8 px of space on each side.
        setFixedHeight(17);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 8, width(), 1), QColor(0xE0E0E0));
    }
};

// A group of entries under a header entry that opens and closes it (closed at first); its
// entries are indented.
class GrupoMenu : public QWidget {
public:
    GrupoMenu(Icono cual, const QString& titulo) {
        setObjectName(QStringLiteral("grupoMenu"));
        auto* columna = new QVBoxLayout(this);
        columna->setContentsMargins(0, 0, 0, 0);
        columna->setSpacing(0);
        // The header is itself an EntradaMenu, so it looks like the other entries and toggles the
        // body when clicked.
        _cabecera = new EntradaMenu(icono(cual), titulo);
        columna->addWidget(_cabecera);
        _cuerpo = new QWidget;
        _entradas = new QVBoxLayout(_cuerpo);
        _entradas->setContentsMargins(16, 0, 0, 0);
        _entradas->setSpacing(0);
        // Groups start closed.
        _cuerpo->hide();
        columna->addWidget(_cuerpo);
        // The body is the connection's context object, so the toggle stops when the body is
        // destroyed.
        QObject::connect(_cabecera, &QAbstractButton::clicked, _cuerpo, [this] { _cuerpo->setVisible(!_cuerpo->isVisible()); });
    }
    void agregar(EntradaMenu* entrada) { _entradas->addWidget(entrada); }
    // The header's label, then its entries'.
    QStringList textos() const {
        QStringList lista{_cabecera->text()};
        for (int i = 0; i < _entradas->count(); ++i) {
            // Only EntradaMenu widgets contribute, and other layout items are skipped.
            if (const auto* e = qobject_cast<const EntradaMenu*>(_entradas->itemAt(i)->widget())) lista << e->text();
        }
        return lista;
    }

private:
    EntradaMenu* _cabecera;
    QWidget* _cuerpo;
    QVBoxLayout* _entradas;
};

}  // namespace

// The label is also the accessible name, and strong focus lets keyboard focus trigger the
// highlight in paintEvent.
EntradaMenu::EntradaMenu(const QIcon& icono, const QString& texto, QWidget* padre) : QAbstractButton(padre), _icono(icono) {
    setText(texto);
    setAccessibleName(texto);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Entries have a fixed height of 48 and ask for the drawer's full width.
QSize EntradaMenu::sizeHint() const { return {AppDrawer::kAncho, 48}; }

void EntradaMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Hovered, pressed or focused entries get a background, and the pressed shade is the darker
    // one.
    if (_encima || isDown() || hasFocus()) p.fillRect(rect(), QColor(isDown() ? 0xEEEEEE : 0xF5F5F5));
    // The 24 px icon sits 16 px from the left and is centred vertically.
    p.drawPixmap(QPointF(16, (height() - 24) / 2.0), pixmapTenido(_icono, 24, kColorIconoEntradaMenu, devicePixelRatioF()));
    const QFont f = fuente(15, QFont::Medium);
    const QFontMetrics medida(f);
    p.setFont(f);
    p.setPen(QColor(colores::textoPrincipal));
    // The text starts at x 56 and keeps a 16 px right margin, but never gets narrower than 10; a
    // 304 px entry leaves 232 px, and longer labels end in "…".
    const int ancho = qMax(10, width() - 56 - 16);
    p.drawText(QRect(56, 0, ancho, height()), Qt::AlignLeft | Qt::AlignVCenter, medida.elidedText(text(), Qt::ElideRight, ancho));
}

void EntradaMenu::enterEvent(QEnterEvent* evento) {
    // The hover flag is read by paintEvent, and update repaints the entry at once.
    _encima = true;
    update();
    QAbstractButton::enterEvent(evento);
}

void EntradaMenu::leaveEvent(QEvent* evento) {
    // Clearing the flag on leave removes the hover highlight.
    _encima = false;
    update();
    QAbstractButton::leaveEvent(evento);
}

AppDrawer::AppDrawer(QWidget* padre) : QWidget(padre) {
    setObjectName(QStringLiteral("appDrawer"));
    setAutoFillBackground(true);
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, Qt::white);
    setPalette(paleta);
    // Only vertical scrolling is allowed, and the canvas is resized to the viewport's width.
    auto* desplazable = new QScrollArea(this);
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(desplazable);
    auto* lienzo = new QWidget;
    lienzo->setAutoFillBackground(true);
    lienzo->setPalette(paleta);
    _columna = new QVBoxLayout(lienzo);
    _columna->setContentsMargins(0, 0, 0, 0);
    _columna->setSpacing(0);
    desplazable->setWidget(lienzo);

    // The root is looked up from the parent when there is one; without a root, _usuarios stays
    // null and reconstruir leaves the menu empty.
    if (RaizApp* raizApp = RaizApp::de(padre ? padre : this)) {
        _usuarios = &raizApp->buscar<UserProvider>();
        // Any change of user or permissions rebuilds the menu.
        connect(_usuarios, &UserProvider::cambiado, this, &AppDrawer::reconstruir);
    }
}

void AppDrawer::reconstruir() {
    // The old content is hidden and deleted later rather than at once, so no widget whose signal
    // is still being handled is destroyed under it.
    if (_contenido) {
        _columna->removeWidget(_contenido);
        _contenido->hide();
        _contenido->deleteLater();
        _contenido = nullptr;
    }
    while (QLayoutItem* resto = _columna->takeAt(0)) delete resto;
    _contenido = new QWidget;
    auto* columna = new QVBoxLayout(_contenido);
    columna->setContentsMargins(0, 0, 0, 8);
    columna->setSpacing(0);
    _columna->addWidget(_contenido);
    // The stretch keeps the content at the top when it is shorter than the viewport.
    _columna->addStretch(1);

    const std::optional<UserModel> usuario = _usuarios ? _usuarios->usuarioActual() : std::nullopt;
    // Without a user the content stays empty.
    if (!usuario) return;
    const UserRole rol = usuario->rol;

    columna->addWidget(new CabeceraMenu(fotoDelUsuarioMenu(RaizApp::de(this), usuario->id), nombreVisible(*usuario), cargoVisible(*usuario)));
    columna->addSpacing(8);
    // Every entry's click goes through ejecutarAccion with the "MENÚ: " prefix.
    const auto nuevaEntrada = [&](Icono cual, const QString& texto, std::function<void()> accion) {
        auto* entrada = new EntradaMenu(icono(cual), texto);
        connect(entrada, &QAbstractButton::clicked, this,
                [this, accion = std::move(accion)] { ejecutarAccion(this, accion, QStringLiteral("MENÚ: ")); });
        return entrada;
    };
    const auto agregar = [&](Icono cual, const QString& texto, std::function<void()> accion) {
        columna->addWidget(nuevaEntrada(cual, texto, std::move(accion)));
    };

    // The comercial role gets no Dashboard, Servicios Técnicos or Hoja de vida de equipos entries.
    if (rol != UserRole::comercial) {
        agregar(Icono::tablero, QStringLiteral("Dashboard"), [this] { _abrirPantalla(new DashboardScreen); });
    }
    if (_usuarios->permisos().puedeVerAgenda(rol)) {
        agregar(Icono::calendario, QStringLiteral("Agenda"), [this] {
            // The root is looked up at tap time; if there is none, nothing opens.
            if (RaizApp* raiz = RaizApp::de(this)) _abrirPantalla(new AgendaScreen(ContextoAgenda::de(*raiz)));
        });
    }
    if (rol != UserRole::comercial) {
        agregar(Icono::llave, QStringLiteral("Servicios Técnicos"), [this] { _abrirPantalla(new ServiciosTecnicosScreen); });
    }
    // The laboratory's group, closed at first; every signed-in user may open a request.
    auto* laboratorio = new GrupoMenu(Icono::laboratorio, QStringLiteral("Equipos en Laboratorio"));
    // This entry is added for every signed-in user, with no permission check.
    laboratorio->agregar(nuevaEntrada(Icono::documento, QStringLiteral("Crear solicitud de ingreso"), [this] {
        if (RaizApp* raiz = RaizApp::de(this)) _abrirPantalla(new CrearSolicitudIngresoScreen(contextoIngreso(*raiz)));
    }));
    if (reglas_recepcion::puedeRecibirEquipo(usuario)) {
        laboratorio->agregar(nuevaEntrada(Icono::tareaHecha, QStringLiteral("Recibir equipos"), [this] {
            if (RaizApp* raiz = RaizApp::de(this)) {
                _abrirPantalla(new SeguimientoIngresosScreen(raiz->buscar<SolicitudIngresoProvider>(),
                                                             raiz->buscar<EquipoEnServicioProvider>(), raiz->buscar<UserProvider>()));
            }
        }));
    }
    laboratorio->agregar(nuevaEntrada(Icono::llave, QStringLiteral("Intervenir equipo"),
                                      [this] { _abrirPantalla(new IntervencionLaboratorioScreen); }));
    // Opens the same LogisticaScreen as "Logística y entregas", but without the puedeVerLogistica
    // check.
    laboratorio->agregar(nuevaEntrada(Icono::camion, QStringLiteral("Entrega de equipo"), [this] {
        if (RaizApp* raiz = RaizApp::de(this)) _abrirPantalla(new LogisticaScreen(ContextoLogistica::de(*raiz)));
    }));
    laboratorio->agregar(nuevaEntrada(Icono::historial, QStringLiteral("Trazabilidad de equipos"),
                                      [this] { _abrirPantalla(new TrazabilidadEquiposScreen); }));
    columna->addWidget(laboratorio);
    // Informes de Servicio is shown to every role.
    agregar(Icono::articulo, QStringLiteral("Informes de Servicio"), [this] { _abrirPantalla(new InformesServicioScreen); });
    if (_usuarios->permisos().puedeVerCertificados(rol)) {
        agregar(Icono::premio, QStringLiteral("Certificados"), [this] {
            if (RaizApp* raiz = RaizApp::de(this)) _abrirPantalla(new CertificadosEmitidosScreen(ContextoCertificados::de(*raiz)));
        });
    }
    if (_usuarios->permisos().puedeVerLogistica(rol)) {
        agregar(Icono::camion, QStringLiteral("Logística y entregas"), [this] {
            if (RaizApp* raiz = RaizApp::de(this)) _abrirPantalla(new LogisticaScreen(ContextoLogistica::de(*raiz)));
        });
    }
    // Accredited calibration comes right after the logistics entry and before the equipment history.
    if (_usuarios->permisos().puedeVerCalibraciones(rol)) {
        agregar(Icono::premio, QStringLiteral("Calibración acreditada"), [this] {
            if (RaizApp* raiz = RaizApp::de(this)) _abrirPantalla(new CalibracionesScreen(ContextoCalibracion::de(*raiz)));
        });
    }
    if (rol != UserRole::comercial) {
        agregar(Icono::historial, QStringLiteral("Hoja de vida de equipos"), [this] {
            if (RaizApp* raiz = RaizApp::de(this)) _abrirPantalla(new HojaVidaScreen(raiz->buscar<ConsultasProvider>()));
        });
    }
    // The stock's group, for every signed-in user.
    auto* inventario = new GrupoMenu(Icono::cajas, QStringLiteral("Inventario"));
    inventario->agregar(nuevaEntrada(Icono::cajas, QStringLiteral("Inventario General"), [this] { _abrirPantalla(new InventarioScreen); }));
    inventario->agregar(nuevaEntrada(Icono::tecnico, QStringLiteral("Inventario de Técnicos"), [this] {
        if (RaizApp* raiz = RaizApp::de(this)) _abrirPantalla(new InventariosTecnicosScreen(ContextoInventarioTecnico::de(*raiz)));
    }));
    inventario->agregar(nuevaEntrada(Icono::analitica, QStringLiteral("Consumo Mensual"), [this] {
        if (RaizApp* raiz = RaizApp::de(this)) _abrirPantalla(new ConsumoMensualScreen(ContextoReportesInventario::de(*raiz)));
    }));
    inventario->agregar(nuevaEntrada(Icono::arribaAbajo, QStringLiteral("Movimientos de Inventario"), [this] {
        if (RaizApp* raiz = RaizApp::de(this)) _abrirPantalla(new MovimientosInventarioScreen(ContextoReportesInventario::de(*raiz)));
    }));
    columna->addWidget(inventario);
    agregar(Icono::camion, QStringLiteral("Vehículos"), [this] {
        if (RaizApp* raiz = RaizApp::de(this)) _abrirPantalla(new VehiculosScreen(ContextoVehiculos::de(*raiz)));
    });
    agregar(Icono::dispositivos, QStringLiteral("Dispositivos autorizados"), [this] {
        // Whether the user may release devices is asked at the moment of the tap.
        const UserProvider* usuarios = _usuarios;
        // Devices may be released with the "dispositivos.retirar" permission or by a super
        // administrator; both are checked at the time of the tap.
        const bool puedeLiberar = usuarios && usuarios->usuarioActual() &&
                                  (usuarios->puede(QStringLiteral("dispositivos.retirar")) ||
                                   usuarios->usuarioActual()->rol == UserRole::superAdministrador);
        if (RaizApp* raiz = RaizApp::de(this)) _abrirPantalla(new DispositivosScreen(puedeLiberar, raiz->sesionActual()));
    });
    // Only a super administrator gets "Permisos por usuario" and "Actualizaciones".
    if (rol == UserRole::superAdministrador) {
        agregar(Icono::escudo, QStringLiteral("Permisos por usuario"),
                [this] {
                    if (RaizApp* raiz = RaizApp::de(this)) {
                        _abrirPantalla(new PermisosUsuariosScreen(raiz->buscar<UserProvider>(), raiz->sesionActual()));
                    }
                });
        agregar(Icono::actualizacionSistema, QStringLiteral("Actualizaciones"), [this] {
            if (RaizApp* raiz = RaizApp::de(this)) {
                _abrirPantalla(new ActualizacionesScreen(raiz->buscar<UserProvider>(), raiz->sesionActual(),
                                                         raiz->serviciosPlataforma().selectorArchivos()));
            }
        });
    }
    // The super administrator's menu holds the general synchronisation panel (closed until its
    // header is tapped); every other role sees the vehicles' panel in its place.
    if (rol == UserRole::superAdministrador) {
        auto* panel = new PanelSincronizacionGeneral(false);
        // As wide as the menu leaves it, also once the menu's scroll bar shows.
        panel->setSizePolicy(QSizePolicy::Ignored, panel->sizePolicy().verticalPolicy());
        columna->addWidget(panel);
    } else {
        columna->addWidget(new PanelSincronizacionVehiculos);
    }
    agregar(Icono::edificio, QStringLiteral("Empresas"), [this] {
        if (RaizApp* raiz = RaizApp::de(this)) _abrirPantalla(new ClientesScreen(contextoClientes(*raiz)));
    });
    if (_usuarios->permisos().puedeVerHistorialEmpresas(rol)) {
        agregar(Icono::buscar, QStringLiteral("Historial de empresas"), [this] {
            if (RaizApp* raiz = RaizApp::de(this)) _abrirPantalla(new EmpresasHistorialScreen(raiz->buscar<ConsultasProvider>()));
        });
    }
    if (_usuarios->permisos().puedeVerUsuarios(rol)) {
        agregar(Icono::personas, QStringLiteral("Usuarios"),
                [this] {
                    if (RaizApp* raiz = RaizApp::de(this)) _abrirPantalla(new UsuariosScreen(raiz->buscar<UserProvider>()));
                });
    }
    // The entry's label depends on the role through IndicadoresScreen::tituloPara.
    agregar(Icono::analitica, IndicadoresScreen::tituloPara(rol), [this] {
        if (RaizApp* raiz = RaizApp::de(this)) {
            _abrirPantalla(new IndicadoresScreen(raiz->buscar<ConsultasProvider>(), raiz->buscar<UserProvider>(),
                                                 raiz->buscar<EmpresaProvider>()));
        }
    });
    // The divider sets "Mi Perfil" and "Cerrar sesión" apart from the rest.
    columna->addWidget(new DivisorMenu);
    agregar(Icono::persona, QStringLiteral("Mi Perfil"), [this] {
        RaizApp* raiz = RaizApp::de(this);
        if (!raiz) return;
        _abrirPantalla(new PerfilScreen(raiz->buscar<UserProvider>(), raiz->buscar<UsuarioDocumentoRepository>(),
                                        raiz->buscar<UsuarioDocumentoProvider>(),
                                        raiz->serviciosPlataforma().selectorArchivos()));
    });
    agregar(Icono::salir, QStringLiteral("Cerrar sesión"), [this] {
        // The logout runs through lanzarAccion with an owner handle, and a failure is reported
        // with the given prefix.
        lanzarAccion(this, [](Dueno<AppDrawer> yo) { return sesion_app::cerrarSesion(&yo.objeto()); },
                     QStringLiteral("ERROR CERRANDO LA SESIÓN DEL USUARIO: "));
    });
}

QStringList AppDrawer::entradas() const {
    QStringList lista;
    if (!_contenido) return lista;
    // Walks the content's direct children in the order they were parented, which follows the order
    // of addWidget; the header is not listed.
    for (const QObject* hijo : _contenido->children()) {
        // The parent check keeps only entries placed directly in the content.
        if (const auto* entrada = qobject_cast<const EntradaMenu*>(hijo); entrada && entrada->parent() == _contenido) {
            lista << entrada->text();
        } else if (hijo->objectName() == u"grupoMenu") {
            lista << static_cast<const GrupoMenu*>(hijo)->textos();
        } else if (qobject_cast<const PanelSincronizacionVehiculos*>(hijo)) {
            lista << QString::fromUtf8(PanelSincronizacionVehiculos::kTitulo);
        } else if (qobject_cast<const PanelSincronizacionGeneral*>(hijo)) {
            lista << QString::fromUtf8(PanelSincronizacionGeneral::kTitulo);
        } else if (hijo->objectName() == u"divisorMenu") {
            lista << kTextoDivisorMenu;
        }
    }
    return lista;
}

EntradaMenu* AppDrawer::entrada(const QString& texto) const {
    if (!_contenido) return nullptr;
    // The search is recursive, so it also finds entries inside groups, even closed ones; the first
    // entry whose label matches is returned.
    for (EntradaMenu* e : _contenido->findChildren<EntradaMenu*>()) {
        if (e->text() == texto) return e;
    }
    return nullptr;
}

// Accepting the press keeps it from reaching MenuLateral, whose mousePressEvent would close the
// menu.
void AppDrawer::mousePressEvent(QMouseEvent* evento) { evento->accept(); }

void AppDrawer::_abrirPantalla(QWidget* pantalla) {
    Navegador* navegador = Navegador::de(this);
    // The overlay is asked to close before the screen is pushed.
    emit cerrarSolicitado();
    if (navegador) {
        navegador->apilar(pantalla);
    } else {
        // Without a navigator nobody owns the new screen, so it is deleted here.
        delete pantalla;
    }
}

MenuLateral::MenuLateral(QWidget* pantalla) : QWidget(pantalla) {
    setObjectName(QStringLiteral("menuLateral"));
    setFocusPolicy(Qt::StrongFocus);
    _drawer = new AppDrawer(this);
    connect(_drawer, &AppDrawer::cerrarSolicitado, this, &MenuLateral::cerrar);
    // Watches the parent screen's resizes so the overlay can keep covering it.
    pantalla->installEventFilter(this);
    hide();
}

void MenuLateral::abrir() {
    // The drawer is rebuilt on each opening so it reflects the current user; then the overlay is
    // placed, shown, raised above its siblings and focused so that Escape reaches it.
    _drawer->reconstruir();
    _colocar();
    show();
    raise();
    setFocus();
}

void MenuLateral::cerrar() { hide(); }

void MenuLateral::_colocar() {
    setGeometry(parentWidget()->rect());
    // The drawer is at most kAncho wide and always leaves 56 px of backdrop, with a width of 0 at
    // least; in a 300 px window it is never wider than 244.
    _drawer->setGeometry(0, 0, qMin(AppDrawer::kAncho, qMax(0, width() - 56)), height());
}

bool MenuLateral::eventFilter(QObject* objeto, QEvent* evento) {
    // A hidden overlay is not moved, because abrir places it again anyway.
    if (objeto == parentWidget() && evento->type() == QEvent::Resize && isVisible()) _colocar();
    return QWidget::eventFilter(objeto, evento);
}

void MenuLateral::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Translucent black backdrop, with alpha 138 out of 255.
    p.fillRect(rect(), QColor(0, 0, 0, 138));
}

void MenuLateral::mousePressEvent(QMouseEvent* evento) {
    // Only the backdrop receives the presses that the drawer does not take.
    cerrar();
    evento->accept();
}

void MenuLateral::keyPressEvent(QKeyEvent* evento) {
    // Escape closes the menu, and other keys go to QWidget.
    if (evento->key() == Qt::Key_Escape) {
        cerrar();
        return;
    }
    QWidget::keyPressEvent(evento);
}

}  // namespace korvan
