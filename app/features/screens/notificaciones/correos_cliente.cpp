/*
 * Shows the server's queue of e-mails to clients as a tab: it lists them filtered by state, counts
 * them per state, and lets permitted users resolve failed or review-requested ones. The
 * constructor builds the widgets, then calls _mostrar and cargar. cargar runs a coroutine that
 * fills _correos or _error and calls _mostrar again. resolver opens the resolution dialog, posts
 * the answer to the same endpoint and reloads. _filtro, _cargando, _error and _cargaActual are
 * shared between these steps, and _mostrar must follow every change to them so the widgets match
 * the state.
 */
#include "screens/notificaciones/correos_cliente.h"

#include "providers/user_provider.h"
#include "raiz_app.h"
#include "screens/notificaciones/dialogos_notificaciones.h"
#include "screens/pantallas_comun.h"
#include "services/api/api_client.h"
#include "services/api/api_exception.h"
#include "services/modulo_api_service.h"
#include "theme.h"
#include "utils/formato.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"
#include "widgets/comunes.h"
#include "widgets/disposiciones.h"
#include "widgets/iconos.h"
#include "widgets/kpi.h"
#include "widgets/mensajes.h"

#include <QButtonGroup>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace korvan {

namespace {

const QString kSinConexionCorreos =
    QStringLiteral("Sin conexión con el servidor: no se puede consultar la cola de correos.");

// An absent value becomes an empty string, so every caller can concatenate without checks.
QString textoCorreo(const Json& correo, std::string_view clave) { return json::textoDe(correo, clave).value_or(QString()); }

// "tipo_evento" with blanks for "_" and its first letter in upper case.
QString eventoLegible(const QString& tipo) {
    // Example: "envio_confirmado" becomes "Envio confirmado". Only the first character changes
    // case; the rest is left as is.
    QString texto = tipo;
    texto.replace(u'_', u' ');
    if (!texto.isEmpty()) texto[0] = texto[0].toUpper();
    return texto;
}

struct FiltroCorreo {
    const char* etiqueta;
    const char* estado;
};
// The chips are created in this order, and establecerFiltro finds each chip's state by the same
// index, so reordering must keep both aligned. The empty state means "all" and sends no state
// parameter.
constexpr FiltroCorreo kFiltrosCorreo[] = {{"Todos", ""},
                                           {"Pendientes", "pendiente"},
                                           {"Enviados", "enviado"},
                                           {"Errores", "fallido"},
                                           {"En revisión", "revision_requerida"}};

}  // namespace

// Unknown or empty states fall through to the last, neutral colour. "procesando" and "descartado"
// share one colour.
QColor colorEstadoCorreo(const QString& estado) {
    if (estado == QLatin1String("pendiente")) return QColor(0xEF6C00);
    if (estado == QLatin1String("procesando") || estado == QLatin1String("descartado")) return QColor(0x1565C0);
    if (estado == QLatin1String("enviado")) return QColor(0x2E7D32);
    if (estado == QLatin1String("fallido") || estado == QLatin1String("revision_requerida")) return QColor(0xC62828);
    return QColor(0x607D8B);
}

QStringList lineasCorreo(const Json& correo) {
    QStringList lineas;
    lineas << textoCorreo(correo, "destinatario_nombre") + QStringLiteral(" <") + textoCorreo(correo, "destinatario_correo") +
                  u'>';
    lineas << eventoLegible(textoCorreo(correo, "tipo_evento")) + QStringLiteral(" · ") + textoCorreo(correo, "consecutivo");
    QString fechas = QStringLiteral("Creado ") + formatoFecha(json::textoDe(correo, "creado_en").value_or(QString()), true);
    // A missing or null "enviado_en" leaves the sent part out.
    if (const Json* enviado = json::miembro(correo, "enviado_en"); enviado && !enviado->is_null()) {
        fechas += QStringLiteral(" · enviado ") + formatoFecha(*enviado, true);
    }
    // A missing attempt count shows as 0.
    fechas += QStringLiteral(" · intentos ") + json::textoDe(correo, "intentos").value_or(QStringLiteral("0"));
    lineas << fechas;
    const QString error = textoCorreo(correo, "ultimo_error");
    if (!error.isEmpty()) lineas << QStringLiteral("Error: ") + error;
    return lineas;
}

CorreosClienteTab::CorreosClienteTab(UserProvider& usuarios, QWidget* padre) : QWidget(padre), _usuarios(usuarios) {
    setObjectName(QStringLiteral("correosCliente"));
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(16, 16, 16, 16);
    disposicion->setSpacing(12);

    _contadores = new QWidget;
    _contadores->setObjectName(QStringLiteral("contadoresCorreos"));
    auto* disposicionContadores = new QVBoxLayout(_contadores);
    disposicionContadores->setContentsMargins(0, 0, 0, 0);
    disposicion->addWidget(_contadores);

    auto* filaChips = new QWidget;
    auto* flujo = new DisposicionFlujo(Qt::AlignLeft, 8, filaChips);
    flujo->setContentsMargins(0, 0, 0, 0);
    // Only one chip stays checked at a time; establecerFiltro also sets the checks itself.
    auto* grupo = new QButtonGroup(this);
    for (const FiltroCorreo& f : kFiltrosCorreo) {
        auto* chip = nuevoChipFiltro(QString::fromUtf8(f.etiqueta), true);
        chip->setChecked(QString::fromUtf8(f.estado).isEmpty());
        grupo->addButton(chip);
        const QString estado = QString::fromUtf8(f.estado);
        // Each chip captures its own state string by value.
        connect(chip, &QPushButton::clicked, this, [this, estado] { establecerFiltro(estado); });
        flujo->addWidget(chip);
        _chips << chip;
    }
    // Desktop stand-in of pulling the list down.
    auto* recargar = nuevoChipFiltro(QStringLiteral("Actualizar"), false, icono(Icono::actualizar));
    recargar->setObjectName(QStringLiteral("botonActualizarCorreos"));
    // Reloads with the current filter; it does not reset it.
    connect(recargar, &QPushButton::clicked, this, &CorreosClienteTab::cargar);
    flujo->addWidget(recargar);
    disposicion->addWidget(filaChips);

    _progreso = barraOcupado();
    _progreso->setObjectName(QStringLiteral("progresoCorreos"));
    disposicion->addWidget(_progreso);

    _cuerpo = new QStackedWidget;
    _lista = new ListaResponsiva<Json>({
        .columnas = {{QStringLiteral("Asunto"), [](const Json& c) { return textoCorreo(c, "asunto"); }},
                     {QStringLiteral("Estado"), [](const Json& c) { return textoCorreo(c, "estado"); }, true,
                      [](const Json& c) { return colorEstadoCorreo(textoCorreo(c, "estado")); }},
                     {QStringLiteral("Destinatario"), [](const Json& c) { return lineasCorreo(c).value(0); }},
                     {QStringLiteral("Evento"), [](const Json& c) { return lineasCorreo(c).value(1); }},
                     {QStringLiteral("Fechas"), [](const Json& c) { return lineasCorreo(c).value(2); }},
                     {QStringLiteral("Error"), [](const Json& c) { return lineasCorreo(c).value(3); },
                      false, [](const Json&) { return QColor(colores::rojoError); }}},
        .clave = [](const Json& c) { return json::textoForma(json::miembro(c, "id") ? c.at("id") : Json()); },
        .alTocar = [this](const Json& c) { resolver(c); },
    });
    _lista->setObjectName(QStringLiteral("listaCorreos"));
    _vacioError = new EstadoVacio(icono(Icono::sinConexion), kSinConexionCorreos);
    _vacioError->setObjectName(QStringLiteral("vacioErrorCorreos"));
    _vacioLista = new EstadoVacio(icono(Icono::bandeja), QStringLiteral("No hay correos en este estado."));
    _vacioLista->setObjectName(QStringLiteral("vacioCorreos"));
    _cuerpo->addWidget(_lista);
    _cuerpo->addWidget(_vacioError);
    _cuerpo->addWidget(_vacioLista);
    disposicion->addWidget(_cuerpo, 1);

    // _mostrar runs before the first load so the empty list state is drawn; cargar then turns on
    // the progress bar.
    _mostrar();
    cargar();
}

bool CorreosClienteTab::sePuedeResolver(const Json& correo) const {
    const auto& usuario = _usuarios.usuarioActual();
    // Requires a signed-in user whose role has the permission; only then does the e-mail's state
    // matter.
    if (!usuario || !_usuarios.permisos().puedeResolverCorreos(usuario->rol)) return false;
    const QString estado = textoCorreo(correo, "estado");
    return estado == QLatin1String("revision_requerida") || estado == QLatin1String("fallido");
}

void CorreosClienteTab::establecerFiltro(const QString& estado) {
    _filtro = estado;
    for (qsizetype i = 0; i < _chips.size(); ++i) {
        // Checks the chips from here as well, so a call from code rather than a click leaves the
        // right chip marked.
        _chips[i]->setChecked(QString::fromUtf8(kFiltrosCorreo[i].estado) == estado);
    }
    cargar();
}

void CorreosClienteTab::cargar() {
    _cargando = true;
    _error.reset();
    // Example: two quick loads get tokens 1 and 2. If load 1 answers after load 2 started, it
    // finds _cargaActual at 2 and returns without touching the state, and _cargando stays true
    // until load 2 answers.
    const int carga = ++_cargaActual;
    _mostrar();
    lanzarAccion(this, [carga](Dueno<CorreosClienteTab> yo) -> QCoro::Task<> {
        ParametrosApi parametros;
        if (!yo->_filtro.isEmpty()) parametros.append({QStringLiteral("estado"), yo->_filtro});
        std::optional<std::vector<Json>> lista;
        bool fallo = false;
        try {
            auto api = std::make_unique<ApiClient>(RaizApp::exigir(&yo.objeto()).sesionActual());
            ModuloApiService servicio(*api);
            auto consulta = servicio.listar(QString::fromLatin1(kEndpoint), parametros);
            lista = co_await yo(std::move(consulta));
        } catch (const TareaAbandonada&) {
            throw;
        } catch (...) {
            fallo = true;
        }
        exigirMostrada(yo);
        // A later load replaced this one: its answer is the one to show.
        if (yo->_cargaActual != carga) co_return;
        if (fallo) {
            // On failure _correos is not replaced, so the previous rows remain in the list behind
            // the error state.
            yo->_error = kSinConexionCorreos;
        } else {
            yo->_correos = std::move(*lista);
        }
        yo->_cargando = false;
        yo->_mostrar();
    }, QStringLiteral("CORREOS: "));
}

// The permission and state check runs again here, so a call from code is also refused when not
// allowed.
void CorreosClienteTab::resolver(const Json& correo) {
    if (!sePuedeResolver(correo)) return;
    lanzarAccion(this, [correo](Dueno<CorreosClienteTab> yo) -> QCoro::Task<> {
        auto dialogo = DialogoResolverCorreo::pedir(&yo.objeto(), correo);
        const std::optional<ResolucionCorreo> resolucion = co_await yo(std::move(dialogo));
        exigirMostrada(yo);
        if (!resolucion) co_return;
        const QString observacion = resolucion->observacion.trimmed();
        // Trimming makes an observation of only blanks count as empty. Nothing is sent, and the
        // dialog is not reopened.
        if (observacion.isEmpty()) {
            auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("Escriba una observación para el historial."),
                                        {.error = true});
            co_await yo(std::move(aviso));
            co_return;
        }
        // A missing id is sent as an empty string.
        const Json payload{{"accion", "resolver"},
                           {"id", json::miembro(correo, "id") ? correo.at("id") : Json("")},
                           {"resolucion", json::utf8(resolucion->resolucion)},
                           {"observacion", json::utf8(observacion)}};
        std::optional<QString> rechazo;
        auto api = std::make_unique<ApiClient>(RaizApp::exigir(&yo.objeto()).sesionActual());
        ModuloApiService servicio(*api);
        // Only ApiException is turned into a message here; other exceptions are not caught in this
        // block.
        try {
            auto envio = servicio.enviarOperacion(QString::fromLatin1(kEndpoint), payload);
            co_await yo(std::move(envio));
        } catch (const ApiException& e) {
            rechazo = e.mensajeUsuario();
        }
        exigirMostrada(yo);
        if (rechazo) {
            // The list stays as it was.
            auto aviso = mostrarMensaje(&yo.objeto(), *rechazo, {.error = true});
            co_await yo(std::move(aviso));
            co_return;
        }
        // The reload starts before the success message, so the list refreshes while the message is
        // shown.
        yo->cargar();
        auto exito = mostrarMensaje(&yo.objeto(), QStringLiteral("Correo resuelto y registrado en el historial."));
        co_await yo(std::move(exito));
    }, QStringLiteral("CORREOS: "));
}

// Rebuilds the counters from scratch each time by deleting the previous widgets and counting over
// the current _correos.
void CorreosClienteTab::_rehacerContadores() {
    QLayout* disposicion = _contadores->layout();
    // takeAt(0) returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = disposicion->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto cuantos = [this](const char* estado) {
        // Only the four states shown are counted; for instance "procesando" and "descartado"
        // appear in no card.
        return QString::number(std::count_if(_correos.begin(), _correos.end(), [&](const Json& c) {
            return textoCorreo(c, "estado") == QLatin1String(estado);
        }));
    };
    const QIcon sobre = icono(Icono::correo);
    disposicion->addWidget(new RejillaKpi({
        new TarjetaKpi(QStringLiteral("Pendientes de envío"), cuantos("pendiente"), sobre, QColor(0xEF6C00)),
        new TarjetaKpi(QStringLiteral("Enviados"), cuantos("enviado"), sobre, QColor(0x2E7D32)),
        new TarjetaKpi(QStringLiteral("Con error"), cuantos("fallido"), sobre, QColor(0xC62828)),
        new TarjetaKpi(QStringLiteral("En revisión"), cuantos("revision_requerida"), sobre, QColor(0xC62828)),
    }));
}

void CorreosClienteTab::_mostrar() {
    // The counters appear only without a filter, since a filtered list would show zero for every
    // other state.
    _contadores->setVisible(_filtro.isEmpty());
    if (_filtro.isEmpty()) _rehacerContadores();
    _progreso->setVisible(_cargando);
    // Rows are set even when the error page is shown, so the list keeps its content for when the
    // error clears.
    _lista->establecerFilas(_correos);
    // The error page wins first. The empty page shows only after a finished load with no rows;
    // otherwise the list shows, including during a load.
    if (_error) {
        _cuerpo->setCurrentWidget(_vacioError);
    } else if (!_cargando && _correos.empty()) {
        _cuerpo->setCurrentWidget(_vacioLista);
    } else {
        _cuerpo->setCurrentWidget(_lista);
    }
}

}  // namespace korvan
