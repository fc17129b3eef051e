/*
 * Builds the general laboratory report screen for one item in service and runs its load, save, PDF
 * and photo flows. The screen first shows a busy page; its first paint starts `cargar`, which
 * looks up the item's request, company, site, contact and any stored report, then swaps in the
 * form and fills it from that report. The ticks, the state, the text fields and the photos are
 * kept in `_selecciones`, `_estadoEquipo`, the widgets and `_fotos`/`_miniaturas`, and
 * `_formulario` snapshots them for a save. `_guardando` and `_cargando` gate every action, and
 * `_aplicarOcupado` disables the inputs while a save runs. The PDF can only be made once a report
 * is held in `_informe`, from a save or from the load.
 */
#include "screens/laboratorio/informe_general_laboratorio_screen.h"

#include "informes/informe_laboratorio_pdf_service.h"
#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/informe_laboratorio_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/ubicacion_provider.h"
#include "raiz_app.h"
#include "navegador.h"
#include "repositories/id_registro.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/pantallas_comun.h"
#include "screens/servicios/contexto_detalle_servicio.h"
#include "theme.h"
#include "utils/adjunto.h"
#include "utils/base64.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/formato.h"
#include "utils/nombre_archivo.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/tarjeta.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace korvan {

namespace ril = reglas_informe_lab;

// The screen's coroutines, as static members that get the screen through `Yo`. The public methods
// start them with `lanzarAccion` and `kEtiquetaInformeGeneral`, and each step after an await goes
// through `yo`.
struct InformeGeneralLaboratorioScreen::Flujos {
    using Yo = Dueno<InformeGeneralLaboratorioScreen>;
    static QCoro::Task<> cargar(Yo yo);
    static QCoro::Task<> guardar(Yo yo);
    static QCoro::Task<> generarPdf(Yo yo);
    static QCoro::Task<> agregarFotografia(Yo yo, bool camara);
};

namespace {

// The label used by every action launch and every diagnostic entry written from this screen.
const QString kEtiquetaInformeGeneral = QStringLiteral("INFORME LABORATORIO: ");
// The widest the form grows. Wider pages leave the space on both sides (see the centring row in
// `_construirFormulario`).
constexpr int kAnchoFormularioInformeLab = 980;
// Passed to `SelectorAdjuntos::fotoConAncho` together with `kCalidadFoto` for every photo added
// from the file selector.
constexpr int kLadoFoto = 1920;
constexpr int kCalidadFoto = 75;

// Blank means absent or only whitespace, so "  " counts as blank just as nullopt does.
bool enBlancoPantalla(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }

// Gives "-" for a blank value and otherwise the text exactly as stored, untrimmed.
QString valorODguion(const std::optional<QString>& t) { return enBlancoPantalla(t) ? QStringLiteral("-") : *t; }

// A text field of `lineas` lines.
QPlainTextEdit* campoLineas(int lineas, const QString& nombre) {
    auto* campo = new QPlainTextEdit;
    campo->setObjectName(nombre);
    campo->setTabChangesFocus(true);
    const QFontMetrics m(campo->font());
    // The height fits `lineas` lines plus 18 px for frame and margins. For example, a line spacing
    // of 17 with 4 lines gives 86 px.
    campo->setFixedHeight(m.lineSpacing() * lineas + 18);
    return campo;
}

QLabel* textoPlano(const QString& texto, const QFont& f, QRgb color) {
    auto* etiqueta = new QLabel(texto);
    etiqueta->setTextFormat(Qt::PlainText);
    etiqueta->setWordWrap(true);
    etiqueta->setFont(f);
    // The colour is written as hex padded to six digits, so 0x263238 gives "color: #263238;".
    etiqueta->setStyleSheet(QStringLiteral("color: #%1;").arg(color, 6, 16, QLatin1Char('0')));
    return etiqueta;
}

// A photo cropped to fill a square tile, with its delete button in the top right corner.
class MosaicoFoto : public QWidget {
public:
    // The tile draws `miniatura` itself. `eliminar` runs when its corner button is clicked.
    MosaicoFoto(QPixmap miniatura, std::function<void()> eliminar, QWidget* padre = nullptr)
        : QWidget(padre), _miniatura(std::move(miniatura)) {
        setMinimumSize(120, 120);
        QSizePolicy politica(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Height for width, together with `heightForWidth` returning the width, keeps every tile
        // square within its grid cell.
        politica.setHeightForWidth(true);
        setSizePolicy(politica);
        auto* borrar = new QToolButton(this);
        borrar->setObjectName(QStringLiteral("eliminarFoto"));
        borrar->setIcon(iconoTenido(icono(Icono::papelera), Qt::white));
        borrar->setToolTip(QStringLiteral("Eliminar fotografía"));
        borrar->setAutoRaise(true);
        borrar->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,140); border-radius: 14px; }"));
        borrar->setFixedSize(28, 28);
        // The callback is moved into the lambda, so the tile owns it for as long as the button
        // exists.
        QObject::connect(borrar, &QToolButton::clicked, this, [eliminar = std::move(eliminar)] { eliminar(); });
        _borrar = borrar;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override { return ancho; }
    QSize sizeHint() const override { return {220, 220}; }

protected:
    // Keeps the delete button 6 px from the top and right edges after every resize.
    void resizeEvent(QResizeEvent*) override { _borrar->move(width() - _borrar->width() - 6, 6); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath recorte;
        recorte.addRoundedRect(QRectF(rect()), 10, 10);
        p.setClipPath(recorte);
        p.fillRect(rect(), QColor(0xECEFF1));
        if (_miniatura.isNull()) return;
        // Cropped to fill: the picture's middle square as large as the tile.
        const QSizeF origen = _miniatura.deviceIndependentSize();
        // The larger of the two ratios scales the picture to cover the tile. For a 480x320 picture
        // in a 200x200 tile: escala = max(0.417, 0.625) = 0.625, so the visible part is 320x320
        // and the source starts at x = 80, y = 0, which is the middle square.
        const qreal escala = std::max(width() / origen.width(), height() / origen.height());
        const QSizeF visible(width() / escala, height() / escala);
        const QRectF fuente((origen.width() - visible.width()) / 2, (origen.height() - visible.height()) / 2, visible.width(),
                            visible.height());
        // The source rectangle is in the pixmap's own pixels, so logical sizes are multiplied by
        // its device pixel ratio.
        const qreal dpr = _miniatura.devicePixelRatio();
        p.drawPixmap(QRectF(rect()), _miniatura,
                     QRectF(fuente.topLeft() * dpr, fuente.size() * dpr));
    }

private:
    QPixmap _miniatura;
    QToolButton* _borrar;
};

// The tappable header of a collapsible card: as large as its title, summary and arrow ask (the
// widget's size follows its layout), drawn by them alone.
class CabeceraPlegable : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // `QAbstractButton::paintEvent` is pure virtual, so this empty override is needed to create
    // the header at all. The title, summary and arrow children do the drawing.
    void paintEvent(QPaintEvent*) override {}
};

// A small picture of a photo for its tile (decoded at a reduced size, within the reader's limits).
QPixmap miniaturaDe(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lector(&buffer);
    lector.setAutoTransform(true);
    // The allocation limit is in megabytes. A picture needing more fails to read, gives a null
    // pixmap, and its tile shows only the grey background.
    lector.setAllocationLimit(256);
    const QSize tamano = lector.size();
    // Only pictures wider than 480 are shrunk, to the smallest size that still covers 480x480. For
    // example, 1920x1080 becomes 853x480 and 1000x3000 becomes 480x1440.
    if (tamano.isValid() && tamano.width() > 480) lector.setScaledSize(tamano.scaled(480, 480, Qt::KeepAspectRatioByExpanding));
    return QPixmap::fromImage(lector.read());
}

}  // namespace

// --- TarjetaPlegable ---

TarjetaPlegable::TarjetaPlegable(const QString& titulo, QWidget* contenido, bool abierta, QWidget* padre)
    : QWidget(padre), _contenido(contenido) {
    setObjectName(QStringLiteral("tarjetaPlegable"));
    auto* columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    auto* marco = new QFrame;
    marco->setObjectName(QStringLiteral("marcoPlegable"));
    marco->setStyleSheet(QStringLiteral("QFrame#marcoPlegable { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }"));
    auto* interior = new QVBoxLayout(marco);
    interior->setContentsMargins(14, 10, 14, 10);
    interior->setSpacing(8);
    auto* cabecera = new CabeceraPlegable;
    cabecera->setObjectName(QStringLiteral("cabeceraPlegable"));
    cabecera->setCursor(Qt::PointingHandCursor);
    cabecera->setFocusPolicy(Qt::StrongFocus);
    auto* fila = new QHBoxLayout(cabecera);
    fila->setContentsMargins(0, 4, 0, 4);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    _titulo = textoPlano(titulo, fuente(15, QFont::Bold), colores::textoPrincipal);
    _resumen = textoPlano(QString(), fuente(13), colores::grisTextoOscuro);
    // Both labels and the arrow let mouse events through, so a click anywhere on the header
    // reaches the button and toggles the card.
    _titulo->setAttribute(Qt::WA_TransparentForMouseEvents);
    _resumen->setAttribute(Qt::WA_TransparentForMouseEvents);
    textos->addWidget(_titulo);
    textos->addWidget(_resumen);
    fila->addLayout(textos, 1);
    _flecha = new QLabel;
    _flecha->setAttribute(Qt::WA_TransparentForMouseEvents);
    fila->addWidget(_flecha, 0, Qt::AlignVCenter);
    _cabecera = cabecera;
    interior->addWidget(cabecera);
    interior->addWidget(contenido);
    columna->addWidget(marco);
    // Each click flips the current state, read back from the content's visibility.
    connect(cabecera, &QAbstractButton::clicked, this, [this] { establecerAbierta(!this->abierta()); });
    // Applying the initial state here also sets the first arrow picture.
    establecerAbierta(abierta);
}

void TarjetaPlegable::establecerResumen(const QString& resumen) { _resumen->setText(resumen); }
QString TarjetaPlegable::titulo() const { return _titulo->text(); }
QString TarjetaPlegable::resumen() const { return _resumen->text(); }
// `isHidden` rather than `isVisible`: it reports the card's own state even while the window or the
// card is not shown yet.
bool TarjetaPlegable::abierta() const { return !_contenido->isHidden(); }

void TarjetaPlegable::establecerAbierta(bool abierta) {
    _contenido->setVisible(abierta);
    // The "expandir" icon while open and the "flecha" icon while closed, tinted at the widget's
    // pixel ratio so it stays sharp.
    _flecha->setPixmap(pixmapTenido(icono(abierta ? Icono::expandir : Icono::flecha), 22, QColor(colores::grisTextoOscuro),
                                    devicePixelRatioF()));
}

// --- InformeGeneralLaboratorioScreen ---

InformeGeneralLaboratorioScreen::InformeGeneralLaboratorioScreen(EquipoEnServicioModel equipo, QWidget* padre)
    : QWidget(padre), _equipo(std::move(equipo)), _estadoEquipo(ril::estadosEquipo().front()), _disposicion(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("informeGeneralLaboratorioScreen"));
    aplicarFondoPantalla(this);
    _disposicion->setContentsMargins(0, 0, 0, 0);
    _disposicion->setSpacing(0);
    _barra = new BarraTitulo(QStringLiteral("Informe general de laboratorio"));
    _disposicion->addWidget(_barra);
    // A busy bar centred on an otherwise empty page. `_construirFormulario` removes this page and
    // the loading title bar.
    _pagina = new QWidget;
    auto* cargando = new QVBoxLayout(_pagina);
    cargando->addStretch(1);
    auto* barra = barraOcupado();
    barra->setFixedWidth(220);
    cargando->addWidget(barra, 0, Qt::AlignCenter);
    cargando->addStretch(1);
    _disposicion->addWidget(_pagina, 1);
}

// Empty once the bar is gone.
QString InformeGeneralLaboratorioScreen::tituloMostrado() const { return _barra ? _barra->titulo() : QString(); }

// The load starts once, on the first paint. The zero-delay timer lets the loading page be drawn
// first and keeps the load out of the paint event.
void InformeGeneralLaboratorioScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    if (_pintada) return;
    _pintada = true;
    QTimer::singleShot(0, this, [this] { lanzarAccion(this, &Flujos::cargar, kEtiquetaInformeGeneral); });
}

// Loads what the form shows. Any failure other than `TareaAbandonada` is kept and reported after
// the form is built, so the screen always ends with a form, filled with whatever was found.
QCoro::Task<> InformeGeneralLaboratorioScreen::Flujos::cargar(Yo yo) {
    std::exception_ptr error;
    try {
        // The request list is loaded and searched only when the item names a request. Otherwise
        // `_solicitud` stays empty and `generarPdf` refuses later.
        if (!enBlancoPantalla(yo->_equipo.solicitudId)) {
            const std::shared_ptr<SolicitudIngresoProvider> solicitudes = RaizApp::exigir(&yo.objeto()).compartido<SolicitudIngresoProvider>();
            auto carga = solicitudes->cargarSolicitudes();
            co_await mostrada(yo, std::move(carga));
            yo->_solicitud = solicitudes->obtenerPorId(*yo->_equipo.solicitudId);
        }
        RaizApp& raiz = RaizApp::exigir(&yo.objeto());
        // Reads an optional field of the request through a member pointer, or gives nullopt when
        // there is no request. It feeds `ril::resolver` below.
        const auto deSolicitud = [&yo](std::optional<QString> SolicitudIngresoModel::*campo) {
            return yo->_solicitud ? (*yo->_solicitud).*campo : std::nullopt;
        };
        // Each lookup uses the id that `ril::resolver` gives from the item's and the request's
        // values. Nothing is looked up when it gives none.
        if (const auto id = ril::resolver(yo->_equipo.empresaId, deSolicitud(&SolicitudIngresoModel::empresaId))) {
            yo->_empresa = raiz.buscar<EmpresaProvider>().buscarPorId(*id);
        }
        if (const auto id = ril::resolver(yo->_equipo.ubicacionId, deSolicitud(&SolicitudIngresoModel::ubicacionId))) {
            yo->_ubicacion = raiz.buscar<UbicacionProvider>().buscarPorId(*id);
        }
        if (const auto id = ril::resolver(yo->_equipo.contactoId, deSolicitud(&SolicitudIngresoModel::contactoId))) {
            yo->_contacto = raiz.buscar<ContactoProvider>().buscarPorId(*id);
        }
        // The stored report is found by the item's id, and only when that id is not blank.
        if (!enBlancoPantalla(yo->_equipo.id)) yo->_informe = raiz.buscar<InformeLaboratorioProvider>().obtenerPorEquipo(*yo->_equipo.id);
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    exigirMostrada(yo);
    // `_cargando` is cleared before building so the action methods accept input. The form is built
    // before `_cargarFormulario` because that method fills the widgets the build creates.
    yo->_cargando = false;
    yo->_construirFormulario();
    if (yo->_informe) yo->_cargarFormulario(*yo->_informe);
    if (error) {
        diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaInformeGeneral,
                              QStringLiteral("no fue posible cargar los datos: ") + diagnostico::textoDeExcepcion(error), {},
                              diagnostico::Nivel::error);
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("No fue posible cargar los datos: ") + textoParaUsuario(error), {.error = true});
        co_await std::move(aviso);
    }
}

// Replaces the loading page with the scrollable form. The order of the `plegable` calls below
// fixes the card indexes that `_actualizarResumenes` and `_mostrarCampoConError` rely on.
void InformeGeneralLaboratorioScreen::_construirFormulario() {
    const EquipoEnServicioModel& e = _equipo;
    // The title bar with the item's consecutive replaces the loading one.
    auto* barra = new BarraTitulo(QStringLiteral("Informe General LAB ") + e.consecutivo);
    // The old bar and page are taken out before the new bar is put at the top, so only one title
    // bar stays in the layout.
    retirarPartes(_disposicion, {_barra.data(), _pagina.data()});
    _barra = barra;
    _disposicion->insertWidget(0, barra);

    QVBoxLayout* columna = nullptr;
    // `paginaDesplazable` hands back, through `columna`, the column the form's content is added
    // to.
    QScrollArea* desplazable = paginaDesplazable(columna, QStringLiteral("paginaInformeLaboratorio"));
    _pagina = desplazable;
    _disposicion->addWidget(desplazable, 1);
    // The form at most kAnchoFormularioInformeLab wide, centred.
    auto* centro = new QHBoxLayout;
    columna->addLayout(centro);
    _contenido = new QWidget;
    _contenido->setMaximumWidth(kAnchoFormularioInformeLab);
    centro->addStretch(0);
    centro->addWidget(_contenido, 1);
    centro->addStretch(0);
    auto* formulario = new QVBoxLayout(_contenido);
    formulario->setContentsMargins(0, 0, 0, 0);
    formulario->setSpacing(14);

    // Builds a card of label/value lines, with "-" for blank values. When `ultimoValor` is given,
    // it adds an "OTS" line and returns that line's value label through it.
    const auto seccion = [](const QString& titulo, const std::vector<std::pair<QString, std::optional<QString>>>& lineas,
                            QLabel** ultimoValor = nullptr) {
        auto* cuerpo = new QWidget;
        auto* filas = new QVBoxLayout(cuerpo);
        filas->setContentsMargins(0, 0, 0, 0);
        filas->setSpacing(4);
        for (const auto& [etiqueta, valor] : lineas) filas->addWidget(lineaDato(etiqueta, valorODguion(valor)));
        if (ultimoValor) {
            // A line whose value follows a field (the work order).
            auto* linea = new QWidget;
            auto* fila = new QHBoxLayout(linea);
            fila->setContentsMargins(0, 2, 0, 2);
            fila->setSpacing(8);
            QLabel* etiqueta = textoPlano(QStringLiteral("OTS"), fuente(14, QFont::Bold), colores::textoPrincipal);
            etiqueta->setFixedWidth(190);
            fila->addWidget(etiqueta, 0, Qt::AlignTop);
            *ultimoValor = textoPlano(QStringLiteral("-"), fuente(14), colores::grisTextoOscuro);
            (*ultimoValor)->setObjectName(QStringLiteral("valorOts"));
            fila->addWidget(*ultimoValor, 1, Qt::AlignTop);
            filas->addWidget(linea);
        }
        return seccionConTarjeta(titulo, cuerpo);
    };
    // Company and site fields are plain texts, so they are wrapped in optionals only when the
    // company or site was found.
    const auto deEmpresa = [this](QString EmpresaModel::*c) { return _empresa ? std::optional<QString>((*_empresa).*c) : std::nullopt; };
    const auto deSede = [this](QString UbicacionModel::*c) { return _ubicacion ? std::optional<QString>((*_ubicacion).*c) : std::nullopt; };
    QLabel* valorOts = nullptr;
    formulario->addWidget(seccion(QStringLiteral("INFORMACIÓN DEL SERVICIO"),
                                  {{QStringLiteral("Consecutivo"), e.consecutivo},
                                   {QStringLiteral("Fecha"), formatoFecha(std::optional<FechaHora>(e.fechaIngreso))},
                                   {QStringLiteral("Solicitud"), _solicitud ? std::optional(_solicitud->consecutivo) : std::nullopt}},
                                  &valorOts));
    // Kept so that the OTS field's `textChanged` handler can mirror its text into this line.
    _valorOts = valorOts;
    formulario->addWidget(seccion(QStringLiteral("EMPRESA Y SEDE"), {{QStringLiteral("Empresa"), deEmpresa(&EmpresaModel::nombre)},
                                                                      {QStringLiteral("NIT"), deEmpresa(&EmpresaModel::nit)},
                                                                      {QStringLiteral("Sede"), _ubicacion ? _ubicacion->nombre : std::nullopt},
                                                                      {QStringLiteral("Dirección"), deSede(&UbicacionModel::direccion)},
                                                                      {QStringLiteral("Ciudad"), deSede(&UbicacionModel::ciudad)},
                                                                      {QStringLiteral("Departamento"), deSede(&UbicacionModel::departamento)}}));
    formulario->addWidget(seccion(QStringLiteral("CONTACTO"),
                                  {{QStringLiteral("Nombre"), _contacto ? std::optional(_contacto->nombre) : std::nullopt},
                                   {QStringLiteral("Cargo"), _contacto ? _contacto->cargo : std::nullopt},
                                   {QStringLiteral("Teléfono"), _contacto ? std::optional(_contacto->telefono) : std::nullopt},
                                   {QStringLiteral("Correo"), _contacto ? _contacto->correo : std::nullopt}}));

    // The block of the instrument's work.
    formulario->addWidget(new TituloSeccion(QStringLiteral("ACTIVIDADES REALIZADAS")));
    auto* bloque = new QFrame;
    bloque->setObjectName(QStringLiteral("bloqueEquipo"));
    bloque->setStyleSheet(QStringLiteral("QFrame#bloqueEquipo { border: 1px solid #CFD8DC; border-radius: 14px; background: #FAFBFC; }"));
    auto* trabajo = new QVBoxLayout(bloque);
    trabajo->setContentsMargins(14, 14, 14, 14);
    trabajo->setSpacing(12);
    formulario->addWidget(bloque);
    trabajo->addWidget(textoPlano(QStringLiteral("Equipo 1"), fuente(16, QFont::Bold), colores::azulOscuro));
    trabajo->addWidget(seccion(QStringLiteral("Datos del equipo"), {{QStringLiteral("Serial"), e.serial},
                                                                     {QStringLiteral("Serial interno"), e.serialInterno},
                                                                     {QStringLiteral("Equipo"), e.tipoEquipo},
                                                                     {QStringLiteral("Marca"), e.marca},
                                                                     {QStringLiteral("Modelo"), e.modelo},
                                                                     {QStringLiteral("Intervalo de medida"), e.intervaloMedicion},
                                                                     {QStringLiteral("Ubicación"), e.ubicacionEquipo},
                                                                     {QStringLiteral("Técnico responsable"), e.tecnicoId}}));

    // Card indexes: 0 magnitudes, 1 service types, 2 activities, 3 spare parts, 4 photos, 5
    // equipment state, 6 recommendations.
    _tarjetas.clear();
    const auto plegable = [this, trabajo](const QString& titulo, QWidget* contenido, bool abierta = false) {
        auto* tarjeta = new TarjetaPlegable(titulo, contenido, abierta);
        _tarjetas.push_back(tarjeta);
        trabajo->addWidget(tarjeta);
        return tarjeta;
    };
    // `_tarjetaSeleccion` also records the selection's layout, "other" box and "other" field under
    // the same index, which the load and `casilla` read later.
    plegable(ril::selecciones()[ril::kMagnitudes].titulo, _tarjetaSeleccion(ril::kMagnitudes));
    plegable(ril::selecciones()[ril::kTiposServicio].titulo, _tarjetaSeleccion(ril::kTiposServicio));
    {
        QWidget* actividades = _tarjetaSeleccion(ril::kActividades);
        // The description field is required by the save. Its error label stays hidden until a save
        // finds it empty.
        _trabajo = campoLineas(4, QStringLiteral("campoTrabajoRealizado"));
        _errorTrabajo = textoPlano(QString(), fuente(12), colores::rojoCampo);
        _errorTrabajo->hide();
        auto* campo = new QWidget;
        auto* c = new QVBoxLayout(campo);
        c->setContentsMargins(0, 8, 0, 0);
        c->setSpacing(4);
        c->addWidget(conEtiqueta(QStringLiteral("Descripción del trabajo realizado"), _trabajo));
        c->addWidget(_errorTrabajo);
        // `_tarjetaSeleccion` builds its content on a QVBoxLayout, which is why the cast holds.
        // The description goes under the activities' options.
        static_cast<QVBoxLayout*>(actividades->layout())->addWidget(campo);
        plegable(ril::selecciones()[ril::kActividades].titulo, actividades);
    }
    {
        auto* repuestos = new QWidget;
        auto* r = new QVBoxLayout(repuestos);
        r->setContentsMargins(0, 0, 0, 0);
        r->addWidget(textoPlano(QStringLiteral("Registre los repuestos utilizados durante la intervención."), fuente(13),
                                colores::grisTextoOscuro));
        _repuestos = campoLineas(4, QStringLiteral("campoRepuestos"));
        r->addWidget(conEtiqueta(QStringLiteral("Repuestos y cantidades"), _repuestos));
        r->addWidget(textoPlano(QStringLiteral("Este registro de laboratorio no realiza descuentos del inventario técnico."), fuente(12),
                                colores::grisTexto));
        plegable(QStringLiteral("Repuestos utilizados"), repuestos)->establecerResumen(QStringLiteral("Registro informativo de repuestos"));
    }
    {
        auto* evidencias = new QWidget;
        auto* v = new QVBoxLayout(evidencias);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(10);
        v->addWidget(textoPlano(QStringLiteral("Registre mínimo 2 fotografías como evidencia del trabajo realizado."), fuente(13),
                                colores::grisTextoOscuro));
        auto* botones = new QHBoxLayout;
        auto* camara = new QPushButton(icono(Icono::camara), QStringLiteral("Tomar foto"));
        auto* galeria = new QPushButton(icono(Icono::carpeta), QStringLiteral("Galería"));
        camara->setObjectName(QStringLiteral("botonTomarFoto"));
        galeria->setObjectName(QStringLiteral("botonGaleria"));
        for (QPushButton* b : {camara, galeria}) {
            b->setMinimumHeight(40);
            b->setCursor(Qt::PointingHandCursor);
            botones->addWidget(b, 1);
        }
        // Both buttons go through `agregarFotografia`, which ignores the click while saving or
        // loading.
        connect(camara, &QPushButton::clicked, this, [this] { agregarFotografia(true); });
        connect(galeria, &QPushButton::clicked, this, [this] { agregarFotografia(false); });
        _botonCamara = camara;
        _botonGaleria = galeria;
        v->addLayout(botones);
        _mosaico = new QWidget;
        _mosaico->setObjectName(QStringLiteral("mosaicoFotos"));
        // The grid is owned by `_mosaico`, and `_mostrarFotos` reads it back from there.
        new QGridLayout(_mosaico);
        v->addWidget(_mosaico);
        // This is the only card built open, so the photo buttons are in view from the start.
        plegable(QStringLiteral("Evidencia Fotográfica"), evidencias, true)->establecerResumen(QStringLiteral("Mínimo 2 fotografías por equipo"));
    }
    {
        auto* estados = new QWidget;
        auto* v = new QVBoxLayout(estados);
        v->setContentsMargins(0, 0, 0, 0);
        // A button group is exclusive by default, so exactly one state stays checked once one is.
        _estados = new QButtonGroup(estados);
        for (const QString& estado : ril::estadosEquipo()) {
            auto* opcion = new QRadioButton(estado);
            // Buttons are checked before they join the group and before the handler below is
            // connected, so building emits no state change.
            opcion->setChecked(estado == _estadoEquipo);
            _estados->addButton(opcion);
            v->addWidget(opcion);
        }
        // `buttonToggled` fires for the button that is unchecked as well as for the one that is
        // checked. Only the checked one sets the state.
        connect(_estados, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* b, bool marcado) {
            if (!marcado) return;
            _estadoEquipo = b->text();
            _actualizarResumenes();
        });
        plegable(QStringLiteral("Estado del equipo"), estados);
    }
    plegable(ril::selecciones()[ril::kRecomendaciones].titulo, _tarjetaSeleccion(ril::kRecomendaciones));

    _diagnostico = campoLineas(4, QStringLiteral("campoDiagnostico"));
    _observaciones = campoLineas(5, QStringLiteral("campoObservaciones"));
    trabajo->addWidget(conEtiqueta(QStringLiteral("Diagnóstico"), _diagnostico));
    trabajo->addWidget(conEtiqueta(QStringLiteral("Observaciones"), _observaciones));
    auto* lineaSello = new QHBoxLayout;
    lineaSello->addWidget(textoPlano(QStringLiteral("Sello de servicio N.º"), fuente(14, QFont::DemiBold), colores::textoPrincipal));
    _sello = new QLineEdit;
    _sello->setObjectName(QStringLiteral("campoSello"));
    _sello->setPlaceholderText(QStringLiteral("Número"));
    _sello->setFixedWidth(140);
    lineaSello->addWidget(_sello);
    lineaSello->addStretch(1);
    trabajo->addLayout(lineaSello);

    _ots = new QLineEdit;
    _ots->setObjectName(QStringLiteral("campoOts"));
    // An empty or blank work order shows as "-" in the service card's OTS line.
    connect(_ots, &QLineEdit::textChanged, this, [this](const QString& texto) {
        if (_valorOts) _valorOts->setText(valorODguion(texto));
    });
    formulario->addWidget(conEtiqueta(QStringLiteral("Orden de trabajo / OTS"), _ots));

    _botonGuardar = new CustomButton({.text = QStringLiteral("GUARDAR INFORME DE LABORATORIO"),
                                      .onPressed = [this] { guardar(); },
                                      .textoCargando = QStringLiteral("GUARDANDO...")});
    _botonGuardar->setObjectName(QStringLiteral("botonGuardarInforme"));
    _botonPdf = new CustomButton({.text = QStringLiteral("GENERAR / VER INFORME PDF"), .onPressed = [this] { generarPdf(); }});
    _botonPdf->setObjectName(QStringLiteral("botonPdfInforme"));
    formulario->addWidget(_botonGuardar);
    formulario->addWidget(_botonPdf);
    formulario->addStretch(1);

    // These run last because they need the photo grid, all seven cards and both buttons to exist.
    // The PDF button starts disabled until a report is held.
    _mostrarFotos();
    _actualizarResumenes();
    _aplicarOcupado();
}

// Builds one selection's card body: a checkbox per option, then a divider, the "other" box and its
// hidden text field. The three widgets that later code looks up are stored in arrays under
// `indice`.
QWidget* InformeGeneralLaboratorioScreen::_tarjetaSeleccion(int indice) {
    const ril::Seleccion& s = ril::selecciones()[static_cast<std::size_t>(indice)];
    auto* contenido = new QWidget;
    auto* v = new QVBoxLayout(contenido);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* casillas = new QVBoxLayout;
    casillas->setSpacing(2);
    v->addLayout(casillas);
    _casillasSeleccion[static_cast<std::size_t>(indice)] = casillas;
    for (const QString& opcion : s.opciones) {
        // The option's text as it is written, end blanks included; shown without them.
        auto* casilla = new QCheckBox(opcion.trimmed());
        // The raw option text, blanks included, is what `casilla` matches and what the entries
        // hold.
        casilla->setProperty("opcion", opcion);
        connect(casilla, &QCheckBox::toggled, this, [this, indice, opcion](bool marcada) { _alternarEntrada(indice, opcion, marcada); });
        casillas->addWidget(casilla);
    }
    auto* divisor = new QFrame;
    divisor->setFrameShape(QFrame::HLine);
    divisor->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    v->addWidget(divisor);
    // The "other" box is kept outside the options' layout, so `casilla` never finds it. Its entry
    // is `s.otro`.
    auto* otro = new QCheckBox(s.otro);
    otro->setObjectName(QStringLiteral("casillaOtro"));
    _casillasOtro[static_cast<std::size_t>(indice)] = otro;
    v->addWidget(otro);
    auto* campo = campoLineas(2, QStringLiteral("campoOtro"));
    campo->setPlaceholderText(s.pistaOtro);
    campo->hide();
    _camposOtro[static_cast<std::size_t>(indice)] = campo;
    v->addWidget(campo);
    connect(otro, &QCheckBox::toggled, this, [this, indice, campo](bool marcada) {
        campo->setVisible(marcada);
        // Unticking empties the field.
        if (!marcada) campo->clear();
        _alternarEntrada(indice, ril::selecciones()[static_cast<std::size_t>(indice)].otro, marcada);
    });
    // `otroTexto` follows every edit of the field, including the clearing on untick, which leaves
    // it empty.
    connect(campo, &QPlainTextEdit::textChanged, this, [this, indice, campo] {
        _selecciones[static_cast<std::size_t>(indice)].otroTexto = campo->toPlainText();
    });
    return contenido;
}

// Keeps entries in the order they were ticked, without duplicates. For example, ticking A then B
// gives "A, B"; unticking A then leaves "B". Every change refreshes the card summaries.
void InformeGeneralLaboratorioScreen::_alternarEntrada(int seleccion, const QString& texto, bool marcada) {
    QStringList& entradas = _selecciones[static_cast<std::size_t>(seleccion)].entradas;
    if (marcada && !entradas.contains(texto)) entradas << texto;
    if (!marcada) entradas.removeAll(texto);
    _actualizarResumenes();
}

void InformeGeneralLaboratorioScreen::_actualizarResumenes() {
    // Before the form's seven cards exist (for example, `elegirEstadoEquipo` called during the
    // load) there is nothing to summarise.
    if (_tarjetas.size() < 7) return;
    const auto unidas = [this](int i) { return _selecciones[static_cast<std::size_t>(i)].entradas.join(QStringLiteral(", ")); };
    const auto cuenta = [this](int i) { return _selecciones[static_cast<std::size_t>(i)].entradas.size(); };
    const QString magnitudes = unidas(ril::kMagnitudes);
    const QString tipos = unidas(ril::kTiposServicio);
    _tarjetas[0]->establecerResumen(magnitudes.isEmpty() ? QStringLiteral("No seleccionada") : magnitudes);
    _tarjetas[1]->establecerResumen(tipos.isEmpty() ? QStringLiteral("-") : tipos);
    _tarjetas[2]->establecerResumen(cuenta(ril::kActividades) > 0
                                        ? QStringLiteral("%1 actividad(es) seleccionada(s)").arg(cuenta(ril::kActividades))
                                        : QStringLiteral("Seleccione las actividades realizadas"));
    // Card 5 (state) shows the chosen state. Cards 3 and 4 keep the fixed summaries set when they
    // were built.
    _tarjetas[5]->establecerResumen(_estadoEquipo);
    _tarjetas[6]->establecerResumen(cuenta(ril::kRecomendaciones) > 0
                                        ? QStringLiteral("%1 seleccionada(s)").arg(cuenta(ril::kRecomendaciones))
                                        : QStringLiteral("Seleccione las recomendaciones aplicables"));
}

// Fills the built form from a stored report. The spare parts, seal, ticks and state are read only
// when `contenido` parses as a JSON object, and the photos are read from `fotos`.
void InformeGeneralLaboratorioScreen::_cargarFormulario(const InformeLaboratorioModel& informe) {
    _ots->setText(informe.ots.value_or(QString()));
    _trabajo->setPlainText(informe.trabajoRealizado.value_or(QString()));
    _diagnostico->setPlainText(informe.diagnostico.value_or(QString()));
    _observaciones->setPlainText(informe.observaciones.value_or(QString()));
    // Cleared first, since it is set again only when the content is an object.
    _repuestos->clear();
    const std::optional<Json> contenido = json::parsear(informe.contenido);
    // Text that is not JSON is logged as a warning and leaves those fields as built. Valid JSON
    // that is not an object is skipped without a log.
    if (!contenido) {
        diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaInformeGeneral,
                              QStringLiteral("No fue posible interpretar contenido del informe: el texto no es JSON válido."), {},
                              diagnostico::Nivel::aviso);
    } else if (contenido->is_object()) {
        const auto texto = [&contenido](std::string_view clave) { return json::textoFormaDe(*contenido, clave).value_or(QString()); };
        // Only the first four entries of `ril::selecciones()` are read, each through its own key
        // and its own "other" key.
        for (std::size_t i = 0; i < 4; ++i) {
            const ril::Seleccion& s = ril::selecciones()[i];
            const Json* valor = json::miembro(*contenido, s.clave);
            // A missing key reads as an empty list.
            ril::EstadoSeleccion leida = ril::leerSeleccion(s, valor ? ril::lista(*valor) : QStringList());
            // The field keeps the stored other text; an "Otro: x" line fills it when that is empty.
            const QString guardado = texto(s.claveOtro);
            if (!guardado.trimmed().isEmpty()) leida.otroTexto = guardado;
            // Every option ticked by the stored lines, the read-back lines that match nothing as
            // ticked entries of their own after the options.
            QVBoxLayout* casillas = _casillasSeleccion[i];
            for (const QString& entrada : leida.entradas) {
                // The "other" entry is handled below through its own box and field.
                if (entrada == s.otro) continue;
                // A stored line that matches no option by raw or shown text gets a new checkbox
                // named "entradaLeida". That box is wired like the others, so unticking it removes
                // the entry.
                QCheckBox* existente = casilla(static_cast<int>(i), entrada);
                if (!existente) {
                    existente = new QCheckBox(entrada);
                    existente->setProperty("opcion", entrada);
                    existente->setObjectName(QStringLiteral("entradaLeida"));
                    const int indice = static_cast<int>(i);
                    connect(existente, &QCheckBox::toggled, this,
                            [this, indice, entrada](bool marcada) { _alternarEntrada(indice, entrada, marcada); });
                    casillas->addWidget(existente);
                }
                // Ticking emits `toggled`, which appends the entry through `_alternarEntrada`.
                existente->setChecked(true);
            }
            if (leida.entradas.contains(s.otro)) {
                _casillasOtro[i]->setChecked(true);
                // Ticking the "other" box shows its field. Setting the text then fires
                // `textChanged`, which stores the text as `otroTexto`.
                _camposOtro[i]->setPlainText(leida.otroTexto);
            }
            // The entries in the stored order (the ticks above appended them one by one).
            _selecciones[i].entradas = leida.entradas;
        }
        _repuestos->setPlainText(texto("repuestos"));
        _sello->setText(texto("sello"));
        // A report without "estadoEquipo" gets the first state.
        elegirEstadoEquipo(json::textoFormaDe(*contenido, "estadoEquipo").value_or(ril::estadosEquipo().front()));
    }
    // The photos: a list of plain texts read as it stands, anything else through the JSON reader.
    if (const std::optional<std::vector<QStringView>> textos = json::listaDeTextosSimples(informe.fotos)) {
        _fotos.clear();
        for (QStringView t : *textos) {
            // Qt's tolerant reading only for a text that is not plain Base64.
            const std::optional<QByteArray> bytes = base64::decodificar(t);
            _fotos.push_back(bytes ? *bytes : QByteArray::fromBase64(t.toLatin1()));
        }
    } else if (const std::optional<Json> fotos = json::parsear(informe.fotos); !fotos) {
        diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaInformeGeneral,
                              QStringLiteral("Error cargando fotografías: el texto no es JSON válido."), {}, diagnostico::Nivel::aviso);
    } else if (fotos->is_array()) {
        _fotos.clear();
        for (const Json& f : *fotos) {
            if (f.is_string()) _fotos.push_back(QByteArray::fromBase64(QByteArray::fromStdString(f.get_ref<const std::string&>())));
        }
    }
    _mostrarFotos();
    _actualizarResumenes();
}

// The value is stored first, so it holds even before the radio buttons exist (`_estados` empty).
// The buttons then follow, and only the matching one is checked.
void InformeGeneralLaboratorioScreen::elegirEstadoEquipo(const QString& estado) {
    _estadoEquipo = estado;
    if (_estados) {
        for (QAbstractButton* b : _estados->buttons()) b->setChecked(b->text() == estado);
    }
    _actualizarResumenes();
}

// Searches only the option boxes of the selection, by raw option text or by shown text. Gives null
// before the card is built or when nothing matches.
QCheckBox* InformeGeneralLaboratorioScreen::casilla(int seleccion, const QString& texto) const {
    QVBoxLayout* casillas = _casillasSeleccion[static_cast<std::size_t>(seleccion)];
    if (!casillas) return nullptr;
    for (int i = 0; i < casillas->count(); ++i) {
        auto* c = qobject_cast<QCheckBox*>(casillas->itemAt(i)->widget());
        if (c && (c->property("opcion").toString() == texto || c->text() == texto)) return c;
    }
    return nullptr;
}

QCheckBox* InformeGeneralLaboratorioScreen::casillaOtro(int seleccion) const { return _casillasOtro[static_cast<std::size_t>(seleccion)]; }

QPlainTextEdit* InformeGeneralLaboratorioScreen::campoOtro(int seleccion) const { return _camposOtro[static_cast<std::size_t>(seleccion)]; }

// The error text only while the label is shown. Empty once a save has passed the required-field
// check.
QString InformeGeneralLaboratorioScreen::errorTrabajo() const { return _errorTrabajo && !_errorTrabajo->isHidden() ? _errorTrabajo->text() : QString(); }

void InformeGeneralLaboratorioScreen::_mostrarFotos() {
    if (!_mosaico) return;
    auto* rejilla = static_cast<QGridLayout*>(_mosaico->layout());
    // Every old tile is hidden at once but deleted later. The tile whose button was just clicked
    // may still be inside its own `clicked` signal, via `eliminarFotografia`.
    while (QLayoutItem* item = rejilla->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // `_miniaturas` stays parallel to `_fotos`. Each thumbnail is decoded once, and a null entry
    // is decoded on the next display.
    _miniaturas.resize(_fotos.size());
    if (_fotos.empty()) {
        // Both lines as wide as the grid, centred and wrapped within it (a label placed by its own
        // width was narrower than its text and cut it).
        auto* vacio = new QWidget;
        vacio->setObjectName(QStringLiteral("sinFotografias"));
        auto* v = new QVBoxLayout(vacio);
        v->addWidget(new TextoAjustado(QStringLiteral("Aún no hay fotografías"), fuente(14, QFont::DemiBold),
                                       QColor(colores::grisTextoOscuro), 0, Qt::AlignHCenter));
        v->addWidget(new TextoAjustado(QStringLiteral("Agregue mínimo 2 fotografías"), fuente(13), QColor(colores::grisTexto), 0,
                                       Qt::AlignHCenter));
        // The placeholder spans both columns, so it is centred across the grid.
        rejilla->addWidget(vacio, 0, 0, 1, 2);
        return;
    }
    for (std::size_t i = 0; i < _fotos.size(); ++i) {
        if (_miniaturas[i].isNull()) _miniaturas[i] = miniaturaDe(_fotos[i]);
        const int posicion = static_cast<int>(i);
        // Two tiles per row: position 3 goes to row 1, column 1. The position captured by each
        // tile is valid because the grid is rebuilt after every add or delete.
        rejilla->addWidget(new MosaicoFoto(_miniaturas[i], [this, posicion] { eliminarFotografia(posicion); }), posicion / 2, posicion % 2);
    }
    // Equal stretch keeps both columns the same width, so the square tiles match.
    rejilla->setColumnStretch(0, 1);
    rejilla->setColumnStretch(1, 1);
}

void InformeGeneralLaboratorioScreen::_mostrarCampoConError() {
    // The description lives in the activities' card, closed at first: it opens and the page
    // scrolls to the field, which takes the focus.
    constexpr std::size_t kTarjetaActividades = 2;
    // Card 2 is the activities card, opened only when it exists.
    if (_tarjetas.size() > kTarjetaActividades && _tarjetas[kTarjetaActividades]) _tarjetas[kTarjetaActividades]->establecerAbierta(true);
    _trabajo->setFocus(Qt::OtherFocusReason);
    // The card's new height is laid out now, so that the scroll reaches the field where it is:
    // its label, the field and the error under it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The error label's parent holds the description's label, the field and the error, so all
    // three come into view with 20/40 px margins.
    if (auto* desplazable = qobject_cast<QScrollArea*>(_pagina.data())) desplazable->ensureWidgetVisible(_errorTrabajo->parentWidget(), 20, 40);
}

// Disables every input while saving and enables them again afterwards. The two action buttons are
// set after the loop, so their own rules win.
void InformeGeneralLaboratorioScreen::_aplicarOcupado() {
    if (_contenido) {
        // Every input of the form; the two buttons follow their own rules.
        for (QWidget* w : _contenido->findChildren<QWidget*>()) {
            if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                qobject_cast<QLineEdit*>(w) || qobject_cast<QToolButton*>(w) ||
                qobject_cast<QPushButton*>(w)) {
                w->setEnabled(!_guardando);
            }
        }
    }
    if (_botonGuardar) {
        _botonGuardar->establecerCargando(_guardando);
        _botonGuardar->setEnabled(!_guardando);
    }
    // The PDF needs a held report and is blocked while a save runs.
    if (_botonPdf) _botonPdf->setEnabled(!_guardando && _informe.has_value());
}

// A snapshot of the whole form for `ril::informeDe`, with each photo re-encoded as Base64 text.
ril::Formulario InformeGeneralLaboratorioScreen::_formulario() const {
    ril::Formulario f;
    f.ots = _ots->text();
    f.trabajoRealizado = _trabajo->toPlainText();
    f.diagnostico = _diagnostico->toPlainText();
    f.observaciones = _observaciones->toPlainText();
    f.sello = _sello->text();
    f.repuestos = _repuestos->toPlainText();
    f.selecciones = _selecciones;
    for (const QByteArray& foto : _fotos) f.fotosBase64 << QString::fromLatin1(foto.toBase64());
    f.estadoEquipo = _estadoEquipo;
    return f;
}

void InformeGeneralLaboratorioScreen::guardar() {
    // Ignored while loading, since the form and its widgets may not exist yet, and while a save is
    // already running.
    if (_guardando || _cargando) return;
    lanzarAccion(this, &Flujos::guardar, kEtiquetaInformeGeneral);
}

QCoro::Task<> InformeGeneralLaboratorioScreen::Flujos::guardar(Yo yo) {
    // Checked again because a launched task can start after an earlier save has already set the
    // flag.
    if (yo->_guardando) co_return;
    // An empty description stops the save before anything is written. The error is shown, its card
    // is opened and the field is scrolled into view.
    if (yo->_trabajo->toPlainText().trimmed().isEmpty()) {
        yo->_errorTrabajo->setText(QStringLiteral("Este campo es obligatorio"));
        yo->_errorTrabajo->show();
        yo->_mostrarCampoConError();
        co_return;
    }
    yo->_errorTrabajo->hide();
    // `ril::comprobarGuardado` gives a message when the item, its request or the photo count does
    // not allow a save. That message is shown and nothing is stored.
    if (const std::optional<QString> falta = ril::comprobarGuardado(yo->_equipo, yo->_solicitud, static_cast<int>(yo->_fotos.size()))) {
        auto aviso = mostrarMensaje(&yo.objeto(), *falta, {.error = true});
        co_await std::move(aviso);
        co_return;
    }
    yo->_guardando = true;
    yo->_aplicarOcupado();
    // Runs on any exit of the coroutine, for example when the wait below ends it, and restores the
    // form only when the screen still exists.
    const auto fin = qScopeGuard([yo] {
        if (!yo.vive()) return;
        yo->_guardando = false;
        yo->_aplicarOcupado();
    });
    // One turn of the event loop, so that the busy state is drawn before the write.
    auto pausa = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await mostrada(yo, std::move(pausa));
    std::exception_ptr error;
    try {
        InformeLaboratorioProvider& informes = RaizApp::exigir(&yo.objeto()).buscar<InformeLaboratorioProvider>();
        // The report stored for the item now, whoever stored it (an earlier attempt, this screen
        // before, another screen of the same item): a save replaces it under its id and never
        // adds a second report for the item.
        std::optional<InformeLaboratorioModel> guardado = yo->_informe;
        if (!enBlancoPantalla(yo->_equipo.id)) {
            if (std::optional<InformeLaboratorioModel> actual = informes.obtenerPorEquipo(*yo->_equipo.id)) guardado = std::move(actual);
        }
        // Each call gets a fresh id from `nuevoIdRegistro`, and `guardado` is passed so the stored
        // report is replaced rather than duplicated.
        const InformeLaboratorioModel informe = ril::informeDe(yo->_equipo, yo->_solicitud, guardado, yo->_formulario(), nuevoIdRegistro());
        informes.guardar(informe);
        // Holding the stored report enables the PDF button and makes it the base of the next save.
        yo->_informe = informe;
    } catch (...) {
        error = std::current_exception();
    }
    // The form is enabled again before the message is awaited, so it stays usable while the
    // message is shown.
    yo->_guardando = false;
    yo->_aplicarOcupado();
    const QString mensaje = error ? QStringLiteral("Error al guardar el informe: ") + textoParaUsuario(error)
                                  : QStringLiteral("Informe de laboratorio guardado correctamente.");
    if (error) {
        diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaInformeGeneral,
                              QStringLiteral("no se guardó el informe: ") + diagnostico::textoDeExcepcion(error), {}, diagnostico::Nivel::error);
    }
    auto aviso = mostrarMensaje(&yo.objeto(), mensaje, {.error = error != nullptr});
    co_await std::move(aviso);
}

void InformeGeneralLaboratorioScreen::generarPdf() {
    if (_guardando || _cargando) return;
    lanzarAccion(this, &Flujos::generarPdf, kEtiquetaInformeGeneral);
}

// Refuses without a held report or without the request. The report is checked first.
QCoro::Task<> InformeGeneralLaboratorioScreen::Flujos::generarPdf(Yo yo) {
    std::optional<QString> falta;
    if (!yo->_informe) falta = QStringLiteral("Primero debes guardar el informe.");
    else if (!yo->_solicitud) falta = QStringLiteral("No se encontró la solicitud de ingreso.");
    if (falta) {
        auto aviso = mostrarMensaje(&yo.objeto(), *falta, {.error = true});
        co_await std::move(aviso);
        co_return;
    }
    // A copy taken before the wait, so the PDF and its file name come from the same report even if
    // a save replaces `_informe` meanwhile.
    const InformeLaboratorioModel informe = *yo->_informe;
    QByteArray bytes;
    std::exception_ptr error;
    try {
        const std::shared_ptr<InformeLaboratorioPdfService> servicio = RaizApp::exigir(&yo.objeto()).compartido<InformeLaboratorioPdfService>();
        auto generacion = servicio->generar(yo->_equipo, informe, *yo->_solicitud);
        bytes = co_await std::move(generacion);
    } catch (...) {
        error = std::current_exception();
    }
    exigirMostrada(yo);
    if (error) {
        diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaInformeGeneral,
                              QStringLiteral("no se generó el PDF: ") + diagnostico::textoDeExcepcion(error), {}, diagnostico::Nivel::error);
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("Error al generar el PDF: ") + textoParaUsuario(error), {.error = true});
        co_await std::move(aviso);
        co_return;
    }
    Navegador* navegador = Navegador::de(&yo.objeto());
    // Without a navigator the generated PDF is not shown.
    if (!navegador) co_return;
    // The report's consecutive goes into the file name, which is sanitised before use.
    const QString nombre = sanearNombreArchivo(QStringLiteral("Informe_Laboratorio_") + informe.consecutivo + QStringLiteral(".pdf"));
    navegador->apilar(new VistaPreviaPdfScreen(bytes, QStringLiteral("Informe General LAB ") + informe.consecutivo, nombre));
}

void InformeGeneralLaboratorioScreen::agregarFotografia(bool camara) {
    if (_guardando || _cargando) return;
    // The lambda carries `camara` into the flow, since `lanzarAccion` starts flows that take only
    // `Yo`.
    lanzarAccion(this, [camara](Flujos::Yo yo) { return Flujos::agregarFotografia(yo, camara); }, kEtiquetaInformeGeneral);
}

QCoro::Task<> InformeGeneralLaboratorioScreen::Flujos::agregarFotografia(Yo yo, bool camara) {
    Q_UNUSED(camara);  // this desktop has no camera: both buttons open the file dialog
    std::optional<Adjunto> foto;
    std::exception_ptr error;
    try {
        // Asks the platform's file selector for one photo, with `kLadoFoto` and `kCalidadFoto`
        // passed to `fotoConAncho`.
        auto eleccion = SelectorAdjuntos::fotoConAncho(RaizApp::exigir(&yo.objeto()).serviciosPlataforma().selectorArchivos(),
                                                       kLadoFoto, kCalidadFoto);
        foto = co_await std::move(eleccion);
    } catch (...) {
        error = std::current_exception();
    }
    exigirMostrada(yo);
    if (error) {
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("No fue posible cargar la fotografía: ") + textoParaUsuario(error),
                                    {.error = true});
        co_await std::move(aviso);
        co_return;
    }
    // A cancelled choice adds nothing. So does a choice that arrives while a save runs, since the
    // save has already taken its snapshot.
    if (!foto || yo->_guardando) co_return;
    yo->_fotos.push_back(foto->bytes());
    // An empty thumbnail slot keeps `_miniaturas` aligned with `_fotos`. `_mostrarFotos` decodes
    // it.
    yo->_miniaturas.emplace_back();
    yo->_mostrarFotos();
}

void InformeGeneralLaboratorioScreen::eliminarFotografia(int posicion) {
    // Out-of-range positions and deletions during a save are ignored. Both vectors lose the same
    // index, so they stay aligned.
    if (_guardando || posicion < 0 || posicion >= static_cast<int>(_fotos.size())) return;
    _fotos.erase(_fotos.begin() + posicion);
    _miniaturas.erase(_miniaturas.begin() + posicion);
    _mostrarFotos();
}

}  // namespace korvan
