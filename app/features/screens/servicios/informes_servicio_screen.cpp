/*
 * Shows the report list: service cards filtered by reglas_servicios::serviciosConInforme with the
 * current user's role and id, each painted by hand with three action buttons placed over it. The
 * constructor finds the service and user providers through RaizApp and builds a responsive list
 * that gives way to an empty-state page when there are no rows. It then sets the default actions
 * (PDF fetch from storage, certificate opening, equipment picker) and redraws on every provider
 * change. The first paint schedules one load of the services. The card actions run as tasks tied
 * to the screen and check after each wait that it still exists and is shown.
 */
#include "screens/servicios/informes_servicio_screen.h"

#include "navegador.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "screens/clientes/contexto_clientes.h"
#include "screens/informes/certificado_servicio.h"
#include "screens/informes/informe_general_screen.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/servicios/reglas_servicios_tecnicos.h"
#include "services/api/api_client.h"
#include "services/informe_pdf_storage_service.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"
#include "theme.h"
#include "widgets/barra_titulo.h"
#include "widgets/capa_modal.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <limits>

namespace korvan {

namespace {
// Label passed with every task this screen launches.
const QString kEtiquetaInformesServicio = QStringLiteral("INFORMES DE SERVICIO: ");

constexpr int kAltoEncabezadoInforme = 34;
constexpr int kAltoDatoInforme = 24;
constexpr int kAnchoBotonIcono = 40;
constexpr int kAltoBotonInforme = 40;
// Header, gap of 8, three data lines, gap of 12, then two buttons with 8 between them: 34 + 8 + 72
// + 12 + 40 + 8 + 40 = 214 pixels, so the second full-width button ends exactly at the card's
// bottom.
constexpr int kAltoTarjetaInforme = kAltoEncabezadoInforme + 8 + 3 * kAltoDatoInforme + 12 + 2 * kAltoBotonInforme + 8;

// Where the card's three buttons go: "Generar certificado" at the end of the header row, then
// "Ver PDF" and "Abrir Informe" full width, one under the other.
QList<QRect> lugaresBotones(const QRect& caja) {
    // Top of the first full-width button, 126 pixels below the card's top, just under the three
    // data lines.
    const int abajo = caja.top() + kAltoEncabezadoInforme + 8 + 3 * kAltoDatoInforme + 12;
    // The icon button takes the last 40 pixels of the header. QRect::right() is left + width − 1,
    // hence the + 1: a card at x 0 and width 300 gets the button at 260 to 299. The order matches
    // the list of actions: certificate, PDF, report.
    return {QRect(caja.right() + 1 - kAnchoBotonIcono, caja.top(), kAnchoBotonIcono, kAltoEncabezadoInforme),
            QRect(caja.left(), abajo, caja.width(), kAltoBotonInforme),
            QRect(caja.left(), abajo + kAltoBotonInforme + 8, caja.width(), kAltoBotonInforme)};
}

// One line of the card: a symbol, the label with ": " in semi-bold and the value.
void _dato(QPainter& p, const QRect& caja, Icono simbolo, const QString& etiqueta, const QString& valor) {
    const QColor gris(colores::grisTextoOscuro);
    // Centres the 16-pixel symbol vertically: in a 24-pixel line it starts 4 pixels down.
    icono(simbolo).paint(&p, QRect(caja.left(), caja.top() + (caja.height() - 16) / 2, 16, 16));
    const QFont negrita = fuente(13, QFont::DemiBold);
    const QString rotulo = etiqueta + QStringLiteral(": ");
    const int x = caja.left() + 24;
    // The label gets its measured semi-bold width plus 4 pixels. The value starts right after it
    // and takes what is left up to the right edge, never a negative width.
    const int w = QFontMetrics(negrita).horizontalAdvance(rotulo) + 4;
    pintarLinea(p, QRect(x, caja.top(), w, caja.height()), rotulo, negrita, gris);
    pintarLinea(p, QRect(x + w, caja.top(), qMax(0, caja.right() - x - w), caja.height()), valor, fuente(13),
                QColor(colores::textoPrincipal));
}

// The state as stored, in one tint for every state.
void _estadoChip(QPainter& p, const QRect& fila, int x, const QString& estado) {
    // An empty state paints no chip.
    if (estado.isEmpty()) return;
    const QSize pildora = tamanoChip(estado, fuenteChip());
    // The chip is cut to the room left between x and the row's right edge, never below zero.
    const int ancho = qMin(pildora.width(), qMax(0, fila.right() - x));
    pintarChip(p, QRectF(x, fila.top() + (fila.height() - pildora.height()) / 2.0, ancho, pildora.height()), {estado},
               QColor(colores::azulOscuro), fuenteChip());
}

void pintarTarjetaInforme(QPainter& p, const QRect& caja, const ServicioTecnicoModel& s, const EstadoPintura&) {
    const QRect encabezado(caja.left(), caja.top(), caja.width(), kAltoEncabezadoInforme);
    icono(Icono::documento).paint(&p, QRect(caja.left(), caja.top() + (kAltoEncabezadoInforme - 22) / 2, 22, 22));
    const QFont titulo = fuente(16, QFont::Bold);
    const QString texto = QStringLiteral("Servicio ") + s.consecutivo;
    const int x = caja.left() + 30;
    const QString chip = s.estado;
    // Reserves the chip's width plus the 10-pixel gap that separates it from the title when it is
    // painted.
    const int anchoChip = chip.isEmpty() ? 0 : tamanoChip(chip, fuenteChip()).width() + 10;
    const QList<QRect> botones = lugaresBotones(caja);
    // Title and chip must end 8 pixels before the certificate button.
    const int finTitulo = botones[0].left() - 8;
    // The title keeps its natural width plus 1 unless that would push the chip past finTitulo.
    // Example: a card at x 0, width 300, with an 80-pixel chip allows 252 − 30 − 90 = 132 pixels.
    const int anchoTitulo = qMin(QFontMetrics(titulo).horizontalAdvance(texto) + 1, qMax(0, finTitulo - x - anchoChip));
    pintarLinea(p, QRect(x, caja.top(), anchoTitulo, kAltoEncabezadoInforme), texto, titulo, QColor(colores::azulOscuro));
    // The chip's row ends at finTitulo, so a long state is cut before reaching the certificate
    // button.
    _estadoChip(p, QRect(encabezado.left(), encabezado.top(), finTitulo - encabezado.left(), encabezado.height()), x + anchoTitulo + 10, chip);
    // Data lines start below the header and an 8-pixel gap; each call to linea moves down 24
    // pixels.
    int y = caja.top() + kAltoEncabezadoInforme + 8;
    const auto linea = [&](Icono simbolo, const QString& etiqueta, const QString& valor) {
        _dato(p, QRect(caja.left(), y, caja.width(), kAltoDatoInforme), simbolo, etiqueta, valor);
        y += kAltoDatoInforme;
    };
    linea(Icono::calendario, QStringLiteral("Fecha"), s.fecha.aLocal().aQDateTime().toString(QStringLiteral("dd/MM/yyyy")));
    linea(Icono::herramientas, QStringLiteral("Tipo de servicio"), s.tipoServicio);
    linea(Icono::instrumento, QStringLiteral("Equipos"), QString::number(s.equiposIds.size()) + QStringLiteral(" equipo(s)"));
    // The faces of the two full-width buttons; the list paints their texts over them.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(colores::azulOscuro), 1.2));
    p.setBrush(Qt::NoBrush);
    // Insetting by half the 1.2-pixel pen keeps the outline inside the button's rectangle.
    p.drawRoundedRect(QRectF(botones[1]).adjusted(0.6, 0.6, -0.6, -0.6), 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(colores::azulOscuro));
    // The third button is filled, matching the white text set for its action.
    p.drawRoundedRect(QRectF(botones[2]), 8, 8);
    p.restore();
}

}  // namespace

// Does nothing when no Navegador is reachable from desde.
void mostrarPdfInforme(QWidget* desde, QByteArray pdf, const QString& consecutivo) {
    if (Navegador* n = Navegador::de(desde))
        n->apilar(new VistaPreviaPdfScreen(std::move(pdf), QStringLiteral("Informe ") + consecutivo,
                                           QStringLiteral("Informe_") + consecutivo + QStringLiteral(".pdf")));
}

QCoro::Task<std::optional<QString>> elegirEquipoCertificado(QWidget* contexto, std::vector<QString> equipos) {
    auto* cuerpo = new QWidget;
    auto* columna = new QVBoxLayout(cuerpo);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(4);
    auto* dialogo = new CapaModal(contexto, {.titulo = QStringLiteral("Seleccione el equipo"),
                                             .botones = {{QStringLiteral("Cancelar"), CapaModal::Rol::cancelar,
                                                          QStringLiteral("botonCancelar")}},
                                             .ancho = CapaModal::anchoParaCuerpo(360),
                                             .toqueFueraCancela = true,
                                             .enterPulsaPrincipal = false,
                                             .aspecto = CapaModal::Aspecto::compacto});
    dialogo->setObjectName(QStringLiteral("seleccioneEquipo"));
    // The entries end the dialog past the button row's indexes: entry i ends it with i + 1.
    for (std::size_t i = 0; i < equipos.size(); ++i) {
        auto* entrada = new QPushButton(icono(Icono::instrumento), QStringLiteral("Equipo ") + equipos[i]);
        entrada->setObjectName(QStringLiteral("equipo%1").arg(i));
        entrada->setFlat(true);
        entrada->setStyleSheet(QStringLiteral("text-align: left; padding: 10px 8px;"));
        // Connected with the dialog as context, so the entries' clicks stop reaching it once the
        // dialog is gone.
        QObject::connect(entrada, &QPushButton::clicked, dialogo, [dialogo, i] { dialogo->terminar(static_cast<int>(i) + 1); });
        columna->addWidget(entrada);
    }
    dialogo->establecerCuerpo(cuerpo);
    // Any index outside 1 to size, which includes those of the button row, gives none; index i + 1
    // maps back to equipos[i].
    return ejecutar(dialogo, [equipos = std::move(equipos)](CapaModal&, int indice) -> std::optional<QString> {
        if (indice < 1 || static_cast<std::size_t>(indice) > equipos.size()) return std::nullopt;
        return equipos[static_cast<std::size_t>(indice) - 1];
    });
}

InformesServicioScreen::InformesServicioScreen(QWidget* padre) : QWidget(padre) {
    // Without a RaizApp both providers stay null, and dibujar then shows the empty page; the
    // QPointer fields also turn null if a provider is destroyed.
    if (RaizApp* raiz = RaizApp::de(this)) {
        _servicios = &raiz->buscar<ServicioTecnicoProvider>();
        _usuarios = &raiz->buscar<UserProvider>();
    }
    QVBoxLayout* pagina = prepararPantalla(this, QStringLiteral("informesServicioScreen"));
    pagina->addWidget(new BarraTitulo(QStringLiteral("Informes de Servicio")));
    Lista::Propiedades p;
    // The columns serve the search and accessibility; the card paints itself.
    p.columnas = {
        {.titulo = QStringLiteral("Servicio"), .texto = [](const ServicioTecnicoModel& s) { return QStringLiteral("Servicio ") + s.consecutivo; }},
        {.titulo = QStringLiteral("Estado"), .texto = [](const ServicioTecnicoModel& s) { return s.estado; }},
        {.titulo = QStringLiteral("Fecha"), .texto = [](const ServicioTecnicoModel& s) { return s.fecha.aLocal().aQDateTime().toString(QStringLiteral("dd/MM/yyyy")); }},
        {.titulo = QStringLiteral("Tipo de servicio"), .texto = [](const ServicioTecnicoModel& s) { return s.tipoServicio; }},
        {.titulo = QStringLiteral("Equipos"), .texto = [](const ServicioTecnicoModel& s) { return QString::number(s.equiposIds.size()) + QStringLiteral(" equipo(s)"); }},
    };
    // Rows are keyed by the service id, with an empty key when it has none.
    p.clave = [](const ServicioTecnicoModel& s) { return s.id.value_or(QString()); };
    // The three actions come in the order lugaresBotones places them, each capturing its own copy
    // of the row's service.
    p.acciones = [this](const ServicioTecnicoModel& s) -> QList<AccionFila> {
        return {{.icono = icono(Icono::premio), .ayuda = QStringLiteral("Generar certificado"), .alPulsar = [this, s] { generarCertificado(s); }},
                {.texto = QStringLiteral("Ver PDF - ") + s.consecutivo, .alPulsar = [this, s] { verPdf(s); }},
                {.texto = QStringLiteral("Abrir Informe de Servicio Técnico"), .alPulsar = [this, s] { abrirInforme(s); }, .color = Qt::white}};
    };
    p.anchoMinimo = std::numeric_limits<int>::max();
    p.tarjeta = {.alto = kAltoTarjetaInforme,
                 .pintar = &pintarTarjetaInforme,
                 .ubicarAcciones = [](const QRect& caja, const QList<AccionFila>&) { return lugaresBotones(caja); }};
    _lista = new Lista(std::move(p));
    _lista->setObjectName(QStringLiteral("listaInformesServicio"));
    _vacio = new EstadoVacio(icono(Icono::articulo), QStringLiteral("No hay servicios pendientes de informe"));
    _contenido = new QStackedWidget;
    _contenido->addWidget(_lista);
    _contenido->addWidget(_vacio);
    auto* cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(16, 16, 16, 16);
    cuerpo->addWidget(_contenido, 1);
    pagina->addLayout(cuerpo, 1);

    // The ApiClient is looked up at call time; without a RaizApp the result is a task that yields
    // none, which verPdf reports as no PDF available. The coroutines are captureless lambdas
    // called at once with their values as parameters, so their frames hold copies and nothing
    // depends on the outer lambda after it returns.
    _acciones.obtenerPdf = [this](QString id) -> QCoro::Task<std::optional<QByteArray>> {
        RaizApp* raiz = RaizApp::de(this);
        if (!raiz) return [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; }(id);
        return [](ApiClient* api, QString servicioId) -> QCoro::Task<std::optional<QByteArray>> {
            InformePdfStorageService almacen(*api);
            auto obtener = almacen.obtener(std::move(servicioId));
            std::optional<QByteArray> pdf = co_await std::move(obtener);
            co_return pdf;
        }(&raiz->buscar<ApiClient>(), std::move(id));
    };
    _acciones.abrirCertificado = &abrirCertificadoServicio;
    _acciones.elegirEquipo = &elegirEquipoCertificado;
    // Every change in the services or the current user rebuilds the rows.
    if (_servicios) connect(_servicios, &ServicioTecnicoProvider::cambiado, this, &InformesServicioScreen::dibujar);
    if (_usuarios) connect(_usuarios, &UserProvider::cambiado, this, &InformesServicioScreen::dibujar);
    dibujar();
}

void InformesServicioScreen::dibujar() {
    // Without a user, the rule receives no role and an empty id.
    const std::optional<UserModel> usuario = _usuarios ? _usuarios->usuarioActual() : std::nullopt;
    _filas = _servicios ? reglas_servicios::serviciosConInforme(
                              _servicios->servicios(), usuario ? std::optional<UserRole>(usuario->rol) : std::nullopt,
                              usuario ? usuario->id : QString())
                        : std::vector<ServicioTecnicoModel>{};
    _lista->establecerFilas(_filas);
    // The empty-state page replaces the list whenever the filter leaves no rows.
    _contenido->setCurrentWidget(_filas.empty() ? _vacio : static_cast<QWidget*>(_lista));
}

void InformesServicioScreen::verPdf(const ServicioTecnicoModel& servicio) {
    lanzarAccion(this, [servicio](Dueno<InformesServicioScreen> yo) -> QCoro::Task<> {
        auto obtener = yo->_acciones.obtenerPdf(servicio.id.value_or(QString()));
        std::optional<QByteArray> pdf = co_await std::move(obtener);
        // After the fetch, stops if the screen was destroyed or is no longer shown, so nothing is
        // pushed from a screen that was left.
        if (!yo.vive() || !sigueMostrada(&yo.objeto())) co_return;
        if (!pdf) {
            auto m = mostrarMensaje(&yo.objeto(),
                                    QStringLiteral("Este informe aún no tiene un PDF disponible en este dispositivo ni en el servidor."),
                                    {.error = true});
            co_await std::move(m);
            co_return;
        }
        mostrarPdfInforme(&yo.objeto(), std::move(*pdf), servicio.consecutivo);
    }, kEtiquetaInformesServicio);
}

void InformesServicioScreen::abrirInforme(const ServicioTecnicoModel& servicio) {
    if (Navegador* n = Navegador::de(this)) n->apilar(new InformeGeneralScreen(servicio));
}

void InformesServicioScreen::generarCertificado(const ServicioTecnicoModel& servicio) {
    lanzarAccion(this, [servicio](Dueno<InformesServicioScreen> yo) -> QCoro::Task<> {
        // A service without equipment cannot get a certificate; the error is shown and the flow
        // ends.
        if (servicio.equiposIds.empty()) {
            auto m = mostrarMensaje(&yo.objeto(), QStringLiteral("Este servicio no tiene equipos asociados."), {.error = true});
            co_await std::move(m);
            co_return;
        }
        std::optional<QString> equipo;
        // A single instrument skips the picker. With several and no picker set, equipo stays empty
        // and the flow ends silently.
        if (servicio.equiposIds.size() == 1) {
            equipo = servicio.equiposIds.front();
        } else if (yo->_acciones.elegirEquipo) {
            auto elegir = yo->_acciones.elegirEquipo(&yo.objeto(), servicio.equiposIds);
            equipo = co_await std::move(elegir);
        }
        // Stops on a cancelled choice or when the screen went away during the picker.
        if (!equipo || !yo.vive() || !sigueMostrada(&yo.objeto())) co_return;
        auto abrir = yo->_acciones.abrirCertificado(&yo.objeto(), servicio, *equipo);
        co_await std::move(abrir);
    }, kEtiquetaInformesServicio);
}

void InformesServicioScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    // Only the first paint triggers a load; the flag is never reset, so later repaints do not
    // reload.
    if (_pintada) return;
    _pintada = true;
    // The zero-delay timer runs the load after the current paint, and only if the screen is still
    // shown and the provider still exists.
    QTimer::singleShot(0, this, [this] {
        if (sigueMostrada(this) && _servicios)
            lanzarSinEsperarDelProceso(_servicios->cargarServicios(), kEtiquetaInformesServicio);
    });
}

}  // namespace korvan
