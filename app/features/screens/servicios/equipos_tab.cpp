/*
 * Shows one card per instrument whose intervention id matches the selected service, rebuilding the
 * cards whenever the services or the instruments signal a change. Profiles are fetched lazily: a
 * rebuild schedules `_cargarPerfil` for each catalogue id that is neither cached in `_perfiles`
 * nor in `_cargando`. That method marks the id as loading, rebuilds, runs the lookup, caches the
 * result and rebuilds again. "Eliminar" hands the row's instrument to `Borrado::equipo` through
 * `lanzarAccion`, which removes the parts, then the photos, then the instrument.
 */
#include "screens/servicios/equipos_tab.h"

#include "providers/equipo_intervenido_provider.h"
#include "providers/equipo_provider.h"
#include "providers/evidencia_fotografica_provider.h"
#include "providers/repuesto_utilizado_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "screens/servicios/reglas_detalle_servicio.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "widgets/accion_pantalla.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"

#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

namespace {

const QString kEtiquetaTabEquipos = QStringLiteral("EQUIPOS SERVICIO: ");
constexpr int kAltoCabeceraEquipo = 32;
constexpr int kAltoEncabezadoEquipo = 26;
constexpr int kAltoLineaEquipo = 19;
constexpr int kAnchoEtiquetaEquipo = 190;
// Every card has the same fixed height: 32 + 2·26 + 24·19 + 8 = 548 px, which is room for the
// header, two section headings and 24 data lines.
constexpr int kAltoTarjetaEquipo = kAltoCabeceraEquipo + 2 * kAltoEncabezadoEquipo + 24 * kAltoLineaEquipo + 8;

// `y` is the running top edge; each block advances it by its own height. The paint state is
// ignored, so every card is drawn the same way.
void pintarTarjetaEquipo(QPainter& p, const QRect& caja, const TarjetaEquipoIntervenido& t, const EstadoPintura&) {
    p.save();
    int y = caja.top();
    // The 22 px icon is tinted and scaled by the device pixel ratio. It is centred in the 32 px
    // header, (32 − 22) / 2 = 5 px down, and the name starts 30 px to its right.
    const QPixmap simbolo = pixmapTenido(icono(Icono::instrumento), 22, QColor(colores::azulOscuro), p.device()->devicePixelRatioF());
    p.drawPixmap(caja.left(), y + (kAltoCabeceraEquipo - 22) / 2, simbolo);
    pintarLinea(p, QRect(caja.left() + 30, y, caja.width() - 30, kAltoCabeceraEquipo), t.equipo.nombre, fuente(16, QFont::Bold),
                QColor(colores::textoPrincipal));
    y += kAltoCabeceraEquipo;
    // Both lambdas capture `y` by reference, so each call moves the drawing point for whatever is
    // painted next.
    const auto encabezado = [&](const QString& texto) {
        pintarLinea(p, QRect(caja.left(), y, caja.width(), kAltoEncabezadoEquipo), texto, fuente(14, QFont::Bold),
                    QColor(colores::azulOscuro));
        y += kAltoEncabezadoEquipo;
    };
    const auto lineas = [&](const std::vector<LineaDato>& datos) {
        for (const LineaDato& d : datos) {
            // Labels get a fixed 190 px column with a colon appended, and values fill the rest of
            // the width. A long label or value is cut to its box.
            pintarLinea(p, QRect(caja.left(), y, kAnchoEtiquetaEquipo, kAltoLineaEquipo), d.etiqueta + u':', fuente(13, QFont::DemiBold),
                        QColor(colores::textoPrincipal));
            pintarLinea(p, QRect(caja.left() + kAnchoEtiquetaEquipo, y, caja.width() - kAnchoEtiquetaEquipo, kAltoLineaEquipo), d.valor, fuente(13),
                        QColor(colores::grisTextoOscuro));
            y += kAltoLineaEquipo;
        }
    };
    encabezado(QStringLiteral("Perfil del equipo"));
    if (t.cargandoPerfil) {
        pintarLinea(p, QRect(caja.left(), y, caja.width(), kAltoLineaEquipo), QStringLiteral("Cargando perfil..."), fuente(13),
                    QColor(colores::grisTexto));
        // The placeholder reserves 14 line heights (266 px) instead of one line, so the
        // intervention section is pushed down rather than drawn just under the placeholder.
        y += 14 * kAltoLineaEquipo;
    } else {
        lineas(lineasPerfilEquipo(t.equipo, t.perfil));
    }
    encabezado(QStringLiteral("Datos de la intervención"));
    lineas(lineasIntervencion(t.equipo));
    p.restore();
}

}  // namespace

// A nested type, so the deletion coroutine can reach the tab's private context.
struct EquiposTab::Borrado {
    static QCoro::Task<> equipo(Dueno<EquiposTab> yo, EquipoIntervenidoModel equipo);
};

EquiposTab::EquiposTab(ContextoDetalleServicio contexto, BuscarPerfil buscarPerfil, QWidget* padre)
    : QWidget(padre), _contexto(contexto), _buscarPerfil(std::move(buscarPerfil)) {
    setObjectName(QStringLiteral("equiposTab"));
    // Without an injected lookup, the profiles are read synchronously from the catalogue provider
    // in the context.
    if (!_buscarPerfil) {
        EquipoProvider* catalogo = &_contexto.catalogo;
        _buscarPerfil = [catalogo](const QString& id) { return catalogo->obtenerPorId(id); };
    }
    auto* columna = new QVBoxLayout(this);
    columna->setContentsMargins(16, 16, 16, 16);
    columna->setSpacing(12);
    columna->addWidget(new TituloSeccion(QStringLiteral("Equipos asociados al servicio")));
    _paginas = new QStackedWidget;
    // Page 0 is the empty message and page 1 is the list; `_reconstruir` picks between them by
    // whether any card exists.
    auto* vacio = textoCentrado(QStringLiteral("Aún no hay equipos agregados."));
    vacio->setObjectName(QStringLiteral("vacioEquipos"));
    _paginas->addWidget(vacio);

    Lista::Propiedades p;
    p.columnas = {{QStringLiteral("Equipo"), [](const TarjetaEquipoIntervenido& t) { return t.equipo.nombre; }}};
    // Rows are keyed by the instrument's id, and an instrument without an id gets the empty string
    // as its key.
    p.clave = [](const TarjetaEquipoIntervenido& t) { return t.equipo.id.value_or(QString()); };
    p.acciones = [this](const TarjetaEquipoIntervenido& t) {
        return QList<AccionFila>{{.texto = QStringLiteral("Eliminar"),
                                  .ayuda = QStringLiteral("Eliminar el equipo del servicio"),
                                  .alPulsar = [this, equipo = t.equipo] { eliminar(equipo); },
                                  .color = QColor(colores::rojoError)}};
    };
    p.anchoMinimo = 100000;
    p.tarjeta = {.alto = kAltoTarjetaEquipo, .pintar = &pintarTarjetaEquipo};
    _lista = new Lista(p);
    _lista->setObjectName(QStringLiteral("listaEquipos"));
    _paginas->addWidget(_lista);
    columna->addWidget(_paginas, 1);

    connect(&_contexto.servicios, &ServicioTecnicoProvider::cambiado, this, &EquiposTab::_reconstruir);
    connect(&_contexto.intervenidos, &EquipoIntervenidoProvider::cambiado, this, &EquiposTab::_reconstruir);
    _reconstruir();
}

// With no selected service, or one without an id, no cards are made and the empty page shows.
void EquiposTab::_reconstruir() {
    _tarjetas.clear();
    const auto& servicio = _contexto.servicios.servicioSeleccionado();
    if (servicio && servicio->id) {
        for (const EquipoIntervenidoModel& e : _contexto.intervenidos.equipos()) {
            if (e.intervencionId != *servicio->id) continue;
            TarjetaEquipoIntervenido t;
            t.equipo = e;
            const QString id = e.equipoId.value_or(QString());
            const auto it = _perfiles.find(id);
            if (it != _perfiles.end()) t.perfil = it->second;
            t.cargandoPerfil = _cargando.contains(id);
            // A card asks for its profile once, after the frame.
            if (!id.isEmpty() && it == _perfiles.end() && !t.cargandoPerfil) {
                // The call is deferred to the event loop. Several rebuilds before it runs can
                // queue the same id more than once; the guard in `_cargarPerfil` drops the
                // repeats.
                QTimer::singleShot(0, this, [this, id] { _cargarPerfil(id); });
            }
            _tarjetas.push_back(std::move(t));
        }
    }
    _lista->establecerFilas(_tarjetas);
    _paginas->setCurrentIndex(_tarjetas.empty() ? 0 : 1);
}

void EquiposTab::_cargarPerfil(const QString& equipoId) {
    // This guard runs first: an empty id, a cached id (even a cached miss) or an id already
    // loading returns at once.
    if (equipoId.isEmpty() || _perfiles.contains(equipoId) || _cargando.contains(equipoId)) return;
    _cargando.insert(equipoId);
    // This rebuild gives the matching cards `cargandoPerfil = true`, so they show "Cargando
    // perfil...".
    _reconstruir();
    std::optional<EquipoModel> perfil;
    try {
        perfil = _buscarPerfil(equipoId);
    } catch (const std::exception& e) {
        // Not looked up again while the tab lives.
        diagnostico::error(diagnostico::categoria::servicios(), kEtiquetaTabEquipos, QStringLiteral("perfil no cargado: "), e);
    }
    // A miss or a thrown lookup is cached as none as well, so the id never leaves `_perfiles` and
    // is not queued again.
    _perfiles[equipoId] = perfil;
    _cargando.remove(equipoId);
    _reconstruir();
}

void EquiposTab::eliminar(const EquipoIntervenidoModel& equipo) {
    lanzarAccion(this, [equipo](Dueno<EquiposTab> yo) { return Borrado::equipo(yo, equipo); }, kEtiquetaTabEquipos);
}

QCoro::Task<> EquiposTab::Borrado::equipo(Dueno<EquiposTab> yo, EquipoIntervenidoModel equipo) {
    const auto servicio = yo->_contexto.servicios.servicioSeleccionado();
    if (!equipo.tieneId() || !servicio || !servicio->id || servicio->id->isEmpty()) co_return;
    const QString id = *equipo.id;
    // A refusal to delete the parts ends the flow before any photo or the instrument is touched.
    if (!yo->_contexto.repuestos.eliminarPorEquipoIntervenido(id, *servicio->id, servicio->tecnicoId)) co_return;
    yo->_contexto.evidencias.eliminarPorEquipoIntervenido(id);
    auto borrado = yo->_contexto.intervenidos.eliminarEquipo(id, equipo.intervencionId);
    // Only the instrument deletion is awaited, through `yo`, so the wait stays tied to the tab;
    // the photo removal above returns at once.
    co_await yo(std::move(borrado));
}

}  // namespace korvan
