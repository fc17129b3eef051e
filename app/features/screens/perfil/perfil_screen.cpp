/*
 * Builds the signed-in user's profile page and runs the flows that pick, draw, save and view its
 * documents. The page has a round photo avatar, the user's name and role, six cards of personal
 * data, and a list of three documents. State lives in _filas, one FilaDocumento per document type
 * keyed by the type string. After construction, every change to a row goes through mostrar, which
 * sends the photo to the avatar and the other types to the list. Loading starts from a zero timer,
 * and taps launch Flujos coroutines tied to the screen. Without a current user, only a message
 * page is built.
 */
#include "screens/perfil/perfil_screen.h"

#include "models/user_model.h"
#include "plataforma/servicios_plataforma.h"
#include "providers/user_provider.h"
#include "providers/usuario_documento_provider.h"
#include "repositories/usuario_documento_repository.h"
#include "screens/pantallas_comun.h"
#include "widgets/disposicion_pantalla.h"
#include "screens/perfil/visor_documento.h"
#include "theme.h"
#include "utils/archivo_elegido.h"
#include "utils/diagnostico.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/capa_modal.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/panel_firma.h"
#include "widgets/tarjeta.h"

#include <QBuffer>
#include <QGridLayout>
#include <QImageReader>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace korvan {

// Static coroutines that reach the screen only through `yo`. Each await of a dialog, a file pick
// or the provider goes through mostrada, so a screen closed meanwhile ends the flow with
// TareaAbandonada before the screen is touched again.
struct PerfilScreen::Flujos {
    using Yo = Dueno<PerfilScreen>;
    static QCoro::Task<> seleccionarDocumento(Yo yo, QString tipo);
    static QCoro::Task<> seleccionarFirma(Yo yo);
    static QCoro::Task<> guardar(Yo yo, UsuarioDocumentoModel documento);
    static QCoro::Task<> firmarEnPantalla(Yo yo);
};


namespace {

namespace tiposDocumento = TipoDocumentoUsuario;
using EstadoDocumento = PerfilScreen::FilaDocumento::Estado;

// Prefix of the diagnostic lines that cargarTipo writes.
const QString kEtiquetaPerfil = QStringLiteral("PERFIL: ");

// Text of a row's second column. A present document shows its file name, or "Archivo cargado" when
// the model has none. The trailing empty return covers a value outside the four enumerators.
QString segundaLineaDocumento(const PerfilScreen::FilaDocumento& f) {
    switch (f.estado) {
    case EstadoDocumento::cargando: return QStringLiteral("Cargando...");
    case EstadoDocumento::vacio: return QStringLiteral("Sin archivo");
    case EstadoDocumento::ilegible: return QStringLiteral("No se pudo leer el documento.");
    case EstadoDocumento::presente: return f.documento->nombreArchivo.value_or(QStringLiteral("Archivo cargado"));
    }
    return {};
}

// One card of the personal information: icon, label and value.
QWidget* tarjetaDatoPerfil(Icono icon, const QString& etiqueta, const QString& valor) {
    auto* tarjeta = new Tarjeta(14, sombraDeElevacion(1), 14);
    auto* fila = new QHBoxLayout;
    fila->setSpacing(12);
    fila->addWidget(new IconoTenido(icono(icon), 22, QColor(colores::naranjaPrimario)), 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(etiquetaTexto(etiqueta, fuente(12), QColor(colores::grisTexto)));
    textos->addWidget(new TextoAjustado(valor, fuente(15, QFont::DemiBold), QColor(colores::textoPrincipal)));
    fila->addLayout(textos, 1);
    static_cast<QBoxLayout*>(tarjeta->layout())->addLayout(fila);
    // Label and value are read as one, for example "Correo: No registrado" when the user has no
    // e-mail.
    tarjeta->setAccessibleName(etiqueta + QStringLiteral(": ") + valor);
    return tarjeta;
}

// Returns a null pixmap, which the avatar draws as the person icon, in three cases: no document, a
// MIME type not starting with "image/", or bytes that don't decode. A missing MIME type counts as
// an empty string, so it fails the prefix test.
QPixmap fotoDePerfil(const std::optional<UsuarioDocumentoModel>& documento, int lado) {
    if (!documento || !documento->mimeType.value_or(QString()).startsWith(QStringLiteral("image/"))) return {};
    QBuffer buffer;
    buffer.setData(documento->contenido);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lector(&buffer);
    // Applies the orientation stored in the image, so a photo taken rotated is decoded upright.
    lector.setAutoTransform(true);
    const QImage imagen = lector.read();
    if (imagen.isNull()) return {};
    // The result covers a lado×lado square, with one side possibly longer. For example, a 400×300
    // image at lado 208 becomes 277×208.
    return QPixmap::fromImage(imagen.scaled(lado, lado, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
}

}  // namespace

// Two absent documents are equal and one absent differs. Present documents compare only id, file
// name, MIME type, date and bytes, so the owner and type fields of the model don't count.
bool PerfilScreen::FilaDocumento::operator==(const FilaDocumento& o) const {
    const auto mismoDocumento = [](const auto& a, const auto& b) {
        if (a.has_value() != b.has_value()) return false;
        return !a || (a->id == b->id && a->nombreArchivo == b->nombreArchivo && a->mimeType == b->mimeType &&
                      a->fechaActualizacion == b->fechaActualizacion && a->contenido == b->contenido);
    };
    return tipo == o.tipo && etiqueta == o.etiqueta && estado == o.estado && mismoDocumento(documento, o.documento);
}

// --- AvatarPerfil ---

AvatarPerfil::AvatarPerfil(QWidget* padre) : QWidget(padre), _giro(new QTimer(this)) {
    setObjectName(QStringLiteral("avatarPerfil"));
    setAccessibleName(QStringLiteral("Foto de perfil"));
    setCursor(Qt::PointingHandCursor);
    // Fixed at 112×112: the 104 circle plus 4 on each side, which holds its 3-wide ring.
    setFixedSize(sizeHint());
    _giro->setInterval(40);
    // The arc advances 24 degrees every 40 ms, so one full turn takes 15 ticks, or 600 ms.
    connect(_giro, &QTimer::timeout, this, [this] {
        _angulo = (_angulo + 24) % 360;
        update();
    });
    // Started at once because _cargando starts true; establecer stops it when loading ends.
    _giro->start();

    auto* camara = new QToolButton(this);
    camara->setObjectName(QStringLiteral("botonCamara"));
    camara->setToolTip(QStringLiteral("Cambiar foto"));
    camara->setIcon(iconoTenido(icono(Icono::camara), Qt::white));
    camara->setIconSize(QSize(18, 18));
    camara->setFixedSize(34, 34);
    // The menu opens on press. Its single entry emits cambiarFoto, the same signal a tap on the
    // circle gives.
    camara->setPopupMode(QToolButton::InstantPopup);
    // A radius of 17, half the 34 side, makes the button round; the menu arrow is hidden.
    camara->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 2px solid white; border-radius: 17px; }"
                                         "QToolButton::menu-indicator { image: none; }")
                              .arg(QColor(colores::naranjaPrimario).name()));
    auto* menu = new QMenu(camara);
    menu->addAction(QStringLiteral("Cambiar foto"), this, &AvatarPerfil::cambiarFoto);
    camara->setMenu(menu);
    // Bottom right corner of the 112 square, which puts the button at (78, 78).
    camara->move(width() - camara->width(), height() - camara->height());
}

// The photo is decoded at twice the diameter, 208. The timer runs only while cargando is true, so
// repaints stop once loading ends. A call with true and no photo shows the icon under the turning
// arc.
void AvatarPerfil::establecer(bool cargando, const std::optional<UsuarioDocumentoModel>& foto) {
    _cargando = cargando;
    _foto = fotoDePerfil(foto, kDiametro * 2);
    if (_cargando) {
        _giro->start();
    } else {
        _giro->stop();
    }
    update();
}

void AvatarPerfil::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The circle is inset by 4 so the 3-wide pen stays inside the widget.
    const QRectF circulo(4, 4, kDiametro, kDiametro);
    p.setPen(QPen(QColor(colores::naranjaPrimario), 3));
    p.setBrush(QColor(0xE8EDF3));
    p.drawEllipse(circulo);
    if (!_foto.isNull()) {
        QPainterPath recorte;
        // The photo is clipped to the circle shrunk by 2, so it stays inside the orange ring.
        recorte.addEllipse(circulo.adjusted(2, 2, -2, -2));
        p.save();
        p.setClipPath(recorte);
        p.drawPixmap(circulo.adjusted(2, 2, -2, -2).toRect(), _foto);
        p.restore();
    } else {
        // The person icon is half the diameter, 52, and is centred on (56, 56), so its top-left
        // corner falls at (30, 30).
        const int lado = kDiametro / 2;
        p.drawPixmap(QPointF(circulo.center().x() - lado / 2.0, circulo.center().y() - lado / 2.0),
                     pixmapTenido(icono(Icono::persona), lado, QColor(colores::azulOscuro), devicePixelRatioF()));
    }
    if (_cargando) {
        p.setPen(QPen(QColor(colores::naranjaOscuro), 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Drawn last so it lies over the photo or the icon. Qt angles are in sixteenths of a
        // degree, and the start is negated so the 100-degree arc moves clockwise as _angulo grows.
        p.drawArc(QRectF(circulo.center().x() - 14, circulo.center().y() - 14, 28, 28), -_angulo * 16, 100 * 16);
    }
}

void AvatarPerfil::mouseReleaseEvent(QMouseEvent* evento) {
    const QPointF centro(4 + kDiametro / 2.0, 4 + kDiametro / 2.0);
    // Only a left release within 52 of the centre (56, 56) counts. A release at (2, 2), about 76
    // away in the widget's corner, is ignored.
    if (evento->button() == Qt::LeftButton && QLineF(centro, evento->position()).length() <= kDiametro / 2.0) {
        emit cambiarFoto();
    }
}

// --- PerfilScreen ---

PerfilScreen::PerfilScreen(UserProvider& usuarios, UsuarioDocumentoRepository& repositorio,
                           UsuarioDocumentoProvider& documentos, plataforma::SelectorArchivos& selector, QWidget* padre)
    : QWidget(padre), _usuarios(&usuarios), _repositorio(repositorio), _documentos(&documentos), _selector(selector) {
    setObjectName(QStringLiteral("perfilScreen"));
    aplicarFondoPantalla(this);
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);

    // With no current user, _avatar and _lista stay null, _usuarioId stays empty and no load is
    // scheduled, so lista() and avatar() return null.
    const std::optional<UserModel> actual = usuarios.usuarioActual();
    if (!actual) {
        disposicion->addWidget(paginaMensaje(QStringLiteral("Mi Perfil"), QStringLiteral("No hay un usuario activo.")));
        return;
    }
    disposicion->addWidget(new BarraTitulo(QStringLiteral("Mi Perfil")));
    _usuarioId = actual->id;
    for (const auto& [t, etiqueta] : {std::pair{tiposDocumento::foto, QStringLiteral("Foto")},
                                      std::pair{tiposDocumento::carnet, QStringLiteral("Carnet")},
                                      std::pair{tiposDocumento::seguridadSocial, QStringLiteral("Seguridad social")},
                                      std::pair{tiposDocumento::firma, QStringLiteral("Firma")}}) {
        // Every type starts as cargando. The photo's row feeds the avatar, not the list.
        _filas[t] = FilaDocumento{t, etiqueta, EstadoDocumento::cargando, std::nullopt};
    }

    auto* desplazable = new QScrollArea;
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setWidgetResizable(true);
    // Transparent, so the screen's background shows through the scrolled page.
    desplazable->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* pagina = new QWidget;
    auto* cuerpo = new QVBoxLayout(pagina);
    cuerpo->setContentsMargins(20, 24, 20, 24);
    cuerpo->setSpacing(14);
    desplazable->setWidget(pagina);
    disposicion->addWidget(desplazable, 1);

    _avatar = new AvatarPerfil;
    // A tap on the avatar takes the same path as picking the photo's row.
    connect(_avatar, &AvatarPerfil::cambiarFoto, this, [this] { tocar(tiposDocumento::foto); });
    cuerpo->addWidget(_avatar, 0, Qt::AlignHCenter);
    auto* nombre = new TextoAjustado(nombreVisible(*actual), fuente(22, QFont::Bold), QColor(colores::textoPrincipal), 0,
                                     Qt::AlignHCenter);
    nombre->setObjectName(QStringLiteral("nombrePerfil"));
    cuerpo->addWidget(nombre);
    auto* cargo = new TextoAjustado(cargoVisible(*actual), fuente(15, QFont::DemiBold), QColor(colores::naranjaOscuro), 0,
                                    Qt::AlignHCenter);
    cargo->setObjectName(QStringLiteral("cargoPerfil"));
    cuerpo->addWidget(cargo);

    cuerpo->addSpacing(8);
    cuerpo->addWidget(new TituloSeccion(QStringLiteral("Información personal"), icono(Icono::persona)));
    auto* datos = new QGridLayout;
    datos->setSpacing(4);
    const QString noRegistrado = QStringLiteral("No registrado");
    const QList<QWidget*> tarjetas{
        tarjetaDatoPerfil(Icono::persona, QStringLiteral("Nombre"), nombreVisible(*actual)),
        tarjetaDatoPerfil(Icono::informacion, QStringLiteral("Cargo"), cargoVisible(*actual)),
        tarjetaDatoPerfil(Icono::persona, QStringLiteral("Usuario"), actual->usuario),
        tarjetaDatoPerfil(Icono::informacion, QStringLiteral("Empresa"), actual->empresa),
        tarjetaDatoPerfil(Icono::informacion, QStringLiteral("Correo"), actual->correo.value_or(noRegistrado)),
        tarjetaDatoPerfil(Icono::celular, QStringLiteral("Teléfono"), actual->telefono.value_or(noRegistrado)),
    };
    // Index i goes to row i / 2, column i % 2, so the six cards fill three rows; "Correo" (index
    // 4) lands at row 2, column 0.
    for (int i = 0; i < tarjetas.size(); ++i) datos->addWidget(tarjetas[i], i / 2, i % 2);
    cuerpo->addLayout(datos);

    cuerpo->addSpacing(8);
    cuerpo->addWidget(new TituloSeccion(QStringLiteral("Documentos y archivos"), icono(Icono::documento)));
    Lista::Propiedades propiedades;
    propiedades.columnas = {
        {QStringLiteral("Documento"), [](const FilaDocumento& f) { return f.etiqueta; }},
        {QStringLiteral("Archivo"), [](const FilaDocumento& f) { return segundaLineaDocumento(f); }},
    };
    propiedades.clave = [](const FilaDocumento& f) { return f.tipo; };
    // Actions depend on the state. A present document gets "Ver" and "Reemplazar", a loading row
    // gets none, and an empty or unreadable row gets one arrow button that picks a file.
    propiedades.acciones = [this](const FilaDocumento& f) -> QList<AccionFila> {
        if (f.estado == EstadoDocumento::presente) {
            // Copied into the "Ver" closure, so it opens the document as it was when the row's
            // actions were built.
            const UsuarioDocumentoModel documento = *f.documento;
            return {{.texto = QStringLiteral("Ver"), .alPulsar = [this, documento] { ver(documento); }},
                    {.texto = QStringLiteral("Reemplazar"), .alPulsar = [this, t = f.tipo] { tocar(t); }}};
        }
        if (f.estado == EstadoDocumento::cargando) return {};
        return {{.icono = icono(Icono::flecha), .ayuda = QStringLiteral("Seleccionar archivo"),
                 .alPulsar = [this, t = f.tipo] { tocar(t); }}};
    };
    // Unlike the actions, a tap picks a file even on a row still loading.
    propiedades.alTocar = [this](const FilaDocumento& f) {
        if (f.estado == EstadoDocumento::presente) {
            ver(*f.documento);
        } else {
            tocar(f.tipo);
        }
    };
    _lista = new Lista(propiedades);
    _lista->setObjectName(QStringLiteral("listaDocumentos"));
    cuerpo->addWidget(_lista);
    cuerpo->addStretch(1);
    // Before anything is read, the list shows three loading rows and the avatar shows its arc.
    actualizarLista();
    _avatar->establecer(true, std::nullopt);

    // The documents are read once the page has been drawn.
    QTimer::singleShot(0, this, &PerfilScreen::cargar);
}

void PerfilScreen::tocar(const QString& t) {
    // A present document's "Reemplazar" and a missing one's pick take the same way.
    if (t == tiposDocumento::firma) {
        // The signature first offers upload or drawing; the other types go straight to the file
        // pick.
        lanzarAccion(this, &Flujos::seleccionarFirma, QStringLiteral("PERFIL: "));
    } else {
        // The type is captured by value, since the flow outlives this call.
        lanzarAccion(this, [t](Flujos::Yo yo) { return Flujos::seleccionarDocumento(yo, t); }, QStringLiteral("PERFIL: "));
    }
}

void PerfilScreen::ver(const UsuarioDocumentoModel& documento) {
    // The viewer is awaited through mostrada, so closing the screen during a view ends the flow.
    lanzarAccion(this, [documento](Flujos::Yo yo) { return mostrada(yo, visualizarDocumento(&yo.objeto(), documento)); }, QStringLiteral("PERFIL: "));
}

std::optional<UsuarioDocumentoModel> PerfilScreen::documento(const QString& t) const {
    // find rather than [], so a lookup of an unknown type adds no row and yields nullopt.
    const auto it = _filas.find(t);
    return it == _filas.end() ? std::nullopt : it->second.documento;
}

bool PerfilScreen::cargando(const QString& t) const {
    const auto it = _filas.find(t);
    // False for a type the screen doesn't hold.
    return it != _filas.end() && it->second.estado == EstadoDocumento::cargando;
}

void PerfilScreen::cargar() {
    // Reads the four types one after another within this single call; each read ends in mostrar.
    for (const QString& t : {tiposDocumento::foto, tiposDocumento::carnet, tiposDocumento::seguridadSocial, tiposDocumento::firma}) cargarTipo(t);
}

void PerfilScreen::cargarTipo(const QString& t) {
    try {
        // A synchronous read from the local repository. Any exception marks the row ilegible and
        // logs the type with the error's text.
        std::optional<UsuarioDocumentoModel> d = _repositorio.obtenerPorTipo(_usuarioId, t);
        if (t == tiposDocumento::foto) {
            // On success, only the photo's read is logged, with the user id and the byte count, or
            // "sin foto" when there is none.
            diagnostico::escribir(diagnostico::categoria::usuarios(), kEtiquetaPerfil, QStringLiteral("foto de perfil"),
                                  {{QStringLiteral("USUARIO"), _usuarioId},
                                   {QStringLiteral("TAMANO"), d ? QString::number(d->contenido.size()) : QStringLiteral("sin foto")}});
        }
        mostrar(t, d ? EstadoDocumento::presente : EstadoDocumento::vacio, std::move(d));
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::usuarios(), kEtiquetaPerfil, QStringLiteral("no se pudo leer el documento ") + t + QStringLiteral(": ") +
                                                textoForma(std::current_exception()));
        mostrar(t, EstadoDocumento::ilegible, std::nullopt);
    }
}

void PerfilScreen::mostrar(const QString& t, EstadoDocumento estado, std::optional<UsuarioDocumentoModel> documento) {
    // [] creates the row when the type has none yet.
    FilaDocumento& fila = _filas[t];
    fila.estado = estado;
    fila.documento = std::move(documento);
    if (t == tiposDocumento::foto) {
        // The avatar's arc shows only while the state is cargando.
        _avatar->establecer(estado == EstadoDocumento::cargando, fila.documento);
    } else {
        actualizarLista();
    }
}

void PerfilScreen::actualizarLista() {
    if (!_lista) return;
    // Rows are rebuilt in a fixed order: carnet, seguridad social, firma. The photo never appears
    // in the list.
    _lista->establecerFilas({_filas[tiposDocumento::carnet], _filas[tiposDocumento::seguridadSocial], _filas[tiposDocumento::firma]});
}

QCoro::Task<> PerfilScreen::Flujos::seleccionarDocumento(Yo yo, QString t) {
    QPointer<UserProvider> usuarios = yo->_usuarios;
    const std::optional<UserModel> actual = usuarios ? usuarios->usuarioActual() : std::nullopt;
    // The provider is held through QPointer and checked. No user, or a user not allowed to edit
    // the profile's documents, ends the flow without a message.
    if (!actual || !usuarios->puedeEditarDocumentoPerfil(actual->id)) co_return;
    // The signature's file dialog omits webp.
    const QStringList extensiones = t == tiposDocumento::firma
                                        ? QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("pdf")}
                                        : QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                                      QStringLiteral("webp"), QStringLiteral("pdf")};
    auto eleccion = yo->_selector.abrirArchivo(QStringLiteral("Seleccionar archivo"), extensiones);
    // If the screen closed while the dialog was open, the flow stops even when a file was chosen.
    // An empty result means the pick was cancelled.
    const std::optional<QString> ruta = co_await mostrada(yo, std::move(eleccion));
    if (!ruta) co_return;

    std::optional<ArchivoElegido> archivo;
    QString error;
    try {
        archivo = leerArchivoElegido(*ruta);
    } catch (...) {
        error = textoParaUsuario(std::current_exception());
    }
    // When nothing was read, the notice with the read error's text is awaited and the flow ends
    // without saving.
    if (!archivo) {
        auto aviso = mostrarMensaje(&yo.objeto(), error, {.error = true});
        co_await mostrada(yo, std::move(aviso));
        co_return;
    }
    // The user id comes from the user read at the start of the flow; the MIME type is derived from
    // the file name.
    auto guardado = guardar(yo, {.usuarioId = actual->id,
                                 .tipoDocumento = t,
                                 .nombreArchivo = archivo->nombre,
                                 .mimeType = obtenerMimeType(archivo->nombre),
                                 .contenido = std::move(archivo->bytes),
                                 .fechaActualizacion = FechaHora::ahora()});
    // Awaited directly, since guardar's own awaits already go through mostrada.
    co_await std::move(guardado);
}

QCoro::Task<> PerfilScreen::Flujos::guardar(Yo yo, UsuarioDocumentoModel documento) {
    QPointer<UsuarioDocumentoProvider> documentos = yo->_documentos;
    // If the provider is gone, nothing is saved and no message is shown.
    if (!documentos) co_return;
    std::optional<UsuarioDocumentoModel> guardado;
    QString error;
    try {
        auto tarea = documentos->guardarDocumentoConSync(documento);
        guardado = co_await mostrada(yo, std::move(tarea));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = textoParaUsuario(std::current_exception());
    }
    if (!guardado) {
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("No fue posible guardar el documento: ") + error, {.error = true});
        co_await mostrada(yo, std::move(aviso));
        co_return;
    }
    // The row is updated from the returned model's own type, so a saved photo goes to the avatar.
    yo->mostrar(guardado->tipoDocumento, EstadoDocumento::presente, guardado);
}

QCoro::Task<> PerfilScreen::Flujos::seleccionarFirma(Yo yo) {
    QPointer<UserProvider> usuarios = yo->_usuarios;
    const std::optional<UserModel> actual = usuarios ? usuarios->usuarioActual() : std::nullopt;
    if (!actual || !usuarios->puedeEditarDocumentoPerfil(actual->id)) co_return;

    // The values the sheet ends with for each option. Cancelling yields neither value, so the flow
    // ends.
    constexpr int kSubir = 10;
    constexpr int kDibujar = 11;
    auto* opciones = new QWidget;
    auto* lista = new QVBoxLayout(opciones);
    lista->setContentsMargins(0, 0, 0, 0);
    lista->setSpacing(8);
    QList<std::pair<QPushButton*, int>> botones;
    for (const auto& [titulo, detalle, valor, icon] :
         {std::tuple{QStringLiteral("Subir firma"), QStringLiteral("PNG, JPG o PDF"), kSubir, Icono::documento},
          std::tuple{QStringLiteral("Firmar en pantalla"), QStringLiteral("Dibuja tu firma con el dedo"), kDibujar, Icono::lapiz}}) {
        // Title and detail share one button, on two lines.
        auto* boton = new QPushButton(iconoTenido(icono(icon), QColor(colores::azulOscuro)), titulo + u'\n' + detalle);
        boton->setObjectName(valor == kSubir ? QStringLiteral("opcionSubirFirma") : QStringLiteral("opcionFirmarEnPantalla"));
        boton->setFlat(true);
        boton->setIconSize(QSize(26, 26));
        boton->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 14px; min-height: 52px; }"));
        lista->addWidget(boton);
        botones << std::pair{boton, valor};
    }
    auto* hoja = new CapaModal(&yo.objeto(), {.titulo = QStringLiteral("Firma"),
                                               .cuerpo = opciones,
                                               .botones = {{QStringLiteral("Cancelar"), CapaModal::Rol::cancelar}},
                                               .posicion = CapaModal::Posicion::abajo});
    for (const auto& [boton, valor] : botones) {
        // Each option's click ends the sheet with its own value.
        connect(boton, &QPushButton::clicked, hoja, [hoja, valor] { hoja->terminar(valor); });
    }
    auto espera = ejecutar(hoja);
    const std::optional<int> eleccion = co_await mostrada(yo, std::move(espera));
    if (eleccion == kSubir) {
        // Goes through seleccionarDocumento, which checks the permission again and offers the
        // signature's narrower extensions.
        auto subir = seleccionarDocumento(yo, tiposDocumento::firma);
        co_await std::move(subir);
    } else if (eleccion == kDibujar) {
        auto dibujar = firmarEnPantalla(yo);
        co_await std::move(dibujar);
    }
}

QCoro::Task<> PerfilScreen::Flujos::firmarEnPantalla(Yo yo) {
    auto* panel = new PanelFirma;
    // Shared between the button callback and this coroutine, so bytes exported inside the callback
    // are still readable after the dialog ends.
    auto png = std::make_shared<QByteArray>();
    auto* dialogo = new CapaModal(
        &yo.objeto(), {.titulo = QStringLiteral("Firmar en pantalla"),
                       .cuerpo = panel,
                       .botones = {{QStringLiteral("Limpiar")},
                                   {QStringLiteral("Cancelar"), CapaModal::Rol::cancelar},
                                   {QStringLiteral("Guardar firma"), CapaModal::Rol::principal}},
                       .ancho = CapaModal::anchoParaCuerpo(PanelFirma::kAncho),
                       .alPulsar = [panel, png](int boton) {
                           // Buttons are numbered by position: 0 Limpiar, 1 Cancelar, 2 Guardar
                           // firma. Limpiar clears the pad and returns false.
                           if (boton == 0) {
                               panel->limpiar();
                               return false;
                           }
                           // Any button other than Guardar returns true. Guardar returns false on
                           // an empty pad or an empty export, and true once PNG bytes exist.
                           if (boton != 2) return true;
                           if (panel->vacio()) return false;
                           *png = panel->exportarPng();
                           return !png->isEmpty();
                       }});
    auto espera = ejecutar(dialogo);
    const std::optional<int> boton = co_await mostrada(yo, std::move(espera));
    QPointer<UserProvider> usuarios = yo->_usuarios;
    // The user is read again after the dialog, since the holder may have gone meanwhile.
    const std::optional<UserModel> actual = usuarios ? usuarios->usuarioActual() : std::nullopt;
    // The signature is saved only when Guardar closed the dialog with bytes and a user is still
    // current.
    if (boton != 2 || png->isEmpty() || !actual) co_return;
    auto guardado = guardar(yo, {.usuarioId = actual->id,
                                 .tipoDocumento = tiposDocumento::firma,
                                 .nombreArchivo = QStringLiteral("firma_") + actual->id + QStringLiteral(".png"),
                                 .mimeType = QStringLiteral("image/png"),
                                 .contenido = *png,
                                 .fechaActualizacion = FechaHora::ahora()});
    co_await std::move(guardado);
    // Re-reads the signature from the local table after the save. This also runs after a failed
    // save's notice, because guardar then returns normally, while TareaAbandonada from a closed
    // screen skips it.
    yo->cargarTipo(tiposDocumento::firma);
}

}  // namespace korvan
