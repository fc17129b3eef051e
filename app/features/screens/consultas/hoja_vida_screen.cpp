/*
 * Shows an instrument's life sheet, looked up by serial. The search field and button drive a
 * ConsultasProvider query, and the result is built into a scrollable column: the instrument card,
 * four counts, a hand-painted timeline, tables and a certificate list. Flujos holds the coroutines
 * for the search and for opening a certificate. Each is launched through lanzarAccion with the
 * same label and calls exigirMostrada before touching the screen after an await. mostrar picks one
 * of four views and rebuilds the content only when that view or its error text changes. The
 * provider's cambiado signal keeps the button, busy bar and view in step. A download menu prints
 * one of three documents built from the held result.
 */
#include "screens/consultas/hoja_vida_screen.h"

#include "models/certificado_emitido_model.h"
#include "providers/certificado_provider.h"
#include "providers/consultas_provider.h"
#include "raiz_app.h"
#include "navegador.h"
#include "screens/clientes/contexto_clientes.h"
#include "screens/consultas/partes_consultas.h"
#include "screens/consultas/reglas_consultas.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/pantallas_comun.h"
#include "screens/servicios/contexto_detalle_servicio.h"
#include "services/calibracion_acreditada_service.h"
#include "theme.h"
#include "utils/colores_korvan.h"
#include "utils/formato.h"
#include "widgets/banner_sincronizacion.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/disposiciones.h"
#include "widgets/iconos.h"
#include "widgets/kpi.h"
#include "widgets/mensajes.h"
#include "widgets/tarjeta.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

namespace rc = reglas_consultas;

// Static coroutines that take a Dueno handle to the screen and reach its private members through
// yo-> once their awaits resume.
struct HojaVidaScreen::Flujos {
    using Yo = Dueno<HojaVidaScreen>;
    static QCoro::Task<> buscar(Yo yo, QString serial);
    static QCoro::Task<> abrirCertificado(Yo yo, Json fila);
};

namespace {

// Label passed to lanzarAccion for every action this screen launches: search, download and
// certificate.
const QString kEtiquetaHojaVida = QStringLiteral("HOJA DE VIDA: ");
// Each timeline entry owns a fixed 70 px band, and both the widget's height and the paint loop's
// indices derive from it. For example, 5 events give a widget 350 px tall, and entry 3 starts at y
// = 210.
constexpr int kAltoEventoHojaVida = 70;
// Diameter of a timeline dot; it is drawn with a radius of 6.
constexpr int kPuntoHojaVida = 12;
// Fixed height of each certificate card in the certificate list.
constexpr int kAltoTarjetaCertificado = 52;

// The instrument's card: a left-to-right gradient from the dark blue to #0D3B66, its name large,
// the serial and the label/value pairs that have a value.
class TarjetaEquipoHojaVida : public BandaDegradada {
public:
    explicit TarjetaEquipoHojaVida(const Json& datos) : BandaDegradada(QColor(0x0D3B66), false) {
        setObjectName(QStringLiteral("tarjetaEquipo"));
        auto* columna = new QVBoxLayout(this);
        columna->setContentsMargins(20, 18, 20, 18);
        columna->setSpacing(6);
        columna->addWidget(new TextoAjustado(rc::nombreEquipo(datos), fuente(22, QFont::Bold), Qt::white));
        columna->addWidget(new TextoAjustado(QStringLiteral("Serial ") + rc::texto(datos, "serial"), fuente(14), QColor(0xD6E4F0)));
        const Json equipo = rc::objeto(datos, "equipo");
        const Json empresa = rc::objeto(datos, "empresa");
        const Json sede = rc::objeto(datos, "sede");
        QStringList partesSede;
        // The location joins name and city with " · " and drops empty parts. A city alone gives
        // just the city; both empty gives an empty value, which the loop below then skips.
        for (const QString& parte : {rc::texto(sede, "nombre"), rc::texto(sede, "ciudad")}) {
            if (!parte.isEmpty()) partesSede << parte;
        }
        const QList<QPair<QString, QString>> pares = {
            {QStringLiteral("Empresa"), rc::texto(empresa, "nombre")},
            {QStringLiteral("NIT"), rc::texto(empresa, "nit")},
            {QStringLiteral("Sede"), partesSede.join(QStringLiteral(" · "))},
            {QStringLiteral("Tipo"), rc::texto(equipo, "tipo")},
            {QStringLiteral("Magnitud"), rc::texto(equipo, "magnitud")},
            {QStringLiteral("Rango"), rc::texto(equipo, "rango")},
            {QStringLiteral("Estado actual"), rc::texto(datos, "estado_actual")},
            {QStringLiteral("Técnicos"), rc::unirTextos(datos, "tecnicos", QStringLiteral(", "))},
        };
        auto* flujo = new QWidget;
        auto* disposicion = new DisposicionFlujo(Qt::AlignLeft, 22, flujo);
        disposicion->setContentsMargins(0, 6, 0, 0);
        for (const auto& [etiqueta, valor] : pares) {
            // A pair whose value is blank after trimming is left out entirely, label included, so
            // the card lists only what the server filled in.
            if (valor.trimmed().isEmpty()) continue;
            auto* par = new QWidget;
            // Each pair gets its own object name built from its label, for example "par:NIT".
            par->setObjectName(QStringLiteral("par:") + etiqueta);
            auto* lineas = new QVBoxLayout(par);
            lineas->setContentsMargins(0, 0, 0, 0);
            lineas->setSpacing(1);
            lineas->addWidget(etiquetaTexto(etiqueta, fuente(12), QColor(0xA9C1D9)));
            lineas->addWidget(etiquetaTexto(valor, fuente(14, QFont::DemiBold), Qt::white));
            disposicion->addWidget(par);
        }
        columna->addWidget(flujo);
    }
};

// The timeline: one entry per event in the order received, a vertical line with a dot in the
// event state's colour on the left (no line above the first dot nor below the last), and on the
// right the date and the process in small grey, the event, and the state part with the document
// and the detail.
class LineaTiempoHojaVida : public QWidget {
public:
    // The fixed vertical size policy plus a minimum height of events × 70 make the card exactly as
    // tall as all its entries, since nothing inside is a child widget.
    explicit LineaTiempoHojaVida(std::vector<FilaConsulta> eventos) : _eventos(std::move(eventos)) {
        setObjectName(QStringLiteral("lineaTiempo"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setMinimumHeight(alto());
        QStringList accesible;
        // Because the text is painted, not held in labels, the accessible description repeats it.
        // Each entry's three lines are joined by newlines, and entries are separated by a blank
        // line.
        for (const FilaConsulta& e : _eventos) accesible << lineas(e.datos).join(u'\n');
        setAccessibleDescription(accesible.join(QStringLiteral("\n\n")));
    }
    // The three lines of an entry.
    static QStringList lineas(const Json& evento) {
        // Line one is the date, formatted with rc::fecha(..., true), then the humanized process.
        // Line two is the event, and line three is rc::detalleEvento.
        return {rc::fecha(evento, "fecha", true) + QStringLiteral(" · ") + humanizar(rc::texto(evento, "proceso")),
                rc::texto(evento, "evento"), rc::detalleEvento(evento)};
    }
    QSize sizeHint() const override { return QSize(400, alto()); }

protected:
    void paintEvent(QPaintEvent* evento) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Only the entries that meet the exposed rectangle are painted. For a dirty area from y =
        // 150 to y = 300, primero = 2 and ultimo = min(n − 1, 4). With zero events ultimo is −1
        // and the loop does not run.
        const int primero = std::max(0, evento->rect().top() / kAltoEventoHojaVida);
        const int ultimo = std::min(static_cast<int>(_eventos.size()) - 1, evento->rect().bottom() / kAltoEventoHojaVida);
        const int centroX = 10;
        for (int i = primero; i <= ultimo; ++i) {
            const Json& e = _eventos[static_cast<std::size_t>(i)].datos;
            const int top = i * kAltoEventoHojaVida;
            const int centroY = top + 12;
            p.setPen(QPen(QColor(0xCFD8DC), 2));
            // The segment above the dot is drawn only after the first entry, and the segment below
            // it only before the last. Adjacent bands' segments meet at the band edges, forming
            // one unbroken line between the first and last dots.
            if (i > 0) p.drawLine(centroX, top, centroX, centroY);
            if (i + 1 < static_cast<int>(_eventos.size())) p.drawLine(centroX, centroY, centroX, top + kAltoEventoHojaVida);
            p.setPen(Qt::NoPen);
            p.setBrush(ColoresKorvan::estado(rc::texto(e, "estado")));
            p.drawEllipse(QPointF(centroX, centroY), kPuntoHojaVida / 2.0, kPuntoHojaVida / 2.0);
            const QStringList textos = lineas(e);
            // The text box starts 18 px right of the line's axis and ends 4 px before the widget's
            // edge. With width 400 it spans x = 28 to 396, and its three lines sit 0, 19 and 42 px
            // down.
            const QRect caja(centroX + 18, top + 2, width() - centroX - 22, kAltoEventoHojaVida - 6);
            pintarLinea(p, QRect(caja.left(), caja.top(), caja.width(), 18), textos[0], fuente(12), QColor(colores::grisTexto));
            pintarLinea(p, QRect(caja.left(), caja.top() + 19, caja.width(), 22), textos[1], fuente(14, QFont::DemiBold),
                        QColor(colores::textoPrincipal));
            pintarLinea(p, QRect(caja.left(), caja.top() + 42, caja.width(), 20), textos[2], fuente(13),
                        QColor(colores::grisTextoOscuro));
        }
    }

private:
    int alto() const { return static_cast<int>(_eventos.size()) * kAltoEventoHojaVida; }
    std::vector<FilaConsulta> _eventos;
};

// A certificate's card: a red document icon, number and consecutive, the subtitle, the state pill
// at the right.
void pintarCertificadoHojaVida(QPainter& p, const QRect& caja, const FilaConsulta& fila, const EstadoPintura&) {
    // A 28 px document icon is vertically centred and tinted red at the device's pixel ratio, so
    // it stays sharp on high-density screens.
    const QColor rojo(0xD32F2F);
    p.drawPixmap(caja.left(), caja.top() + (caja.height() - 28) / 2,
                 pixmapTenido(icono(Icono::documento), 28, rojo, p.device()->devicePixelRatioF()));
    const QString estado = rc::texto(fila.datos, "estado");
    const QFont fChip = fuenteChip();
    const QSize chip = estado.isEmpty() ? QSize() : tamanoChip(humanizar(estado), fChip);
    // Text stops 12 px before the state chip, or at the card's right edge when there is no state.
    // With the right edge at 500 and an 80 px chip, text may run to x = 408.
    const int derecha = estado.isEmpty() ? caja.right() : caja.right() - chip.width() - 12;
    const int x = caja.left() + 40;
    const QString titulo =
        rc::texto(fila.datos, "numero_certificado") + QStringLiteral("  ·  ") + rc::texto(fila.datos, "consecutivo");
    pintarLinea(p, QRect(x, caja.top() + 4, derecha - x, 22), titulo, fuente(15, QFont::DemiBold), QColor(colores::textoPrincipal));
    pintarLinea(p, QRect(x, caja.top() + 26, derecha - x, 20), rc::subtituloCertificado(fila.datos), fuente(13),
                QColor(colores::grisTextoOscuro));
    if (!estado.isEmpty()) {
        // The chip is right-aligned and vertically centred, and it shows the same humanized state
        // used to size it above.
        pintarChip(p, QRectF(caja.right() - chip.width(), caja.top() + (caja.height() - chip.height()) / 2.0, chip.width(), chip.height()),
                   {humanizar(estado)}, ColoresKorvan::estado(estado), fChip);
    }
}

}  // namespace

HojaVidaScreen::HojaVidaScreen(ConsultasProvider& consultas, QString serial, QWidget* padre)
    : QWidget(padre), _consultas(&consultas), _serialInicial(std::move(serial)) {
    setMinimumSize(1, 1);
    QVBoxLayout* disposicion = prepararPantalla(this, QStringLiteral("hojaVidaScreen"));

    // The download action starts hidden; mostrar shows it only while a result is held.
    _descargar = new QAction(icono(Icono::descargar), QStringLiteral("Descargar"), this);
    _descargar->setToolTip(QStringLiteral("Descargar"));
    _descargar->setVisible(false);
    connect(_descargar, &QAction::triggered, this, &HojaVidaScreen::abrirMenuDescargas);
    disposicion->addWidget(new BarraTitulo(QStringLiteral("Hoja de vida del equipo"), {_descargar}));

    auto* busqueda = new QWidget;
    busqueda->setObjectName(QStringLiteral("busquedaSerial"));
    auto* fila = new QHBoxLayout(busqueda);
    fila->setContentsMargins(16, 16, 16, 8);
    fila->setSpacing(12);
    auto* campo = new AppTextField({.label = QStringLiteral("Serial del equipo"), .icon = icono(Icono::instrumento)});
    _campo = campo->controller();
    // The field is prefilled with the serial the screen was opened with; the search itself waits
    // for the first paint.
    _campo->setText(_serialInicial);
    connect(_campo, &QLineEdit::returnPressed, this, &HojaVidaScreen::buscar);
    fila->addWidget(campo, 1);
    _consultar = new QPushButton(iconoTenido(icono(Icono::buscar), Qt::white), QStringLiteral("Consultar"));
    _consultar->setObjectName(QStringLiteral("botonConsultar"));
    _consultar->setCursor(Qt::PointingHandCursor);
    _consultar->setMinimumHeight(48);
    connect(_consultar, &QPushButton::clicked, this, &HojaVidaScreen::buscar);
    fila->addWidget(_consultar, 0, Qt::AlignBottom);
    disposicion->addWidget(busqueda);

    _barra = barraOcupado();
    _barra->setVisible(false);
    disposicion->addWidget(_barra);

    disposicion->addWidget(paginaDesplazable(_columna, QStringLiteral("paginaHojaVida")), 1);
    // Connecting the signal and then calling alCambiarConsultas once sets the button, bar and
    // first view from the provider's current state.
    connect(&consultas, &ConsultasProvider::cambiado, this, &HojaVidaScreen::alCambiarConsultas);
    alCambiarConsultas();
}

void HojaVidaScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    // _pintada limits the deferred search to the first paint; later repaints only draw.
    if (_pintada) return;
    _pintada = true;
    // The search of the serial it was opened with runs once, after the first frame.
    if (!_serialInicial.isEmpty()) QTimer::singleShot(0, this, &HojaVidaScreen::buscar);
}

void HojaVidaScreen::alCambiarConsultas() {
    // A provider that has been destroyed (the QPointer is null) counts as not loading.
    const bool cargando = _consultas && _consultas->cargando();
    _consultar->setEnabled(!cargando);
    _barra->setVisible(cargando);
    mostrar();
}

void HojaVidaScreen::buscar() {
    const QString serial = _campo->text();
    // A blank serial or a destroyed provider launches nothing. Otherwise the untrimmed text is
    // what gets queried.
    if (serial.trimmed().isEmpty() || !_consultas) return;
    // The serial is captured by value, so editing the field after launch does not change the query
    // in flight.
    lanzarAccion(this, [serial](Flujos::Yo yo) { return Flujos::buscar(yo, serial); }, kEtiquetaHojaVida);
}

QCoro::Task<> HojaVidaScreen::Flujos::buscar(Yo yo, QString serial) {
    auto consulta = yo->_consultas->hojaVida(serial);
    std::optional<ResultadoConsulta> resultado = co_await yo(std::move(consulta));
    exigirMostrada(yo);
    // An empty optional also replaces the previous result. The screen then falls back to the
    // error, loading or initial view.
    yo->_resultado = std::move(resultado);
    // Resetting _vista makes mostrar rebuild whenever the new view is not ninguna. A fresh result
    // therefore replaces the old one even though both are resultado.
    yo->_vista = Vista::ninguna;
    yo->mostrar();
}

void HojaVidaScreen::mostrar() {
    // Views are chosen in priority order: a held result, then a provider error, then loading
    // (blank), else the initial hint. For example, a held result wins over a provider error.
    Vista vista = Vista::inicial;
    QString error;
    if (_resultado) {
        vista = Vista::resultado;
    } else if (_consultas && _consultas->error()) {
        vista = Vista::error;
        error = *_consultas->error();
    } else if (_consultas && _consultas->cargando()) {
        vista = Vista::ninguna;
    }
    // While a search runs without a result there is nothing but the bar; a result stays as it is
    // until the search ends.
    if (vista == _vista && (vista != Vista::error || error == _errorMostrado) && _contenido) return;
    // What was built is recorded so that the next provider change in the same state returns early.
    _vista = vista;
    _errorMostrado = error;
    _descargar->setVisible(_resultado.has_value());
    // The old content is removed before the new widget is inserted at index 0 of the page column.
    if (_contenido) retirarPartes(_columna, {_contenido});
    _contenido = new QWidget;
    auto* columna = new QVBoxLayout(_contenido);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(14);
    _columna->insertWidget(0, _contenido);
    // The stretch is added only on the first build, when the column holds nothing but the content.
    // Later rebuilds insert above it, keeping the content at the top.
    if (_columna->count() == 1) _columna->addStretch(1);
    switch (vista) {
    case Vista::resultado:
        mostrarResultado(columna, _resultado->datos);
        break;
    case Vista::error:
        columna->addWidget(new EstadoVacio(icono(Icono::buscar), error));
        break;
    case Vista::inicial:
        columna->addWidget(new EstadoVacio(icono(Icono::historial), QStringLiteral("Consulte un serial para ver su hoja de vida."),
                                           QStringLiteral("Incluye servicios, diagnósticos, repuestos, laboratorio, certificados, "
                                                          "calibraciones y entregas.")));
        break;
    case Vista::ninguna:
        break;
    }
}

void HojaVidaScreen::mostrarResultado(QVBoxLayout* columna, const Json& datos) {
    // The banner reflects whether this result came from cache.
    columna->addWidget(new BannerSincronizacion(0, {}, _resultado->desdeCache));
    columna->addWidget(new TarjetaEquipoHojaVida(datos));

    // The four counts come from rc::cuantas over the result's lists, matching the sections below.
    const QList<QWidget*> tarjetas = {
        new TarjetaKpi(QStringLiteral("Servicios técnicos"), QString::number(rc::cuantas(datos, "servicios")), icono(Icono::tecnico),
                       QColor(0x1565C0)),
        new TarjetaKpi(QStringLiteral("Intervenciones / informes"), QString::number(rc::cuantas(datos, "intervenciones")),
                       icono(Icono::articulo), QColor(0x00838F)),
        new TarjetaKpi(QStringLiteral("Certificados"), QString::number(rc::cuantas(datos, "certificados")), icono(Icono::premio),
                       QColor(0x2E7D32)),
        new TarjetaKpi(QStringLiteral("Ingresos a laboratorio"), QString::number(rc::cuantas(datos, "laboratorio")),
                       icono(Icono::laboratorio), QColor(0x6A1B9A)),
    };
    columna->addWidget(new RejillaKpi(tarjetas));

    columna->addWidget(new TituloSeccion(QStringLiteral("Cronología"), icono(Icono::historial)));
    const std::vector<FilaConsulta> eventos = rc::filas(datos, "cronologia");
    // With no events a grey note replaces the timeline card, so no zero-height widget is added.
    if (eventos.empty()) {
        columna->addWidget(partes_consultas::notaGris(QStringLiteral("Sin eventos.")));
    } else {
        auto* tarjeta = new Tarjeta;
        tarjeta->setObjectName(QStringLiteral("tarjetaCronologia"));
        static_cast<QVBoxLayout*>(tarjeta->layout())->addWidget(new LineaTiempoHojaVida(eventos));
        columna->addWidget(tarjeta);
    }

    // Every table except calibrations formats its cells with rc::celdaPantallaHojaVida. Each
    // section receives its column keys in display order.
    const CeldaConsulta celda = &rc::celdaPantallaHojaVida;
    columna->addWidget(partes_consultas::seccionTabla(QStringLiteral("Servicios técnicos"), rc::filas(datos, "servicios"),
                                                      {"consecutivo", "fecha", "tipo_servicio", "tecnico_nombre", "estado"}, celda));
    columna->addWidget(partes_consultas::seccionTabla(
        QStringLiteral("Diagnósticos e intervenciones"), rc::filas(datos, "intervenciones"),
        {"fecha_intervencion", "tipo_intervencion", "trabajo_realizado", "estado_equipo", "observaciones"}, celda));
    columna->addWidget(partes_consultas::seccionTabla(QStringLiteral("Repuestos utilizados"), rc::filas(datos, "repuestos"),
                                                      {"nombre", "cantidad", "unidad", "observacion"}, celda));
    columna->addWidget(partes_consultas::seccionTabla(QStringLiteral("Laboratorio"), rc::filas(datos, "laboratorio"),
                                                      {"consecutivo", "fecha_ingreso", "servicio_requerido", "estado"}, celda));

    columna->addWidget(new TituloSeccion(QStringLiteral("Certificados"), icono(Icono::premio)));
    const std::vector<FilaConsulta> certificados = rc::filas(datos, "certificados");
    if (certificados.empty()) {
        columna->addWidget(partes_consultas::notaGris(QStringLiteral("Sin certificados emitidos.")));
    } else {
        ListaConsulta::Propiedades p;
        p.columnas = {{.titulo = QStringLiteral("Certificado"),
                       .texto = [](const FilaConsulta& f) {
                           return rc::texto(f.datos, "numero_certificado") + QStringLiteral("  ·  ") + rc::texto(f.datos, "consecutivo");
                       }},
                      {.titulo = QStringLiteral("Detalle"), .texto = [](const FilaConsulta& f) { return rc::subtituloCertificado(f.datos); }}};
        // Rows are keyed by their index, not by certificate number, so two rows with the same
        // number still get different keys.
        p.clave = [](const FilaConsulta& f) { return QString::number(f.indice); };
        // Touching a certificate builds its PDF and opens it in the preview.
        p.alTocar = [this](const FilaConsulta& f) { abrirCertificado(f); };
        // Cards at every width.
        p.anchoMinimo = 1e9;
        p.tarjeta = {.alto = kAltoTarjetaCertificado, .pintar = &pintarCertificadoHojaVida};
        auto* lista = new ListaConsulta(p);
        lista->setObjectName(QStringLiteral("listaCertificados"));
        lista->establecerFilas(certificados);
        mantenerAltoDeFilas(lista);
        columna->addWidget(lista);
    }

    // On screen a calibration's stage shows its label.
    const CeldaConsulta celdaCalibracion = [](const Json& fila, const QString& clave) {
        const QString valor = rc::celdaPantallaHojaVida(fila, clave);
        // Only the "etapa" column is relabelled; every other key keeps the shared screen cell's
        // text.
        return clave == u"etapa" ? CalibracionAcreditadaService::etiqueta(valor) : valor;
    };
    columna->addWidget(partes_consultas::seccionTabla(QStringLiteral("Calibraciones acreditadas"), rc::filas(datos, "calibraciones"),
                                                      {"consecutivo", "laboratorio_solicitud", "modalidad", "etapa", "actualizado_en"},
                                                      celdaCalibracion));
    columna->addWidget(partes_consultas::seccionTabla(
        QStringLiteral("Entregas (Logística)"), rc::filas(datos, "logistica"),
        {"consecutivo", "estado", "modalidad_envio", "transportadora", "numero_guia", "fecha_envio", "fecha_entrega"}, celda));
}

void HojaVidaScreen::abrirMenuDescargas() {
    auto* menu = new QMenu(this);
    // A new menu is built on every click, and this attribute deletes it once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QList<QPair<QString, QString>> entradas = {
        {QStringLiteral("completa"), QStringLiteral("Hoja de vida completa (PDF)")},
        {QStringLiteral("intervenciones"), QStringLiteral("Historial de intervenciones (PDF)")},
        {QStringLiteral("documentos"), QStringLiteral("Informes y certificados relacionados (PDF)")},
    };
    for (const auto& [valor, texto] : entradas) {
        // Each entry passes its key (completa, intervenciones or documentos) to descargar.
        connect(menu->addAction(texto), &QAction::triggered, this, [this, valor] { descargar(valor); });
    }
    // Under the title bar's button when it can be found, else at the pointer.
    QPoint lugar = QCursor::pos();
    // The title bar's button is found by matching the action's tooltip among visible tool buttons,
    // and the last match wins. The x offset aligns the menu's right edge with the button's right
    // edge. For example, a 32 px button and a 260 px menu give x = −228, and y is the button's
    // bottom.
    for (QToolButton* boton : findChildren<QToolButton*>()) {
        if (boton->toolTip() == _descargar->toolTip() && boton->isVisible()) {
            lugar = boton->mapToGlobal(QPoint(boton->width() - menu->sizeHint().width(), boton->height()));
        }
    }
    menu->popup(lugar);
}

void HojaVidaScreen::descargar(const QString& tipo) {
    // Without a result there is nothing to print.
    if (!_resultado) return;
    // The document is built from the held data before launching and captured by value, so a later
    // search cannot change what is printed.
    rc::DocumentoConsulta documento = rc::documentoHojaVida(_resultado->datos, tipo);
    lanzarAccion(
        this,
        [documento](Flujos::Yo yo) { return partes_consultas::imprimirDocumento(&yo.objeto(), documento); },
        kEtiquetaHojaVida);
}

void HojaVidaScreen::abrirCertificado(const FilaConsulta& certificado) {
    lanzarAccion(this, [fila = certificado.datos](Flujos::Yo yo) { return Flujos::abrirCertificado(yo, fila); }, kEtiquetaHojaVida);
}

QCoro::Task<> HojaVidaScreen::Flujos::abrirCertificado(Yo yo, Json fila) {
    std::optional<QByteArray> pdf;
    // The exception is kept in a pointer because co_await cannot appear inside a catch handler,
    // and the error message below is awaited.
    std::exception_ptr fallo;
    try {
        auto construccion = RaizApp::exigir(&yo.objeto()).buscar<CertificadoProvider>().pdf(CertificadoEmitidoModel::fromMap(fila));
        pdf = co_await yo(std::move(construccion));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        fallo = std::current_exception();
    }
    // The screen is checked again after the PDF await, before a message or navigation uses it.
    exigirMostrada(yo);
    if (fallo) {
        auto mensaje = mostrarMensaje(&yo.objeto(), QStringLiteral("No se pudo generar el certificado: ") + textoParaUsuario(fallo),
                                      {.error = true});
        co_await std::move(mensaje);
        co_return;
    }
    Navegador* navegador = Navegador::de(&yo.objeto());
    // With no navigator above the screen, the generated PDF is dropped without notice.
    if (!navegador) co_return;
    // The preview's title and the file name both come from the certificate number: "Certificado "
    // plus the number, and the number plus ".pdf".
    navegador->apilar(new VistaPreviaPdfScreen(std::move(*pdf), QStringLiteral("Certificado ") + rc::texto(fila, "numero_certificado"),
                                               rc::texto(fila, "numero_certificado") + QStringLiteral(".pdf")));
}

}  // namespace korvan
