/*
 * Shows one vehicle, read once from the provider when the screen is built: a header, a card of
 * labelled data rows, one card per document kind and, when the context allows editing, edit and
 * delete buttons. The value labels and the document subtitles are kept in _datos and _subtitulos,
 * so dato and subtituloDocumento can read back what is shown. Tapping a present document launches
 * abrirDocumento, which picks a viewer by file name and waits on a modal. Deleting runs
 * Flujos::eliminar: it confirms, removes the vehicle through the provider, asks for a push pass,
 * steps back and reports over the list.
 */
#include "screens/vehiculos/detalle_vehiculo_screen.h"

#include "navegador.h"
#include "providers/user_provider.h"
#include "providers/vehiculo_provider.h"
#include "screens/pantallas_comun.h"
#include "screens/perfil/visor_documento.h"
#include "screens/vehiculos/nuevo_vehiculo_screen.h"
#include "theme.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/capa_modal.h"
#include "widgets/comunes.h"
#include "widgets/dialogo_formulario.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/tarjeta.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvan {

namespace {

const QString kEtiquetaDetalleVehiculo = QStringLiteral("VEHICULOS: ");
const QColor kAzulDetalleVehiculo(0x0D47A1);

// A card that runs `alTocar` on a click (none: it does not react).
class TarjetaDocumentoVehiculo : public Tarjeta {
public:
    // The pointing cursor is set only when there is a callback, so the card for a missing document
    // does not look tappable.
    explicit TarjetaDocumentoVehiculo(std::function<void()> alTocar) : _alTocar(std::move(alTocar)) {
        if (_alTocar) setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override {
        // Acts only when the left button is released inside the card, so a press that is dragged
        // off the card opens nothing.
        if (_alTocar && evento->button() == Qt::LeftButton && rect().contains(evento->pos())) _alTocar();
    }

private:
    std::function<void()> _alTocar;
};

QWidget* textoNoVisibleVehiculo() {
    auto* texto = new TextoAjustado(QStringLiteral("El formato de este documento no puede visualizarse directamente."), fuente(15),
                                    QColor(colores::grisTextoOscuro));
    texto->setObjectName(QStringLiteral("textoNoVisible"));
    return texto;
}

}  // namespace

// The delete flow receives the screen through a Dueno handle rather than through a raw `this`,
// because it suspends several times before it finishes.
struct DetalleVehiculoScreen::Flujos {
    using Yo = Dueno<DetalleVehiculoScreen>;
    static QCoro::Task<> eliminar(Yo yo);
};

DetalleVehiculoScreen::DetalleVehiculoScreen(ContextoVehiculos contexto, QString id, QWidget* padre)
    : QWidget(padre), _contexto(std::move(contexto)) {
    setObjectName(QStringLiteral("detalleVehiculoScreen"));
    setMinimumSize(1, 1);
    aplicarFondoPantalla(this);
    // The vehicle is looked up only once, here. With no vehicle holder or an unknown id, _vehiculo
    // stays empty and construir builds only a message page.
    if (_contexto.vehiculos) _vehiculo = _contexto.vehiculos->obtenerVehiculo(id);
    construir();
}

void DetalleVehiculoScreen::construir() {
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    if (!_vehiculo) {
        disposicion->addWidget(paginaMensaje(QStringLiteral("Vehículo"), QStringLiteral("El vehículo ya no está registrado en este equipo.")));
        return;
    }
    const VehiculoModel& v = *_vehiculo;
    disposicion->addWidget(new BarraTitulo(QStringLiteral("Vehículo ") + v.placa));
    auto* desplazable = new QScrollArea;
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setWidgetResizable(true);
    auto* pagina = new QWidget;
    auto* columna = new QVBoxLayout(pagina);
    columna->setContentsMargins(20, 20, 20, 20);
    columna->setSpacing(12);
    desplazable->setWidget(pagina);
    disposicion->addWidget(desplazable, 1);

    // Header: the type's symbol, the plate, the make and model.
    auto* cabecera = new QHBoxLayout;
    cabecera->setSpacing(16);
    cabecera->addWidget(new Insignia(56, conOpacidad(kAzulDetalleVehiculo, 0.12), kAzulDetalleVehiculo,
                                     icono(v.tipo == QLatin1String("Moto") ? Icono::moto : Icono::camion)));
    auto* titulos = new QVBoxLayout;
    titulos->setSpacing(2);
    titulos->addWidget(etiquetaTexto(v.placa, fuente(24, QFont::Bold), QColor(colores::textoPrincipal)));
    // The header joins make and model with a single space instead of the default " - ". For
    // example, Honda and XR 150 give "Honda XR 150".
    titulos->addWidget(etiquetaTexto(reglas_vehiculos::marcaYModelo(v, QStringLiteral(" ")), fuente(15), QColor(colores::grisTextoOscuro)));
    cabecera->addLayout(titulos, 1);
    columna->addLayout(cabecera);

    // Data rows.
    auto* datos = new Tarjeta;
    auto* filas = new QVBoxLayout;
    // The card's own layout is cast to QBoxLayout so the rows can be nested in it, which expects
    // Tarjeta to carry a box layout.
    static_cast<QBoxLayout*>(datos->layout())->addLayout(filas);
    filas->setSpacing(8);
    // Without a user holder the technician list is empty, so the "Técnico asignado" row reads "Sin
    // asignar".
    const std::vector<UserModel> tecnicos = _contexto.usuarios ? _contexto.usuarios->usuariosParaServicios() : std::vector<UserModel>{};
    const std::pair<QString, QString> valores[] = {
        {QStringLiteral("Placa"), v.placa},
        {QStringLiteral("Marca"), v.marca},
        {QStringLiteral("Modelo"), v.modelo && !v.modelo->isEmpty() ? *v.modelo : QStringLiteral("No registrado")},
        {QStringLiteral("Tipo"), v.tipo},
        {QStringLiteral("Estado"), v.estado},
        {QStringLiteral("Técnico asignado"), reglas_vehiculos::nombreTecnico(tecnicos, v.tecnicoId)}};
    for (const auto& [etiqueta, valor] : valores) {
        auto* fila = new QHBoxLayout;
        auto* nombre = etiquetaTexto(etiqueta, fuente(14, QFont::Bold), QColor(colores::textoPrincipal));
        nombre->setFixedWidth(150);
        auto* dato = etiquetaTexto(valor, fuente(14), QColor(colores::grisTextoOscuro));
        dato->setWordWrap(true);
        fila->addWidget(nombre);
        fila->addWidget(dato, 1);
        filas->addLayout(fila);
        // Each value label is stored with its row title, so dato can find it by the same title
        // text.
        _datos.emplace_back(etiqueta, dato);
    }
    columna->addWidget(datos);

    // Documents.
    columna->addWidget(new TituloSeccion(QStringLiteral("Documentos del vehículo"), icono(Icono::documento)));
    for (const DocumentoVehiculo d : kDocumentosVehiculo) {
        const bool presente = v.tieneDocumento(d);
        std::function<void()> alTocar;
        if (presente) {
            // Only present documents get a callback. It launches abrirDocumento as an action owned
            // by this screen and labelled with kEtiquetaDetalleVehiculo.
            alTocar = [this, d] {
                lanzarAccion(this, [d](Dueno<DetalleVehiculoScreen> yo) { return yo->abrirDocumento(d); }, kEtiquetaDetalleVehiculo);
            };
        }
        auto* tarjeta = new TarjetaDocumentoVehiculo(alTocar);
        tarjeta->setObjectName(QStringLiteral("documento_") + tipoDocumentoVehiculo(d));
        auto* fila = new QHBoxLayout;
    static_cast<QBoxLayout*>(tarjeta->layout())->addLayout(fila);
        fila->setSpacing(12);
        const QColor color = presente ? QColor(0x2E7D32) : QColor(0xE65100);
        fila->addWidget(new IconoTenido(icono(presente ? Icono::exito : Icono::advertencia), 26, color));
        auto* textos = new QVBoxLayout;
        textos->setSpacing(2);
        textos->addWidget(etiquetaTexto(reglas_vehiculos::tituloDocumento(d), fuente(15, QFont::Bold), QColor(colores::textoPrincipal)));
        // A present document with a non-empty file name shows that name. A present one without a
        // name shows "Documento cargado", and an absent one shows "No cargado".
        const QString subtitulo =
            presente ? v.nombreDe(d).value_or(QString()).isEmpty() ? QStringLiteral("Documento cargado") : *v.nombreDe(d) : QStringLiteral("No cargado");
        auto* etiquetaSubtitulo = etiquetaTexto(subtitulo, fuente(13), QColor(colores::grisTexto));
        etiquetaSubtitulo->setWordWrap(true);
        textos->addWidget(etiquetaSubtitulo);
        // Indexed by the enum's numeric value, so _subtitulos needs one slot for each
        // DocumentoVehiculo value.
        _subtitulos[static_cast<std::size_t>(d)] = etiquetaSubtitulo;
        fila->addLayout(textos, 1);
        if (presente) fila->addWidget(new IconoTenido(icono(Icono::flecha), 20, QColor(colores::grisTexto)));
        columna->addWidget(tarjeta);
    }

    // The buttons exist only if puedeEditar held when the page was built; editar and
    // confirmarEliminar check it again when they run.
    if (_contexto.puedeEditar()) {
        columna->addSpacing(8);
        _editar = new QPushButton(iconoTenido(icono(Icono::lapiz), Qt::white), QStringLiteral("Editar vehículo"));
        _editar->setObjectName(QStringLiteral("botonEditarVehiculo"));
        _editar->setCursor(Qt::PointingHandCursor);
        connect(_editar, &QPushButton::clicked, this, &DetalleVehiculoScreen::editar);
        columna->addWidget(_editar);
        _eliminar = new QPushButton(iconoTenido(icono(Icono::papelera), QColor(0xC62828)), QStringLiteral("Eliminar vehículo"));
        _eliminar->setObjectName(QStringLiteral("botonEliminarVehiculo"));
        _eliminar->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #C62828; border: 1px solid #C62828; }"));
        _eliminar->setCursor(Qt::PointingHandCursor);
        connect(_eliminar, &QPushButton::clicked, this, &DetalleVehiculoScreen::confirmarEliminar);
        columna->addWidget(_eliminar);
    }
    columna->addStretch(1);
}

// Linear search by row title. An unknown title gives an empty string, the same result a row with
// an empty value would give.
QString DetalleVehiculoScreen::dato(const QString& etiqueta) const {
    for (const auto& [nombre, valor] : _datos) {
        if (nombre == etiqueta) return valor->text();
    }
    return {};
}

QString DetalleVehiculoScreen::subtituloDocumento(DocumentoVehiculo documento) const {
    // A document whose label was never stored gives an empty string.
    const QLabel* l = _subtitulos[static_cast<std::size_t>(documento)];
    return l ? l->text() : QString();
}

bool DetalleVehiculoScreen::documentoAbrible(DocumentoVehiculo documento) const { return _vehiculo && _vehiculo->tieneDocumento(documento); }

QCoro::Task<> DetalleVehiculoScreen::abrirDocumento(DocumentoVehiculo documento) {
    // Returns at once if there is no vehicle or the document is not present. A document without
    // bytes is passed on as an empty array.
    if (!_vehiculo || !_vehiculo->tieneDocumento(documento)) co_return;
    const QByteArray bytes = _vehiculo->bytesDe(documento).value_or(QByteArray());
    const QString titulo = reglas_vehiculos::tituloDocumento(documento);
    CapaModal* dialogo = nullptr;
    // pdf gets a 900×700 viewer with a capped height, imagen gets a 720×540 viewer, and any other
    // file gets an explanatory text and a "Cerrar" button.
    switch (reglas_vehiculos::visorPorNombre(_vehiculo->nombreDe(documento))) {
    case reglas_vehiculos::VisorVehiculo::pdf:
        dialogo = new CapaModal(this, {.titulo = titulo,
                                       .cuerpo = new VisorDocumento(bytes, VisorDocumento::Forma::pdf, QSize(900, 700)),
                                       .ancho = CapaModal::anchoParaCuerpo(900),
                                       .altoMaximo = 700 + 2 * CapaModal::kRelleno + 60,
                                       .ocuparVentana = true,
                                       .toqueFueraCancela = true});
        break;
    case reglas_vehiculos::VisorVehiculo::imagen:
        dialogo = new CapaModal(this, {.titulo = titulo,
                                       .cuerpo = new VisorDocumento(bytes, VisorDocumento::Forma::imagen, QSize(720, 540)),
                                       .ancho = CapaModal::anchoParaCuerpo(720),
                                       .ocuparVentana = true,
                                       .toqueFueraCancela = true});
        break;
    case reglas_vehiculos::VisorVehiculo::noVisible:
        dialogo = new CapaModal(
            this, {.titulo = titulo,
                   .cuerpo = textoNoVisibleVehiculo(),
                   .botones = {{QStringLiteral("Cerrar"), CapaModal::Rol::principal}}});
        break;
    }
    // The flow waits on the modal's task before it ends.
    auto espera = ejecutar(dialogo);
    co_await std::move(espera);
}

void DetalleVehiculoScreen::editar() {
    Navegador* navegador = Navegador::de(this);
    // The form is pushed only while this screen is the navigator's current page, so a second click
    // stacks no second form once the first is on top.
    if (!navegador || navegador->currentWidget() != this || !_vehiculo || !_contexto.puedeEditar()) return;
    navegador->apilar(new NuevoVehiculoScreen(_contexto, _vehiculo->id));
}

void DetalleVehiculoScreen::confirmarEliminar() {
    if (!_vehiculo || !_contexto.puedeEditar()) return;
    lanzarAccion(this, &Flujos::eliminar, kEtiquetaDetalleVehiculo);
}

QCoro::Task<> DetalleVehiculoScreen::Flujos::eliminar(Yo yo) {
    // The vehicle is copied before the first suspension, so its plate and id stay usable whatever
    // happens to the screen's fields meanwhile.
    const VehiculoModel vehiculo = *yo->_vehiculo;
    auto pregunta = confirmar(&yo.objeto(), QStringLiteral("Eliminar vehículo"),
                              QStringLiteral("¿Está seguro de eliminar el vehículo ") + vehiculo.placa +
                                  QStringLiteral("?\n\nEsta acción eliminará el registro del vehículo."),
                              QStringLiteral("Eliminar"));
    const bool confirmado = co_await std::move(pregunta);
    // Checked after each wait, before the screen is used again.
    exigirMostrada(yo);
    if (!confirmado) co_return;
    // The context is copied too, so the provider pointer and pedirPasada used below are not read
    // from the screen after this point.
    const ContextoVehiculos contexto = yo->_contexto;
    std::optional<QString> error;
    try {
        // A provider that is gone is treated like abandonment, and TareaAbandonada is rethrown
        // rather than shown. Any other exception becomes user text in an error message.
        if (!contexto.vehiculos) throw TareaAbandonada();
        // A vehicle without an id is passed on as an empty string.
        contexto.vehiculos->eliminarVehiculo(vehiculo.id.value_or(QString()));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = textoParaUsuario(std::current_exception());
    }
    if (error) {
        exigirMostrada(yo);
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("No fue posible eliminar el vehículo: ") + *error, {.error = true});
        co_await std::move(aviso);
        co_return;
    }
    // The push pass is requested only after a successful delete, and it is not awaited.
    if (contexto.pedirPasada) contexto.pedirPasada();
    exigirMostrada(yo);
    // Back to the list, and the report over it.
    Navegador* navegador = Navegador::de(&yo.objeto());
    if (!navegador) co_return;
    navegador->retroceder();
    // The message is shown over whatever page is current after going back, held through a
    // QPointer. If there is no such page, no message is shown.
    QPointer<QWidget> lista = navegador->currentWidget();
    if (!lista) co_return;
    auto aviso = mostrarMensaje(lista.data(), QStringLiteral("Vehículo eliminado correctamente."));
    co_await std::move(aviso);
}

}  // namespace korvan
