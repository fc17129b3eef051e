/*
 * Builds and runs the modal for one stage of one instrument in an accredited-calibration request.
 * The body is assembled from the stage's field table and attachment categories. Each control
 * writes straight into the `_trabajo` JSON, and attachments collect in `_nuevos`. Date picking,
 * attaching and saving run as coroutine flows launched through `lanzarSinEsperar` on the dialog's
 * owner handle. The save sends only the stage's fields plus the new files to the provider, sets
 * `_guardado` and ends the modal, which is what `abrirEtapa` reports back to its caller.
 */
#include "screens/calibracion/dialogo_etapa_calibracion.h"

#include "plataforma/servicios_plataforma.h"
#include "providers/calibracion_acreditada_provider.h"
#include "raiz_app.h"
#include "screens/calibracion/reglas_calibracion.h"
#include "theme.h"
#include "utils/adjunto.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/formato.h"
#include "utils/tareas.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/selector_fecha.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace korvan {

namespace rc = reglas_calibracion;

namespace {

// Label passed to every launched flow and to the diagnostic log entry when a save fails.
const QString kEtiquetaEtapaCal = QStringLiteral("CALIBRACION ETAPA: ");
// Used both for the body's fixed width and, through `anchoParaCuerpo`, for the modal's width, so
// the two stay in step.
constexpr int kAnchoDialogoEtapa = 520;

// Returns an empty string when the key is absent or its value has no text form, so controls start
// blank rather than failing.
QString textoTrabajo(const Json& trabajo, const QString& clave) {
    return json::textoFormaDe(trabajo, json::utf8(clave)).value_or(QString());
}

// Flat bordered button for the attachment categories; it is created with no text because
// `refrescarCategoria` fills it in right after.
QPushButton* botonContorno(const QIcon& icono, const QString& texto) {
    auto* b = new QPushButton(icono, texto);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #90A4AE; border-radius: 8px; padding: 6px 12px; "
                                    "text-align: left; color: #011930; min-height: 0; }"));
    return b;
}

}  // namespace

// The coroutine bodies take the `Dueno` handle rather than `this` and reach the dialog through
// `yo`. Every suspension goes through `yo(...)`.
struct DialogoEtapaCalibracion::Flujos {
    using Yo = Dueno<DialogoEtapaCalibracion>;
    static QCoro::Task<> guardar(Yo yo);
    static QCoro::Task<> elegirFecha(Yo yo, QString clave);
    static QCoro::Task<> adjuntar(Yo yo, QString categoria);
};

DialogoEtapaCalibracion::DialogoEtapaCalibracion(QWidget* contexto, CalibracionAcreditadaProvider& calibraciones,
                                                 CalibracionAcreditadaModel solicitud, CalibracionEquipoModel equipo, QString etapa,
                                                 const QString& nombreUsuario)
    : CapaModal(contexto, {.titulo = CalibracionAcreditadaService::etiqueta(etapa),
                           .botones = {{QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelarEtapa")},
                                       {QStringLiteral("Guardar"), Rol::principal, QStringLiteral("botonGuardarEtapa")}},
                           .ancho = anchoParaCuerpo(kAnchoDialogoEtapa),
                           .altoMaximo = 680,
                           .enterPulsaPrincipal = false,
                           .aspecto = Aspecto::formulario,
                           .alPulsar = [this](int boton) {
                               // Index 1 is "Guardar", the same index `botonGuardar()` uses. Any
                               // other button, which here is "Cancelar", returns true. For
                               // "Guardar" it returns false so the tap alone does not close the
                               // layer.
                               if (boton != 1) return true;
                               // The dialog closes itself once the stage is stored.
                               guardar();
                               return false;
                           }}),
      _calibraciones(&calibraciones),
      _solicitud(std::move(solicitud)),
      _equipo(std::move(equipo)),
      _etapa(std::move(etapa)),
      _trabajo(rc::valoresIniciales(_solicitud, _equipo, _etapa, nombreUsuario)) {
    setObjectName(QStringLiteral("dialogoEtapaCalibracion"));
    establecerCuerpo(construirCuerpo());
}

QWidget* DialogoEtapaCalibracion::construirCuerpo() {
    auto* cuerpo = new QWidget;
    cuerpo->setFixedWidth(kAnchoDialogoEtapa);
    auto* columna = new QVBoxLayout(cuerpo);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(12);
    auto* linea = new QLabel(_equipo.consecutivo() + QStringLiteral(" · ") + _equipo.equipo() + QStringLiteral(" · Serial ") +
                             _equipo.serial());
    linea->setTextFormat(Qt::PlainText);
    linea->setWordWrap(true);
    linea->setFont(fuente(14, QFont::DemiBold));
    columna->addWidget(linea);

    // Only the send-to-laboratory stage edits magnitude and type detail. They are prefilled from
    // the instrument and sent as separate members of the update rather than through `_trabajo`.
    if (_etapa == QStringLiteral("enviado_laboratorio")) {
        _magnitud = new QLineEdit(_equipo.magnitud());
        _magnitud->setObjectName(QStringLiteral("campoMagnitud"));
        columna->addWidget(conEtiqueta(QStringLiteral("Magnitud"), _magnitud));
        _detalleTipo = new QLineEdit(_equipo.detalleTipo());
        _detalleTipo->setObjectName(QStringLiteral("campoDetalleTipo"));
        columna->addWidget(conEtiqueta(QStringLiteral("Detalle del tipo de equipo"), _detalleTipo));
    }
    // Controls appear in the order of the stage's table. An unknown stage yields no fields.
    for (const CampoEtapa* campo : camposDeEtapa(_etapa)) columna->addWidget(controlDe(*campo));

    const QStringList categorias = adjuntosPorEtapa(_etapa);
    for (const QString& categoria : categorias) {
        // The icon matches the picker `adjuntar` opens: camera and photo picker for "evidencia",
        // upload and document picker for any other category.
        const Icono simbolo = categoria == QStringLiteral("evidencia") ? Icono::camara : Icono::subir;
        auto* b = botonContorno(icono(simbolo), QString());
        b->setObjectName(QStringLiteral("adjuntar_") + categoria);
        connect(b, &QPushButton::clicked, this, [this, categoria] { adjuntar(categoria); });
        _botonesCategoria.insert(categoria, b);
        columna->addWidget(b);
        refrescarCategoria(categoria);
    }
    return cuerpo;
}

QWidget* DialogoEtapaCalibracion::controlDe(const CampoEtapa& campo) {
    const QString clave = campo.clave;
    const std::string claveJson = json::utf8(clave);
    if (campo.tipo == QStringLiteral("bool")) {
        auto* caja = new QCheckBox(campo.etiqueta);
        const Json* v = json::miembro(_trabajo, claveJson);
        // Only a stored JSON boolean `true` checks the box; a missing key or a string such as
        // "true" leaves it unchecked.
        caja->setChecked(v && v->is_boolean() && v->get<bool>());
        connect(caja, &QCheckBox::toggled, this, [this, claveJson](bool si) { _trabajo[claveJson] = si; });
        _controles.insert(clave, caja);
        return caja;
    }
    if (campo.tipo == QStringLiteral("opciones")) {
        auto* lista = new QComboBox;
        lista->setPlaceholderText(QStringLiteral("Seleccione"));
        for (const QString& opcion : campo.opciones) lista->addItem(rc::textoOpcion(opcion), opcion);
        // Items were added in `campo.opciones` order, so the option's position is the item index.
        // A stored value not among the options gives -1, which leaves no item selected and shows
        // the placeholder.
        lista->setCurrentIndex(static_cast<int>(campo.opciones.indexOf(textoTrabajo(_trabajo, clave))));
        // `activated` fires only on user choice, so the initial `setCurrentIndex` does not write
        // back. The stored value is the option key kept as item data, not the shown text.
        connect(lista, &QComboBox::activated, this, [this, lista, claveJson](int i) {
            if (i >= 0) _trabajo[claveJson] = json::utf8(lista->itemData(i).toString());
        });
        _controles.insert(clave, lista);
        return conEtiqueta(campo.etiqueta, lista);
    }
    if (campo.tipo == QStringLiteral("fecha")) {
        // The chosen day under the field's label; a tap opens the calendar.
        auto* boton = new QPushButton(icono(Icono::calendario), formatoFecha(textoTrabajo(_trabajo, clave)));
        boton->setObjectName(QStringLiteral("fecha_") + clave);
        boton->setFlat(true);
        boton->setCursor(Qt::PointingHandCursor);
        boton->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 6px 10px; min-height: 24px; max-height: 40px; "
                                            "border: 1px solid #B0BEC5; border-radius: 6px; background: white; color: #011930; }"));
        _fechas.insert(clave, boton);
        connect(boton, &QPushButton::clicked, this, [this, clave] { elegirFecha(clave); });
        _controles.insert(clave, boton);
        return conEtiqueta(campo.etiqueta, boton);
    }
    auto* texto = new QLineEdit(textoTrabajo(_trabajo, clave));
    if (campo.tipo == QStringLiteral("numero")) texto->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // `textEdited` ignores programmatic changes. Numeric fields are also stored as strings: the
    // hint only affects the input method.
    connect(texto, &QLineEdit::textEdited, this, [this, claveJson](const QString& t) { _trabajo[claveJson] = json::utf8(t); });
    _controles.insert(clave, texto);
    return conEtiqueta(campo.etiqueta, texto);
}

void DialogoEtapaCalibracion::refrescarCategoria(const QString& categoria) {
    QPushButton* b = _botonesCategoria.value(categoria);
    if (!b) return;
    int nuevos = 0;
    // `_nuevos` is a list of category/files pairs. The count stays 0 until the first file of that
    // category is attached.
    for (const auto& [c, adjuntos] : _nuevos) {
        if (c == categoria) nuevos = static_cast<int>(adjuntos.size());
    }
    b->setText(rc::textoBotonCategoria(categoria, _etapa, nuevos, _equipo.tieneArchivo(categoria)));
}

void DialogoEtapaCalibracion::elegirFecha(const QString& clave) {
    lanzarSinEsperar(this, [clave](Dueno<DialogoEtapaCalibracion> yo) { return Flujos::elegirFecha(yo, clave); }, kEtiquetaEtapaCal);
}

QCoro::Task<> DialogoEtapaCalibracion::Flujos::elegirFecha(Yo yo, QString clave) {
    // The first ten characters are the yyyy-MM-dd part of an ISO timestamp. A missing or malformed
    // value starts the calendar on today.
    QDate inicial = QDate::fromString(textoTrabajo(yo->_trabajo, clave).left(10), Qt::ISODate);
    if (!inicial.isValid()) inicial = QDate::currentDate();
    QString titulo;
    // The calendar's title is the field's label; it stays empty when the key is not among the
    // stage's fields.
    for (const CampoEtapa* c : camposDeEtapa(yo->_etapa)) {
        if (c->clave == clave) titulo = c->etiqueta;
    }
    auto eleccion = korvan::elegirFecha(&yo.objeto(), inicial, QDate(2020, 1, 1), QDate(2100, 1, 1), titulo);
    // An empty result means the calendar was dismissed, and nothing changes.
    const std::optional<QDate> dia = co_await yo(std::move(eleccion));
    if (!dia) co_return;
    const QString texto = dia->toString(Qt::ISODate);
    // Stored as an ISO date string, which is what the initial parse and `formatoFecha` read back.
    yo->_trabajo[json::utf8(clave)] = json::utf8(texto);
    if (QPushButton* valor = yo->_fechas.value(clave)) valor->setText(formatoFecha(texto));
}

void DialogoEtapaCalibracion::adjuntar(const QString& categoria) {
    lanzarSinEsperar(this, [categoria](Dueno<DialogoEtapaCalibracion> yo) { return Flujos::adjuntar(yo, categoria); }, kEtiquetaEtapaCal);
}

QCoro::Task<> DialogoEtapaCalibracion::Flujos::adjuntar(Yo yo, QString categoria) {
    RaizApp* raiz = RaizApp::de(&yo.objeto());
    // Without a root there is no platform file picker, so the tap does nothing.
    if (!raiz) co_return;
    plataforma::SelectorArchivos& selector = raiz->serviciosPlataforma().selectorArchivos();
    std::optional<QString> error;
    std::optional<Adjunto> archivo;
    try {
        auto eleccion = categoria == QStringLiteral("evidencia") ? SelectorAdjuntos::foto(selector) : SelectorAdjuntos::documento(selector);
        archivo = co_await yo(std::move(eleccion));
    } catch (const TareaAbandonada&) {
        // Abandonment is rethrown so the flow unwinds; otherwise `catch (...)` would turn it into
        // a user message.
        throw;
    } catch (...) {
        error = textoParaUsuario(std::current_exception());
    }
    if (error) {
        auto aviso = mostrarMensaje(&yo.objeto(), *error, {.error = true});
        co_await yo(std::move(aviso));
        co_return;
    }
    // An empty result is a cancelled pick and is not an error.
    if (!archivo) co_return;
    // Files of a category already in the list are appended to it. A new category is added at the
    // end, so the list keeps the order of first attachment.
    auto it = std::find_if(yo->_nuevos.begin(), yo->_nuevos.end(), [&categoria](const auto& g) { return g.first == categoria; });
    if (it == yo->_nuevos.end()) {
        yo->_nuevos.emplace_back(categoria, std::vector<Adjunto>{});
        it = std::prev(yo->_nuevos.end());
    }
    it->second.push_back(std::move(*archivo));
    yo->refrescarCategoria(categoria);
}

void DialogoEtapaCalibracion::guardar() {
    // Cheap guard that avoids launching a second flow; the flow checks again because it starts
    // later.
    if (_guardando) return;
    lanzarSinEsperar(this, [](Dueno<DialogoEtapaCalibracion> yo) { return Flujos::guardar(yo); }, kEtiquetaEtapaCal);
}

QCoro::Task<> DialogoEtapaCalibracion::Flujos::guardar(Yo yo) {
    // A destroyed provider (the `QPointer` is null) ends the flow without touching the button.
    if (yo->_guardando || !yo->_calibraciones) co_return;
    // One save per confirmation: "Guardar" is off until this one ends.
    yo->_guardando = true;
    yo->botonGuardar()->setEnabled(false);
    yo->retenerCierre(true);
    // Only the keys of this stage's fields leave `_trabajo`; values loaded from other stages' data
    // are not resent. All new files of every category go along.
    ActualizacionEquipoCalibracion cambio{.etapa = yo->_etapa,
                                          .campos = rc::valoresEnviados(yo->_etapa, yo->_trabajo),
                                          .archivos = yo->_nuevos};
    // These inputs exist only in the send-to-laboratory stage, so other stages leave both members
    // unset.
    if (yo->_magnitud) cambio.magnitud = yo->_magnitud->text().trimmed();
    if (yo->_detalleTipo) cambio.detalleTipo = yo->_detalleTipo->text().trimmed();
    std::optional<QString> error;
    try {
        auto escritura = yo->_calibraciones->actualizarEquipo(yo->_solicitud, yo->_equipo, std::move(cambio));
        co_await yo(std::move(escritura));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = textoParaUsuario(std::current_exception());
        diagnostico::escribir(diagnostico::categoria::calibracion(), kEtiquetaEtapaCal, QStringLiteral("etapa no guardada: ") + *error,
                              {{QStringLiteral("ID"), yo->_equipo.id()}, {QStringLiteral("ETAPA"), yo->_etapa}}, diagnostico::Nivel::aviso);
    }
    // `_guardado` is set before `terminar(1)` because the close callback in `abrirEtapa` reads it
    // to produce the result.
    if (!error) {
        yo->retenerCierre(false);
        yo->_guardado = true;
        yo->terminar(1);
        co_return;
    }
    // On failure `_guardando` stays true until the message is dismissed, so "Guardar" cannot start
    // another save while the error is shown. Whatever was entered is kept.
    yo->retenerCierre(false);
    auto aviso = mostrarMensaje(&yo.objeto(), *error, {.error = true});
    co_await yo(std::move(aviso));
    yo->_guardando = false;
    yo->botonGuardar()->setEnabled(true);
}

QCoro::Task<bool> DialogoEtapaCalibracion::abrirEtapa(QWidget* contexto, CalibracionAcreditadaProvider& calibraciones,
                                                 CalibracionAcreditadaModel solicitud, CalibracionEquipoModel equipo, QString etapa,
                                                 QString nombreUsuario) {
    auto* dialogo = new DialogoEtapaCalibracion(contexto, calibraciones, std::move(solicitud), std::move(equipo), std::move(etapa),
                                                nombreUsuario);
    // "Guardar" saves and closes the dialog itself once the stage is stored.
    auto espera = ejecutar(dialogo, [](DialogoEtapaCalibracion& d, int) { return std::optional<bool>(d.guardado()); });
    const std::optional<bool> guardado = co_await std::move(espera);
    // A close that produces no result also counts as not saved.
    co_return guardado.value_or(false);
}

}  // namespace korvan
