/*
 * Builds two modal dialogs on CapaModal: a date range picker with two linked calendars and the
 * dialog that resolves a client e-mail. Each has a static coroutine, elegir or pedir, that runs
 * the dialog through ejecutar and turns the index the dialog ended with into a result or nullopt.
 * Index 0 is Cancelar and index 1 the principal button. The resolver dialog's two extra text
 * buttons end it with indices 2 and 3 through terminar.
 */
#include "screens/notificaciones/dialogos_notificaciones.h"

#include "theme.h"
#include "widgets/comunes.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace korvan {

namespace {

// The resolutions by the index the dialog ends with: the row's "Reenviar" (1), then the two
// under the observation.
constexpr std::array kResoluciones{"", "reenviar", "descartar", "confirmado_enviado"};

}  // namespace

// --- DialogoRangoFechas ---

DialogoRangoFechas::DialogoRangoFechas(QWidget* contexto, std::optional<RangoFechas> inicial)
    : CapaModal(contexto, {.titulo = QStringLiteral("Rango de fechas"),
                           .botones = {{QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelar")},
                                       {QStringLiteral("Aceptar"), Rol::principal, QStringLiteral("botonAceptar")}},
                           .ancho = 620,
                           .enterPulsaPrincipal = false,
                           .aspecto = Aspecto::compacto}) {
    setObjectName(QStringLiteral("dialogoRangoFechas"));
    const QDate minimo(2020, 1, 1), maximo(2100, 1, 1);
    const QDate hoy = QDate::currentDate();
    // Both calendars get the same date bounds, Monday as first day and no week numbers; the lambda
    // is used only inside the constructor.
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
    // Without an initial range, both ends start on today's date.
    _desde = calendario(QStringLiteral("calendarioDesde"), inicial ? inicial->desde : hoy);
    _hasta = calendario(QStringLiteral("calendarioHasta"), inicial ? inicial->hasta : hoy);
    // The end never comes before the start.
    connect(_desde, &QCalendarWidget::selectionChanged, this, [this] {
        // Example: moving the start to day 10 while the end is on day 5 moves the end to day 10.
        // The other calendar's handler then finds the order correct and changes nothing, so the
        // two never loop.
        if (_hasta->selectedDate() < _desde->selectedDate()) _hasta->setSelectedDate(_desde->selectedDate());
    });
    connect(_hasta, &QCalendarWidget::selectionChanged, this, [this] {
        if (_hasta->selectedDate() < _desde->selectedDate()) _desde->setSelectedDate(_hasta->selectedDate());
    });
    auto* cuerpo = new QWidget;
    auto* calendarios = new QHBoxLayout(cuerpo);
    calendarios->setContentsMargins(0, 0, 0, 0);
    calendarios->setSpacing(16);
    // Each calendar is placed in its own column under its title, start on the left.
    for (auto [titulo, c] : {std::pair{QStringLiteral("Desde"), _desde}, std::pair{QStringLiteral("Hasta"), _hasta}}) {
        auto* columna = new QVBoxLayout;
        columna->setSpacing(6);
        columna->addWidget(etiquetaTexto(titulo, fuente(14, QFont::DemiBold), QColor(colores::grisTextoOscuro)));
        columna->addWidget(c);
        calendarios->addLayout(columna);
    }
    establecerCuerpo(cuerpo);
    establecerFoco(_desde);
}

// Clicks the Aceptar button, index 1, so elegir returns the range exactly as if the user had
// pressed it.
void DialogoRangoFechas::aceptar() { boton(1)->click(); }

QCoro::Task<std::optional<RangoFechas>> DialogoRangoFechas::elegir(QWidget* contexto, std::optional<RangoFechas> inicial) {
    return ejecutar(new DialogoRangoFechas(contexto, inicial), [](DialogoRangoFechas& d, int boton) -> std::optional<RangoFechas> {
        // Any ending other than Aceptar, including Cancelar, gives no range.
        if (boton != 1) return std::nullopt;
        return RangoFechas{d.calendarioDesde()->selectedDate(), d.calendarioHasta()->selectedDate()};
    });
}

// --- DialogoResolverCorreo ---

DialogoResolverCorreo::DialogoResolverCorreo(QWidget* contexto, const Json& correo)
    : CapaModal(contexto,
                {.titulo = QStringLiteral("Resolver correo"),
                 .botones = {{QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelar"), true},
                             {QStringLiteral("Reenviar"), Rol::principal, QStringLiteral("botonReenviar")}},
                 .ancho = kAncho,
                 .enterPulsaPrincipal = false,
                 .aspecto = Aspecto::compacto}) {
    setObjectName(QStringLiteral("dialogoResolverCorreo"));
    auto* cuerpo = new QWidget;
    auto* columna = new QVBoxLayout(cuerpo);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(12);
    const QString asunto = json::textoDe(correo, "asunto").value_or(QString());
    const QString direccion = json::textoDe(correo, "destinatario_correo").value_or(QString());
    // The subject and the recipient address are shown as two lines of one wrapped text.
    auto* encabezado = new TextoAjustado(asunto + u'\n' + direccion, fuente(14, QFont::DemiBold),
                                         QColor(colores::textoPrincipal));
    encabezado->setObjectName(QStringLiteral("encabezadoCorreo"));
    columna->addWidget(encabezado);
    const QString error = json::textoDe(correo, "ultimo_error").value_or(QString());
    // The last server error is shown only when the e-mail has one.
    if (!error.isEmpty()) {
        auto* textoError = new TextoAjustado(error, fuente(13), QColor(colores::rojoError), 6);
        textoError->setObjectName(QStringLiteral("errorCorreo"));
        columna->addWidget(textoError);
    }
    columna->addWidget(new TextoAjustado(
        QStringLiteral("Verifique con el cliente antes de reenviar: el servidor de correo pudo haberlo entregado."),
        fuente(13), QColor(0xEF6C00)));
    columna->addWidget(etiquetaTexto(QStringLiteral("Observación (obligatoria para el historial)"), fuente(13),
                                     QColor(colores::grisTextoOscuro)));
    // The observation is not validated here; the caller trims it and refuses an empty one.
    _observacion = new QLineEdit;
    _observacion->setObjectName(QStringLiteral("campoObservacion"));
    _observacion->setMinimumHeight(40);
    columna->addWidget(_observacion);

    // The two resolutions that send nothing again, above the row of leaving and resending.
    auto* resoluciones = new QHBoxLayout;
    resoluciones->setSpacing(4);
    resoluciones->addStretch(1);
    // The indices 2 and 3 are the positions of "descartar" and "confirmado_enviado" in
    // kResoluciones; changing either side breaks the mapping.
    for (const auto& [texto, nombre, indice] : {std::tuple{QStringLiteral("Descartar"), QStringLiteral("botonDescartar"), 2},
                                                std::tuple{QStringLiteral("El cliente lo recibió"), QStringLiteral("botonRecibido"), 3}}) {
        QPushButton* resolucion = nuevoBoton(texto, Rol::texto);
        resolucion->setObjectName(nombre);
        connect(resolucion, &QPushButton::clicked, this, [this, indice = indice] { terminar(indice); });
        resoluciones->addWidget(resolucion);
    }
    columna->addLayout(resoluciones);
    establecerCuerpo(cuerpo);
    establecerFoco(_observacion);
}

QCoro::Task<std::optional<ResolucionCorreo>> DialogoResolverCorreo::pedir(QWidget* contexto, Json correo) {
    return ejecutar(new DialogoResolverCorreo(contexto, correo),
                    [](DialogoResolverCorreo& d, int boton) -> std::optional<ResolucionCorreo> {
                        // Example: "El cliente lo recibió" ends with 3 and yields
                        // "confirmado_enviado" with the field's text as typed, untrimmed. Index 0
                        // and any index outside the table give nullopt.
                        if (boton <= 0 || boton >= static_cast<int>(kResoluciones.size())) return std::nullopt;
                        return ResolucionCorreo{QString::fromLatin1(kResoluciones[static_cast<std::size_t>(boton)]),
                                                d.campoObservacion()->text()};
                    });
}

}  // namespace korvan
