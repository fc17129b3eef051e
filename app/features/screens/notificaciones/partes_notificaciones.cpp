#include "screens/notificaciones/partes_notificaciones.h"

#include "theme.h"
#include "utils/formato.h"
#include "widgets/comunes.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace korvan {

namespace {

constexpr int kRellenoPanelNotificaciones = 24;
constexpr int kMargenVentanaNotificaciones = 16;

QVBoxLayout* disposicionPanel(QWidget* panel) {
    const MargenSombra m = margenDeSombra(PanelDialogo::sombra());
    auto* disposicion = new QVBoxLayout(panel);
    disposicion->setContentsMargins(m.izquierda + kRellenoPanelNotificaciones, m.arriba + kRellenoPanelNotificaciones,
                                    m.derecha + kRellenoPanelNotificaciones, m.abajo + kRellenoPanelNotificaciones);
    disposicion->setSpacing(12);
    return disposicion;
}

QPushButton* botonTextoDialogo(const QString& texto, const QString& nombre) {
    auto* boton = new QPushButton(texto);
    boton->setObjectName(nombre);
    boton->setFlat(true);
    boton->setCursor(Qt::PointingHandCursor);
    return boton;
}

QPushButton* botonPrincipalDialogo(const QString& texto, const QString& nombre) {
    auto* boton = new QPushButton(texto);
    boton->setObjectName(nombre);
    boton->setCursor(Qt::PointingHandCursor);
    boton->setStyleSheet(QStringLiteral("QPushButton { min-height: 40px; max-height: 40px; border-radius: 10px;"
                                        " padding: 0 20px; font-size: 14px; }"));
    return boton;
}

// Centres the panel at `ancho` (never wider than the window allows) and its layout's height.
void centrarPanel(QWidget* capa, QWidget* panel, int ancho) {
    const MargenSombra m = margenDeSombra(PanelDialogo::sombra());
    const int anchoLibre = qMax(0, capa->width() - 2 * kMargenVentanaNotificaciones);
    const int anchoTotal = qMin(ancho + m.izquierda + m.derecha, anchoLibre + m.izquierda + m.derecha);
    const int alto = panel->layout()->hasHeightForWidth() ? panel->layout()->heightForWidth(anchoTotal)
                                                          : panel->layout()->sizeHint().height();
    panel->setFixedSize(anchoTotal, qMin(alto, capa->height()));
    panel->move((capa->width() - anchoTotal) / 2, qMax(0, (capa->height() - panel->height()) / 2));
}

// Opens the dialog, waits until it says it is done or dies, and gives its `resultado` (none when
// it has no window to open over or died meanwhile); the dialog is deleted after.
template <class Dialogo, class Resultado>
QCoro::Task<std::optional<Resultado>> resultadoDeDialogo(QPointer<Dialogo> dialogo, std::optional<Resultado> Dialogo::*resultado,
                                                         QPointer<QWidget> foco) {
    if (!dialogo->tieneVentana()) {
        delete dialogo.data();
        co_return std::nullopt;
    }
    auto espera = esperarFinDialogo(dialogo, &Dialogo::terminado);
    dialogo->abrir(foco.data());
    if (!co_await std::move(espera)) co_return std::nullopt;
    std::optional<Resultado> valor = (*dialogo).*resultado;
    delete dialogo.data();
    co_return valor;
}

}  // namespace

QPushButton* nuevoChipFiltro(const QString& texto, bool eleccion, const QIcon& icono, QMenu* menu) {
    auto* chip = new QPushButton(texto);
    if (menu) {
        menu->setParent(chip, menu->windowFlags());
        chip->setMenu(menu);
        chip->setProperty("menu", true);
    }
    chip->setCheckable(eleccion);
    chip->setIcon(icono);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFont(fuente(13, QFont::Medium));
    chip->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: #37474F; border: 1px solid #CFD8DC; border-radius: 16px;"
        " min-height: 32px; max-height: 32px; padding: 0 14px; }"
        "QPushButton:hover { background: #F3F5F7; }"
        "QPushButton:checked { background: #FFE7D1; color: #B34700; border: 1px solid #F58220; }"
        "QPushButton:pressed { background: #ECEFF1; }"
        "QPushButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: right center; right: 8px; }"
        "QPushButton[menu=\"true\"] { padding-right: 26px; }") +
                        estiloDeshabilitado(QStringLiteral("QPushButton")));
    return chip;
}

// --- DialogoRangoFechas ---

DialogoRangoFechas::DialogoRangoFechas(QWidget* contexto, std::optional<RangoFechas> inicial) : CapaModal(contexto) {
    setObjectName(QStringLiteral("dialogoRangoFechas"));
    setAccessibleName(QStringLiteral("Rango de fechas"));
    _panel = new PanelDialogo(this);
    auto* disposicion = disposicionPanel(_panel);
    disposicion->addWidget(etiquetaTexto(QStringLiteral("Rango de fechas"), fuente(18, QFont::Bold),
                                         QColor(colores::textoPrincipal)));

    const QDate minimo(2020, 1, 1), maximo(2100, 1, 1);
    const QDate hoy = QDate::currentDate();
    auto calendario = [&](const QString& nombre, const QDate& fecha) {
        auto* c = new QCalendarWidget;
        c->setObjectName(nombre);
        c->setDateRange(minimo, maximo);
        c->setGridVisible(false);
        c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        c->setFirstDayOfWeek(Qt::Monday);
        c->setSelectedDate(fecha);
        return c;
    };
    _desde = calendario(QStringLiteral("calendarioDesde"), inicial ? inicial->desde : hoy);
    _hasta = calendario(QStringLiteral("calendarioHasta"), inicial ? inicial->hasta : hoy);
    // The end never comes before the start.
    connect(_desde, &QCalendarWidget::selectionChanged, this, [this] {
        if (_hasta->selectedDate() < _desde->selectedDate()) _hasta->setSelectedDate(_desde->selectedDate());
    });
    connect(_hasta, &QCalendarWidget::selectionChanged, this, [this] {
        if (_hasta->selectedDate() < _desde->selectedDate()) _desde->setSelectedDate(_hasta->selectedDate());
    });
    auto* calendarios = new QHBoxLayout;
    calendarios->setSpacing(16);
    for (auto [titulo, c] : {std::pair{QStringLiteral("Desde"), _desde}, std::pair{QStringLiteral("Hasta"), _hasta}}) {
        auto* columna = new QVBoxLayout;
        columna->setSpacing(6);
        columna->addWidget(etiquetaTexto(titulo, fuente(14, QFont::DemiBold), QColor(colores::grisTextoOscuro)));
        columna->addWidget(c);
        calendarios->addLayout(columna);
    }
    disposicion->addLayout(calendarios);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    auto* cancelar = botonTextoDialogo(QStringLiteral("Cancelar"), QStringLiteral("botonCancelar"));
    auto* aceptar = botonPrincipalDialogo(QStringLiteral("Aceptar"), QStringLiteral("botonAceptar"));
    connect(cancelar, &QPushButton::clicked, this, &DialogoRangoFechas::cancelar);
    connect(aceptar, &QPushButton::clicked, this, &DialogoRangoFechas::aceptar);
    botones->addWidget(cancelar);
    botones->addWidget(aceptar);
    disposicion->addLayout(botones);
}

void DialogoRangoFechas::aceptar() {
    if (!isVisible()) return;
    _resultado = RangoFechas{_desde->selectedDate(), _hasta->selectedDate()};
    cerrar();
    emit terminado();
}

void DialogoRangoFechas::cancelar() {
    if (!isVisible()) return;
    _resultado.reset();
    cerrar();
    emit terminado();
}

void DialogoRangoFechas::colocarPanel() { centrarPanel(this, _panel, 620); }

void DialogoRangoFechas::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_Escape) cancelar();
    evento->accept();
}

QCoro::Task<std::optional<RangoFechas>> DialogoRangoFechas::elegir(QWidget* contexto, std::optional<RangoFechas> inicial) {
    QPointer<DialogoRangoFechas> dialogo = new DialogoRangoFechas(contexto, inicial);
    return resultadoDeDialogo(dialogo, &DialogoRangoFechas::_resultado, QPointer<QWidget>(dialogo->_desde));
}

// --- DialogoResolverCorreo ---

DialogoResolverCorreo::DialogoResolverCorreo(QWidget* contexto, const Json& correo) : CapaModal(contexto) {
    setObjectName(QStringLiteral("dialogoResolverCorreo"));
    setAccessibleName(QStringLiteral("Resolver correo"));
    _panel = new PanelDialogo(this);
    auto* disposicion = disposicionPanel(_panel);
    disposicion->addWidget(new TextoAjustado(QStringLiteral("Resolver correo"), fuente(18, QFont::Bold),
                                             QColor(colores::textoPrincipal)));
    const QString asunto = json::textoDe(correo, "asunto").value_or(QString());
    const QString direccion = json::textoDe(correo, "destinatario_correo").value_or(QString());
    auto* encabezado = new TextoAjustado(asunto + u'\n' + direccion, fuente(14, QFont::DemiBold),
                                         QColor(colores::textoPrincipal));
    encabezado->setObjectName(QStringLiteral("encabezadoCorreo"));
    disposicion->addWidget(encabezado);
    const QString error = json::textoDe(correo, "ultimo_error").value_or(QString());
    if (!error.isEmpty()) {
        auto* textoError = new TextoAjustado(error, fuente(13), QColor(colores::rojoError), 6);
        textoError->setObjectName(QStringLiteral("errorCorreo"));
        disposicion->addWidget(textoError);
    }
    disposicion->addWidget(new TextoAjustado(
        QStringLiteral("Verifique con el cliente antes de reenviar: el servidor de correo pudo haberlo entregado."),
        fuente(13), QColor(0xEF6C00)));
    disposicion->addWidget(etiquetaTexto(QStringLiteral("Observación (obligatoria para el historial)"), fuente(13),
                                         QColor(colores::grisTextoOscuro)));
    _observacion = new QLineEdit;
    _observacion->setObjectName(QStringLiteral("campoObservacion"));
    _observacion->setMinimumHeight(40);
    disposicion->addWidget(_observacion);

    // The two resolutions that send nothing again above; leaving and resending below.
    auto* resoluciones = new QHBoxLayout;
    resoluciones->setSpacing(4);
    auto* botones = new QHBoxLayout;
    botones->setSpacing(4);
    auto* cancelar = botonTextoDialogo(QStringLiteral("Cancelar"), QStringLiteral("botonCancelar"));
    auto* descartar = botonTextoDialogo(QStringLiteral("Descartar"), QStringLiteral("botonDescartar"));
    auto* recibido = botonTextoDialogo(QStringLiteral("El cliente lo recibió"), QStringLiteral("botonRecibido"));
    auto* reenviar = botonPrincipalDialogo(QStringLiteral("Reenviar"), QStringLiteral("botonReenviar"));
    connect(cancelar, &QPushButton::clicked, this, &DialogoResolverCorreo::cancelar);
    connect(descartar, &QPushButton::clicked, this, [this] { elegir(QStringLiteral("descartar")); });
    connect(recibido, &QPushButton::clicked, this, [this] { elegir(QStringLiteral("confirmado_enviado")); });
    connect(reenviar, &QPushButton::clicked, this, [this] { elegir(QStringLiteral("reenviar")); });
    resoluciones->addStretch(1);
    resoluciones->addWidget(descartar);
    resoluciones->addWidget(recibido);
    botones->addWidget(cancelar);
    botones->addStretch(1);
    botones->addWidget(reenviar);
    disposicion->addLayout(resoluciones);
    disposicion->addLayout(botones);
}

void DialogoResolverCorreo::elegir(const QString& resolucion) {
    if (!isVisible()) return;
    _resultado = ResolucionCorreo{resolucion, _observacion->text()};
    cerrar();
    emit terminado();
}

void DialogoResolverCorreo::cancelar() {
    if (!isVisible()) return;
    _resultado.reset();
    cerrar();
    emit terminado();
}

void DialogoResolverCorreo::colocarPanel() { centrarPanel(this, _panel, kAncho); }

void DialogoResolverCorreo::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_Escape) cancelar();
    evento->accept();
}

QCoro::Task<std::optional<ResolucionCorreo>> DialogoResolverCorreo::pedir(QWidget* contexto, Json correo) {
    QPointer<DialogoResolverCorreo> dialogo = new DialogoResolverCorreo(contexto, correo);
    return resultadoDeDialogo(dialogo, &DialogoResolverCorreo::_resultado, QPointer<QWidget>(dialogo->_observacion));
}

}  // namespace korvan
