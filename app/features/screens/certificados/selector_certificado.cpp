/*
 * Runs the template selector for one certificate origin, from the choice of template to the form.
 * A laboratory item is first turned into an origin by `origenDeEquipo` and the certificate
 * service. `abrirSelectorCertificado` then takes the provider's certificates for that origin and
 * maps them to one card per catalogue template with `tarjetas`. It builds the sheet body, where
 * button i belongs to card i, and awaits the index the sheet returns. It then pushes the form for
 * that card's template and waits until the form is removed, so button order must stay the same as
 * card order.
 */
#include "screens/certificados/selector_certificado.h"

#include "utils/formato.h"

#include "navegador.h"
#include "providers/certificado_provider.h"
#include "raiz_app.h"
#include "screens/certificados/certificado_form_screen.h"
#include "screens/pantallas_comun.h"
#include "services/certificado_service.h"
#include "theme.h"
#include "widgets/accion_pantalla.h"
#include "widgets/capa_modal.h"
#include "widgets/iconos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

namespace {

// Blue tints the icon and action label of a template with no certificate for the origin; the green
// below is used for one already issued.
const QColor kAzulPlantillaSinEmitir(0x0D3B66);
const QColor kVerdePlantillaEmitida(0x2E7D32);

}  // namespace

namespace selector_certificado {

namespace {

// An empty text becomes no value, so a blank equipment or company id is passed on as missing
// rather than as an empty string.
std::optional<QString> textoSiNoVacio(const std::optional<QString>& texto) {
    if (!texto || texto->isEmpty()) return std::nullopt;
    return texto;
}

}  // namespace

// A missing item id becomes an empty string; only the equipment and company ids are checked for
// blanks, and every other field is copied as it stands.
EquipoLaboratorioDelOrigen origenDeEquipo(const EquipoEnServicioModel& equipo) {
    return {.id = equipo.id.value_or(QString()),
            .consecutivo = equipo.consecutivo,
            .equipoId = textoSiNoVacio(equipo.equipoId),
            .empresaId = textoSiNoVacio(equipo.empresaId),
            .clienteNombre = equipo.cliente,
            .clienteNit = equipo.nit,
            .clienteDireccion = equipo.direccion,
            .clienteCiudad = equipo.ciudad,
            .tipoEquipo = equipo.tipoEquipo,
            .marca = equipo.marca,
            .modelo = equipo.modelo,
            .serial = equipo.serial,
            .serialInterno = equipo.serialInterno,
            .intervaloMedicion = equipo.intervaloMedicion,
            .ubicacionEquipo = equipo.ubicacionEquipo,
            .fechaIngreso = equipo.fechaIngreso};
}

// The serial counts only when it is not blank after trimming, so a serial of "  " adds no "Serial
// " prefix. The client is passed whenever the key exists; a missing key gives an empty part.
QString lineaOrigen(const CertificadoOrigen& origen) {
    const QString* serial = origen.valores.buscar(u"serial");
    const QString* cliente = origen.valores.buscar(u"cliente");
    const bool conSerial = serial && !serial->trimmed().isEmpty();
    return unirPresentes({conSerial ? QStringLiteral("Serial ") + *serial : QString(), cliente ? *cliente : QString()});
}

std::vector<TarjetaPlantilla> tarjetas(const std::vector<CertificadoEmitidoModel>& emitidos) {
    // Maps each template code to the first certificate with that code in `emitidos`; later ones
    // with the same code are ignored. The pointers are valid only while `emitidos` lives, and each
    // card copies its certificate before the function returns.
    QHash<QString, const CertificadoEmitidoModel*> porCodigo;
    for (const CertificadoEmitidoModel& c : emitidos) {
        if (!porCodigo.contains(c.plantilla())) porCodigo.insert(c.plantilla(), &c);
    }
    std::vector<TarjetaPlantilla> r;
    for (const PlantillaCertificado& p : PlantillasCertificado::todas()) {
        // Every card starts as not issued, with a subtitle such as "formato · magnitud"; the
        // branch below completes it.
        TarjetaPlantilla t{.plantilla = &p, .emitido = std::nullopt, .titulo = p.nombre, .subtitulo = p.formato + QStringLiteral(" · ") + p.magnitud, .accion = {}};
        // `value` gives nullptr for a code with no certificate, which selects the "Generar"
        // branch.
        if (const CertificadoEmitidoModel* c = porCodigo.value(p.codigo)) {
            t.emitido = *c;
            t.subtitulo += QStringLiteral(" · emitido: ") + c->numeroCertificado();
            t.accion = QStringLiteral("Consultar / editar");
        } else {
            t.accion = QStringLiteral("Generar");
        }
        r.push_back(std::move(t));
    }
    return r;
}

}  // namespace selector_certificado

namespace {

namespace sc = selector_certificado;

// The sheet's body: the title, the origin's line and one button per template card.
QWidget* cuerpoSelectorCertificado(const CertificadoOrigen& origen, const std::vector<sc::TarjetaPlantilla>& tarjetas,
                                   QList<QPushButton*>& botones) {
    auto* cuerpo = new QWidget;
    auto* columna = new QVBoxLayout(cuerpo);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(8);
    auto* asa = new QWidget;
    asa->setObjectName(QStringLiteral("asaSelector"));
    asa->setFixedSize(40, 4);
    asa->setStyleSheet(QStringLiteral("background: #BDBDBD; border-radius: 2px;"));
    columna->addWidget(asa, 0, Qt::AlignHCenter);
    auto* titulo = new QLabel(QStringLiteral("Seleccione el formato oficial"));
    titulo->setFont(fuente(18, QFont::Bold));
    titulo->setStyleSheet(QStringLiteral("color: #0D3B66;"));
    columna->addWidget(titulo);
    auto* linea = new QLabel(sc::lineaOrigen(origen));
    linea->setObjectName(QStringLiteral("lineaOrigen"));
    linea->setTextFormat(Qt::PlainText);
    linea->setWordWrap(true);
    linea->setStyleSheet(QStringLiteral("color: #616161;"));
    // Hidden when the origin has neither a serial nor a client, so the sheet shows no empty line
    // under the title.
    linea->setVisible(!linea->text().isEmpty());
    columna->addWidget(linea);
    for (const sc::TarjetaPlantilla& t : tarjetas) {
        const bool emitido = t.emitido.has_value();
        auto* boton = new QPushButton;
        // The name carries the template code, so each card's button can be found by it.
        boton->setObjectName(QStringLiteral("plantilla_") + t.plantilla->codigo);
        boton->setFlat(true);
        boton->setCursor(Qt::PointingHandCursor);
        boton->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid #E0E0E0; border-radius: 10px; "
                                            "min-height: 60px; padding: 0px; text-align: left; }"
                                            "QPushButton:hover { background: #F5F7FA; }"));
        auto* fila = new QHBoxLayout(boton);
        fila->setContentsMargins(14, 8, 14, 8);
        fila->setSpacing(12);
        auto* icono = new QLabel;
        const QColor color = emitido ? kVerdePlantillaEmitida : kAzulPlantillaSinEmitir;
        icono->setPixmap(pixmapTenido(korvan::icono(emitido ? Icono::exito : Icono::documento), 26, color, boton->devicePixelRatioF()));
        // The icon and labels let clicks pass through to the button they sit on, so the whole card
        // is a single click target.
        icono->setAttribute(Qt::WA_TransparentForMouseEvents);
        fila->addWidget(icono);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(2);
        auto* nombre = new QLabel(t.titulo);
        nombre->setTextFormat(Qt::PlainText);
        nombre->setFont(fuente(15, QFont::DemiBold));
        nombre->setWordWrap(true);
        auto* subtitulo = new QLabel(t.subtitulo);
        subtitulo->setObjectName(QStringLiteral("subtitulo"));
        subtitulo->setTextFormat(Qt::PlainText);
        subtitulo->setWordWrap(true);
        subtitulo->setStyleSheet(QStringLiteral("color: #616161;"));
        for (QLabel* l : {nombre, subtitulo}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        textos->addWidget(nombre);
        textos->addWidget(subtitulo);
        fila->addLayout(textos, 1);
        auto* accion = new QLabel(t.accion);
        accion->setObjectName(QStringLiteral("accion"));
        accion->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(color.name()));
        accion->setAttribute(Qt::WA_TransparentForMouseEvents);
        fila->addWidget(accion);
        columna->addWidget(boton);
        // Buttons are appended in card order; the index a click returns is used directly as a
        // position in `tarjetas`.
        botones << boton;
    }
    columna->addStretch(1);
    return cuerpo;
}

}  // namespace

QCoro::Task<> abrirCertificadoLaboratorio(QWidget* contexto, EquipoEnServicioModel equipo) {
    // Errors from building the origin or from the selector are not caught here and reach the
    // caller.
    auto selector = abrirSelectorCertificado(contexto, CertificadoService::desdeEquipoLaboratorio(sc::origenDeEquipo(equipo)));
    co_await std::move(selector);
}

QCoro::Task<> abrirSelectorCertificado(QWidget* contexto, CertificadoOrigen origen) {
    Dueno<QWidget> yo(contexto);
    try {
        RaizApp* raiz = RaizApp::de(contexto);
        // Without an app root, or once the context is hidden, the task ends before anything is
        // built or shown.
        if (!raiz || !sigueMostrada(contexto)) co_return;
        const std::shared_ptr<CertificadoProvider> certificados = raiz->compartido<CertificadoProvider>();
        const std::vector<sc::TarjetaPlantilla> tarjetas = sc::tarjetas(certificados->delOrigen(origen.origenTipo, origen.origenId));

        QList<QPushButton*> botones;
        QWidget* cuerpo = cuerpoSelectorCertificado(origen, tarjetas, botones);
        // The sheet opens at 70 % of the window's height; its body scrolls inside it.
        const int alto = contexto->window() ? contexto->window()->height() * 7 / 10 : QWIDGETSIZE_MAX;
        auto* hoja = new CapaModal(contexto, {.cuerpo = cuerpo,
                                               .ancho = CapaModal::anchoParaCuerpo(640),
                                               .altoMaximo = alto,
                                               .ocuparVentana = true,
                                               .toqueFueraCancela = true,
                                               .posicion = CapaModal::Posicion::abajo});
        hoja->setObjectName(QStringLiteral("selectorCertificado"));
        for (int i = 0; i < botones.size(); ++i) {
            // Each button closes the sheet with its own index. The sheet is the connection's
            // receiver, so the connections end when the sheet is destroyed.
            QObject::connect(botones[i], &QPushButton::clicked, hoja, [hoja, i] { hoja->terminar(i); });
        }
        auto espera = ejecutar(hoja);
        const std::optional<int> eleccion = co_await std::move(espera);
        // After the wait, the context must still be shown. Otherwise the task ends through the
        // `TareaAbandonada` catch below without opening the form.
        exigirMostrada(yo);
        // No value means the sheet was dismissed, for example by a touch outside it; an index
        // outside the card range also opens nothing.
        if (!eleccion || *eleccion < 0 || *eleccion >= static_cast<int>(tarjetas.size())) co_return;

        const sc::TarjetaPlantilla& elegida = tarjetas[static_cast<std::size_t>(*eleccion)];
        std::optional<CertificadoEmitidoModel> emitido = elegida.emitido;
        // When the origin's list had no certificate for this template, the provider is asked for
        // one stored for the origin and template; `emitido` may still stay empty.
        if (!emitido) emitido = certificados->existentePara(origen, elegida.plantilla->codigo);
        Navegador* navegador = Navegador::de(contexto);
        if (!navegador) co_return;
        // The form is created only after a navigator is found, so no widget is left without a
        // parent when there is none.
        auto* forma = new CertificadoFormScreen(*elegida.plantilla, origen, emitido);
        navegador->apilar(forma);
        // Awaiting the form's removal makes this task complete only when the form has closed.
        auto retiro = Navegador::esperarRetiro(forma);
        co_await std::move(retiro);
    } catch (const TareaAbandonada&) {
        // The calling screen is gone: nothing more opens.
    }
}

}  // namespace korvan
