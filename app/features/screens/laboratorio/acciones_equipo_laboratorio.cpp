/*
 * Builds the action buttons of a lab item's row and carries out what each button opens. estado
 * collects the signed-in user, the permissions, the item's open logistics process and its
 * certificates from the providers in the RaizApp, and lets reglas_trabajo_lab decide which buttons
 * appear. acciones turns that decision into AccionFila entries whose callbacks hold a QPointer to
 * the screen. The report and life-sheet actions push screens onto the Navegador. The certificate
 * and logistics actions run as coroutines under lanzarAccion, after the item is completed with its
 * request's client through equipoConCliente. FilaAccionesLaboratorio draws a list of AccionFila as
 * tool buttons.
 */
#include "screens/laboratorio/acciones_equipo_laboratorio.h"

#include "models/cliente_equipo_laboratorio.h"
#include "navegador.h"
#include "providers/certificado_provider.h"
#include "providers/consultas_provider.h"
#include "providers/logistica_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "screens/certificados/selector_certificado.h"
#include "screens/consultas/hoja_vida_screen.h"
#include "screens/informes/informe_general_screen.h"
#include "screens/laboratorio/campos_ingreso.h"
#include "screens/laboratorio/informe_general_laboratorio_screen.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "widgets/accion_pantalla.h"
#include "widgets/capa_modal.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"

#include <QHBoxLayout>
#include <QIconEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

namespace rtl = reglas_trabajo_lab;

namespace {

// The tag of this file's diagnostic entries and of the tasks it launches without waiting.
const QString kEtiquetaAccionesLab = QStringLiteral("ACCIONES LAB: ");
// The origin under which the item's certificates are looked up in CertificadoProvider.
const QString kOrigenAccionesLab = QStringLiteral("equipo_en_servicio");
const QColor kVerdeInformeLab(0x2E7D32);
const QColor kAzulMarcaLab(0x1565C0);

// The certificate icon with a round badge counting the item's certificates, drawn at any size.
class MotorInsigniaCertificados : public QIconEngine {
public:
    MotorInsigniaCertificados(QIcon base, int cuenta) : _base(std::move(base)), _cuenta(cuenta) {}
    // The number is cut out of the badge, so that a tinted copy of the icon still shows it.
    void paint(QPainter* p, const QRect& caja, QIcon::Mode modo, QIcon::State estado) override {
        // Renders through pixmap at the device's pixel ratio so the badge stays sharp: a 24×24 box
        // on a 2.0 ratio device draws a 48×48 pixmap.
        const qreal proporcion = p->device() ? p->device()->devicePixelRatioF() : 1.0;
        QPixmap px = pixmap(caja.size() * proporcion, modo, estado);
        px.setDevicePixelRatio(proporcion);
        p->drawPixmap(caja.topLeft(), px);
    }
    QPixmap pixmap(const QSize& tamano, QIcon::Mode modo, QIcon::State estado) override {
        QPixmap px(tamano);
        px.fill(Qt::transparent);
        QPainter p(&px);
        const QRect caja(QPoint(0, 0), tamano);
        _base.paint(&p, caja, Qt::AlignCenter, modo, estado);
        // The badge is 11/20 of the width, but never below 9 px: 24 px gives 264/20 = 13, and 48
        // px gives 26.
        const int d = qMax(9, caja.width() * 11 / 20);
        const QRectF circulo(caja.right() + 1 - d, caja.top(), d, d);
        p.setRenderHint(QPainter::Antialiasing);
        // In Clear mode this ellipse, 1.5 px wider on each side than the badge, erases a ring of
        // the base icon so the badge stands apart from it.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(circulo.adjusted(-1.5, -1.5, 1.5, 1.5));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setBrush(QColor(colores::naranjaPrimario));
        p.drawEllipse(circulo);
        // The digits take 2/3 of the badge, but never below 6 px: a 13 px badge gives 8 px text.
        QFont f = fuente(qMax(6, d * 2 / 3), QFont::Bold);
        f.setPixelSize(qMax(6, d * 2 / 3));
        p.setFont(f);
        // The text is drawn in Clear mode too, so the digits become transparent holes in the
        // orange disc.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(Qt::black);
        // Counts above 9 show as "9+".
        p.drawText(circulo, Qt::AlignCenter, _cuenta > 9 ? QStringLiteral("9+") : QString::number(_cuenta));
        return px;
    }
    // The copy carries the same base icon and count, so every copy Qt makes draws the same badge.
    QIconEngine* clone() const override { return new MotorInsigniaCertificados(_base, _cuenta); }

private:
    QIcon _base;
    int _cuenta;
};

QIcon iconoCertificados(int cuenta) {
    const QIcon base = icono(Icono::premio);
    // A count of 0 or less gives the plain icon, with no badge.
    return cuenta > 0 ? QIcon(new MotorInsigniaCertificados(base, cuenta)) : base;
}

QCoro::Task<> avisarErrorAccionesLab(QPointer<QWidget> pantalla, QString texto) {
    // If the screen is already gone, no message is shown.
    if (!pantalla) co_return;
    auto aviso = mostrarMensaje(pantalla, std::move(texto), {.error = true});
    co_await std::move(aviso);
}

void mostrarErrorSinEsperar(QWidget* pantalla, const QString& texto) {
    // The task is not awaited; it runs on its own under the file's tag.
    lanzarSinEsperarDelProceso(avisarErrorAccionesLab(pantalla, texto), kEtiquetaAccionesLab);
}

}  // namespace

// Reads the providers on every call, so the buttons follow the current user, process and
// certificates.
rtl::BotonesEquipo AccionesEquipoLaboratorio::estado(RaizApp& raiz, const EquipoEnServicioModel& equipo) {
    const UserProvider& usuarios = raiz.buscar<UserProvider>();
    const QString id = equipo.id.value_or(QString());
    const std::optional<ProcesoLogisticaModel> abierto = raiz.buscar<LogisticaProvider>().activoPara(id);
    const std::vector<CertificadoEmitidoModel> certificados = raiz.buscar<CertificadoProvider>().delOrigen(kOrigenAccionesLab, id);
    return rtl::botonesPara(usuarios.usuarioActual(), usuarios.permisos(), equipo, abierto, certificados);
}

EquipoEnServicioModel AccionesEquipoLaboratorio::equipoConCliente(RaizApp& raiz, EquipoEnServicioModel equipo) {
    const QString solicitudId = equipo.solicitudId.value_or(QString());
    std::optional<SolicitudIngresoModel> solicitud;
    // A blank request id skips the lookup, and the item goes to conCliente with no request.
    if (!solicitudId.trimmed().isEmpty()) {
        SolicitudIngresoProvider& solicitudes = raiz.buscar<SolicitudIngresoProvider>();
        solicitud = solicitudes.obtenerPorId(solicitudId);
        try {
            // The repository is asked only when the provider does not hold the request. A failure
            // of that read is logged, and the item goes on without its client.
            if (!solicitud) solicitud = solicitudes.repositorio().obtenerPorId(solicitudId);
        } catch (const std::exception& e) {
            // Shown without the request's client; the flows that follow report their own failures.
            diagnostico::error(diagnostico::categoria::laboratorio(), kEtiquetaAccionesLab,
                               QStringLiteral("no se leyó la solicitud del equipo: "), e);
        }
    }
    return conCliente(std::move(equipo), solicitud ? &*solicitud : nullptr);
}

QList<AccionFila> AccionesEquipoLaboratorio::acciones(QWidget* pantalla, const EquipoEnServicioModel& equipo,
                                                      const std::optional<ServicioTecnicoModel>& servicio) {
    RaizApp* raiz = RaizApp::de(pantalla);
    // A widget outside any RaizApp gets no actions.
    if (!raiz) return {};
    const rtl::BotonesEquipo b = estado(*raiz, equipo);
    // Each callback checks this QPointer, so a click does nothing once the screen has been
    // destroyed.
    QPointer<QWidget> donde = pantalla;
    QList<AccionFila> r;
    // The report action is always first, and it is always present.
    r.append({.icono = icono(Icono::documento), .ayuda = rtl::kAyudaInforme, .alPulsar = [donde, equipo, servicio] {
                  if (donde) abrirInforme(donde, equipo, servicio);
              },
              .color = kVerdeInformeLab});
    if (b.certificado) {
        r.append({.icono = iconoCertificados(b.certificados),
                  .ayuda = rtl::kAyudaCertificado,  // the count shows on the icon's badge
                  .alPulsar = [donde, equipo] {
                      if (donde) abrirCertificado(donde, equipo);
                  }});
    }
    // Either the logistics button or a marker carrying b.marca's text and no callback appears, and
    // neither when both are absent.
    if (b.camion) {
        r.append({.icono = icono(Icono::camion), .ayuda = rtl::kAyudaLogistica, .alPulsar = [donde, equipo] {
                      if (donde) pulsarLogistica(donde, equipo);
                  },
                  .color = b.camionOscuro ? QColor(colores::azulOscuro) : QColor(colores::grisTextoOscuro)});
    } else if (b.marca) {
        r.append({.icono = icono(Icono::camion), .ayuda = *b.marca, .color = kAzulMarcaLab});
    }
    const QString serial = equipo.serial.value_or(QString());
    // The life-sheet action is always added, enabled as b.hojaVida says; abrirHojaVida ignores an
    // empty serial.
    r.append({.icono = icono(Icono::historial), .ayuda = rtl::kAyudaHojaVida, .alPulsar = [donde, serial] {
                  if (donde) abrirHojaVida(donde, serial);
              },
              .habilitada = b.hojaVida});
    return r;
}

void AccionesEquipoLaboratorio::abrirInforme(QWidget* pantalla, const EquipoEnServicioModel& equipo,
                                             const std::optional<ServicioTecnicoModel>& servicio) {
    try {
        Navegador* navegador = Navegador::de(pantalla);
        if (!navegador) return;
        // A service with a non-blank id opens that service's general report. Without one, the item
        // needs its own id to open the lab report.
        if (servicio && !servicio->id.value_or(QString()).trimmed().isEmpty()) {
            navegador->apilar(new InformeGeneralScreen(*servicio));
        } else if (equipo.id.value_or(QString()).trimmed().isEmpty()) {
            mostrarErrorSinEsperar(pantalla, QStringLiteral("El equipo no tiene un identificador válido."));
        } else {
            navegador->apilar(new InformeGeneralLaboratorioScreen(equipo));
        }
    } catch (...) {
        // Any exception while the screen is built or pushed becomes an error message, launched
        // without waiting.
        mostrarErrorSinEsperar(pantalla, QStringLiteral("No se pudo abrir el informe: ") + textoParaUsuario(std::current_exception()));
    }
}

void AccionesEquipoLaboratorio::abrirCertificado(QWidget* pantalla, const EquipoEnServicioModel& equipo) {
    lanzarAccion(
        pantalla,
        [equipo](Dueno<QWidget> yo) -> QCoro::Task<> {
            QString error;
            try {
                RaizApp* raiz = RaizApp::de(&yo.objeto());
                // Without a RaizApp, the selector gets the item without its client.
                auto selector = abrirCertificadoLaboratorio(&yo.objeto(), raiz ? equipoConCliente(*raiz, equipo) : equipo);
                co_await std::move(selector);
            } catch (const TareaAbandonada&) {
                // Rethrown, so an abandoned task is not turned into an error message.
                throw;
            } catch (...) {
                error = textoParaUsuario(std::current_exception());
            }
            // `error` stays null when the selector finished without an exception.
            if (error.isNull()) co_return;
            exigirMostrada(yo);
            auto aviso = avisarErrorAccionesLab(&yo.objeto(), QStringLiteral("No se pudo abrir el certificado: ") + error);
            co_await std::move(aviso);
        },
        kEtiquetaAccionesLab);
}

void AccionesEquipoLaboratorio::pulsarLogistica(QWidget* pantalla, const EquipoEnServicioModel& equipo) {
    // An item whose state is not liberable gets the message from mensajeSinFinalizar, and no
    // dialog opens.
    if (!rtl::liberable(equipo.estado)) {
        mostrarErrorSinEsperar(pantalla, rtl::mensajeSinFinalizar(equipo.estado));
        return;
    }
    RaizApp* raiz = RaizApp::de(pantalla);
    if (!raiz) return;
    // The reference certificate is taken now, from the current certificates, before the action is
    // launched.
    const std::optional<QString> referencia = estado(*raiz, equipo).referenciaCertificado;
    // The process names the item's client company, as the item's request gives it.
    lanzarAccion(pantalla, [equipo = equipoConCliente(*raiz, equipo), referencia](Dueno<QWidget> yo) {
        return liberar(&yo.objeto(), equipo, referencia);
    }, kEtiquetaAccionesLab);
}

void AccionesEquipoLaboratorio::abrirHojaVida(QWidget* pantalla, const QString& serial) {
    RaizApp* raiz = RaizApp::de(pantalla);
    Navegador* navegador = Navegador::de(pantalla);
    if (raiz && navegador && !serial.isEmpty()) navegador->apilar(new HojaVidaScreen(raiz->buscar<ConsultasProvider>(), serial));
}

QCoro::Task<> AccionesEquipoLaboratorio::liberar(QWidget* pantalla, EquipoEnServicioModel equipo, std::optional<QString> referencia) {
    QPointer<QWidget> donde = pantalla;
    RaizApp* raiz = RaizApp::de(pantalla);
    // Without a RaizApp or a signed-in user, the coroutine ends silently.
    if (!raiz) co_return;
    const std::optional<UserModel> usuario = raiz->buscar<UserProvider>().usuarioActual();
    if (!usuario) co_return;
    // Held as a shared_ptr, so the provider outlives the awaits below.
    const std::shared_ptr<LogisticaProvider> logistica = raiz->compartido<LogisticaProvider>();

    const rtl::LineasLiberacion lineas = rtl::lineasLiberacion(equipo, referencia);
    auto* cuerpo = new QWidget;
    auto* columna = new QVBoxLayout(cuerpo);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(8);
    QLabel* identificacion = etiquetaTexto(lineas.identificacion, fuente(15, QFont::Bold), QColor(colores::textoPrincipal));
    identificacion->setWordWrap(true);
    columna->addWidget(identificacion);
    columna->addWidget(etiquetaTexto(lineas.informe, fuente(14), QColor(colores::grisTextoOscuro)));
    columna->addWidget(etiquetaTexto(lineas.certificado, fuente(14), QColor(colores::grisTextoOscuro)));
    QPlainTextEdit* observaciones = nuevoCampoLineas(QString(), 2);
    observaciones->setObjectName(QStringLiteral("observacionesLiberacion"));
    columna->addWidget(conEtiqueta(QStringLiteral("Observaciones"), observaciones));
    // With enterPulsaPrincipal off, the Enter key is not set to press "Enviar a Logística".
    auto* dialogo = new CapaModal(pantalla, {.titulo = QStringLiteral("ENVIAR A LOGÍSTICA PARA ENTREGA"),
                                             .cuerpo = cuerpo,
                                             .botones = {{QStringLiteral("Cancelar"), CapaModal::Rol::cancelar, QStringLiteral("botonCancelar")},
                                                         {QStringLiteral("Enviar a Logística"), CapaModal::Rol::principal,
                                                          QStringLiteral("botonEnviarLogistica")}},
                                             .ancho = CapaModal::anchoParaCuerpo(460),
                                             .enterPulsaPrincipal = false});
    dialogo->setObjectName(QStringLiteral("dialogoLiberacion"));
    // Button index 1 ("Enviar a Logística") yields the notes, possibly empty; any other index
    // yields nullopt, which ends the coroutine.
    auto espera = ejecutar(dialogo, [observaciones](CapaModal&, int indice) -> std::optional<QString> {
        if (indice != 1) return std::nullopt;
        return observaciones->toPlainText();
    });
    const std::optional<QString> nota = co_await std::move(espera);
    // Also stops when the screen is gone or no longer shown while the dialog waited.
    if (!nota || !donde || !sigueMostrada(donde)) co_return;

    QString mensaje = QStringLiteral("Equipo enviado a Logística. Queda pendiente de recepción.");
    bool error = false;
    try {
        // The release record is built from the item, the reference, the user's id and the note.
        auto liberacion = logistica->liberar(rtl::datosLiberacion(equipo, referencia, usuario->id, *nota));
        (void)co_await std::move(liberacion);
    } catch (...) {
        error = true;
        mensaje = textoParaUsuario(std::current_exception());
        diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaAccionesLab,
                              QStringLiteral("no se liberó el equipo: ") + mensaje, {{QStringLiteral("EQUIPO"), equipo.id.value_or(QString())}},
                              diagnostico::Nivel::error);
    }
    // Checked again, since the screen may have closed during the request.
    if (!donde || !sigueMostrada(donde)) co_return;
    // Shows the success text, or the error text flagged as an error.
    auto aviso = mostrarMensaje(donde, mensaje, {.error = error});
    co_await std::move(aviso);
}

FilaAccionesLaboratorio::FilaAccionesLaboratorio(QWidget* padre) : QWidget(padre), _fila(new QHBoxLayout(this)) {
    _fila->setContentsMargins(0, 0, 0, 0);
    _fila->setSpacing(4);
}

void FilaAccionesLaboratorio::establecer(const QList<AccionFila>& acciones) {
    _acciones = acciones;
    // takeAt(0) also removes the previous stretch. Old buttons are deleted later, so a button
    // whose click is still being handled is not destroyed under it.
    while (QLayoutItem* resto = _fila->takeAt(0)) {
        if (QWidget* w = resto->widget()) w->deleteLater();
        delete resto;
    }
    for (const AccionFila& a : _acciones) {
        auto* boton = new QToolButton;
        // A disabled action is grey; an enabled one uses its own colour, else the file's blue.
        const QColor color = !a.habilitada ? QColor(colores::grisDeshabilitado) : a.color.isValid() ? a.color : kAzulMarcaLab;
        boton->setIcon(iconoTenido(a.icono, color));
        boton->setIconSize(QSize(24, 24));
        boton->setToolTip(a.ayuda);
        boton->setAccessibleName(a.ayuda);
        boton->setAutoRaise(true);
        boton->setCursor(Qt::PointingHandCursor);
        boton->setEnabled(a.habilitada);
        // An action without a callback gets no connection, so clicking it does nothing.
        if (a.alPulsar) connect(boton, &QToolButton::clicked, this, [f = a.alPulsar] { f(); });
        _fila->addWidget(boton);
    }
    // The stretch keeps the buttons packed to the left.
    _fila->addStretch(1);
}

}  // namespace korvan
