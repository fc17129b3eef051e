/*
 * Builds the laboratory screen of items in service: four counters, a search field beside "Recibir
 * equipo", and a responsive table whose rows come from the item, request and user holders found
 * through RaizApp. A change in any of those three holders asks for one deferred rebuild, and
 * several changes in the same event-loop turn share it. Logistics and certificate changes only
 * repaint the table, because just the row actions read them. The search keeps a normalized query
 * in _consulta, which the list's filter reads. Every change in the rows shown switches the stacked
 * pages between the table and the empty state.
 */
#include "screens/laboratorio/equipos_en_servicio_screen.h"

#include "navegador.h"
#include "providers/certificado_provider.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/logistica_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "screens/laboratorio/acciones_equipo_laboratorio.h"
#include "screens/laboratorio/partes_equipos_laboratorio.h"
#include "screens/laboratorio/recepcion_equipo_screen.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "widgets/accion_pantalla.h"
#include "widgets/comunes.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

namespace rel = reglas_equipos_lab;

EquiposEnServicioScreen::EquiposEnServicioScreen(QWidget* padre) : QWidget(padre) {
    setObjectName(QStringLiteral("equiposEnServicioScreen"));
    aplicarFondoPantalla(this);
    QStackedLayout* cuerpo = paginasBajoBarra(this, QStringLiteral("Equipos en Servicio"), {});
    auto* pagina = new QWidget;
    auto* columna = new QVBoxLayout(pagina);
    columna->setContentsMargins(16, 16, 16, 16);
    columna->setSpacing(14);
    cuerpo->addWidget(pagina);

    auto* contadores = new QHBoxLayout;
    contadores->setSpacing(12);
    // The entries pair by index with _tarjetas and with the values array in redibujar (total,
    // ingresados, en intervención, listos), so all three orders must stay the same.
    const struct {
        const char* etiqueta;
        Icono icono;
        QRgb color;
    } kContadores[] = {{"Total", Icono::instrumento, 0x011930},
                       {"Ingresados", Icono::descargar, 0x2196F3},
                       {"En intervención", Icono::llave, 0x673AB7},
                       {"Listos para entrega", Icono::exito, 0x4CAF50}};
    // _tarjetas and kContadores both hold four entries, so bounding by _tarjetas.size() covers
    // each card once.
    for (std::size_t i = 0; i < _tarjetas.size(); ++i) {
        _tarjetas[i] = new ContadorEstado(QString::fromUtf8(kContadores[i].etiqueta), icono(kContadores[i].icono),
                                          QColor(kContadores[i].color));
        // The cards only display numbers: an arrow cursor and no focus keep them from looking
        // tappable.
        _tarjetas[i]->setCursor(Qt::ArrowCursor);
        _tarjetas[i]->setFocusPolicy(Qt::NoFocus);
        contadores->addWidget(_tarjetas[i]);
    }
    columna->addLayout(contadores);

    auto* barra = new QHBoxLayout;
    barra->setSpacing(12);
    _busqueda = new QLineEdit;
    _busqueda->setObjectName(QStringLiteral("campoApp"));
    _busqueda->setMinimumHeight(44);
    _busqueda->setPlaceholderText(QStringLiteral("Buscar por consecutivo, cliente, equipo o serial..."));
    _busqueda->setAccessibleName(QStringLiteral("Buscar equipos"));
    _busqueda->addAction(iconoTenido(icono(Icono::buscar), QColor(colores::grisTexto)), QLineEdit::LeadingPosition);
    _busqueda->setClearButtonEnabled(true);
    connect(_busqueda, &QLineEdit::textChanged, this, &EquiposEnServicioScreen::aplicarBusqueda);
    barra->addWidget(_busqueda, 1);
    _recibir = new QPushButton(iconoTenido(icono(Icono::mas), Qt::white), QStringLiteral("Recibir equipo"));
    _recibir->setObjectName(QStringLiteral("botonRecibirEquipo"));
    _recibir->setCursor(Qt::PointingHandCursor);
    connect(_recibir, &QPushButton::clicked, this,
            [this] { ejecutarAccion(this, [this] { recibirEquipo(); }, QStringLiteral("EQUIPOS EN SERVICIO: ")); });
    barra->addWidget(_recibir);
    columna->addLayout(barra);

    using F = Fila;
    ListaResponsiva<F>::Propiedades p;
    p.columnas = {
        {QStringLiteral("Consecutivo"), [](const F& f) { return f.equipo.consecutivo; }},
        {QStringLiteral("Cliente"), [](const F& f) { return rel::oGuion(f.cliente); }},
        {QStringLiteral("Equipo"), [](const F& f) { return rel::oGuion(f.equipo.tipoEquipo); }},
        {QStringLiteral("Serial"), [](const F& f) { return rel::oGuion(f.equipo.serial); }},
        {QStringLiteral("Fecha ingreso"), [](const F& f) { return rel::fechaIngreso(f.equipo); }},
        {QStringLiteral("Responsable"), [](const F& f) { return f.responsable; }},
        {.titulo = QStringLiteral("Estado"),
         .texto = [](const F& f) { return f.equipo.estado; },
         .chip = true,
         .color = [](const F& f) { return rel::colorEstadoEquipo(f.equipo.estado); }},
    };
    // A row is identified by the item's id, or by its consecutive while the item has no id.
    p.clave = [](const F& f) { return f.equipo.id.value_or(f.equipo.consecutivo); };
    p.acciones = [this](const F& f) { return AccionesEquipoLaboratorio::acciones(this, f.equipo, std::nullopt); };
    p.anchoMinimo = 0;  // a table at every width, scrolling sideways
    _lista = new ListaResponsiva<F>(std::move(p));
    _lista->setObjectName(QStringLiteral("listaEquiposEnServicio"));
    // The filter reads _consulta each time it runs, so aplicarBusqueda must store the new query
    // before asking the list to apply its filter again.
    _lista->establecerCriterio([this](const F& f) { return rel::coincideListaEquipos(f, _consulta); });

    // The empty state follows the rows shown, however they arrive.
    for (auto senal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        // Insertions and removals can change how many rows are shown.
        connect(_lista->filasMostradas(), senal, this, &EquiposEnServicioScreen::mostrarVacioOLista);
    }
    // Replacing every row, or reapplying the filter, can arrive as a reset or a layout change
    // instead of insertions and removals. Each of these signals re-decides the page too.
    connect(_lista->filasMostradas(), &QAbstractItemModel::modelReset, this, &EquiposEnServicioScreen::mostrarVacioOLista);
    connect(_lista->filasMostradas(), &QAbstractItemModel::layoutChanged, this, &EquiposEnServicioScreen::mostrarVacioOLista);

    auto* contenido = new QWidget;
    // The list's signals are connected before _paginas exists, which is why mostrarVacioOLista
    // returns early while it is still null.
    _paginas = new QStackedLayout(contenido);
    _vacio = new EstadoVacio(icono(Icono::instrumento), QStringLiteral("No hay equipos en servicio"),
                             QStringLiteral("Los equipos recibidos en Luxandrivo aparecerán aquí."));
    _vacio->setObjectName(QStringLiteral("estadoVacioEquipos"));
    _paginas->addWidget(_lista);
    _paginas->addWidget(_vacio);
    columna->addWidget(contenido, 1);

    // Without a RaizApp the holder pointers stay null. redibujar then shows no rows and zero
    // counters.
    if (RaizApp* raiz = RaizApp::de(this)) {
        _equipos = &raiz->buscar<EquipoEnServicioProvider>();
        _solicitudes = &raiz->buscar<SolicitudIngresoProvider>();
        _usuarios = &raiz->buscar<UserProvider>();
        connect(_equipos, &EquipoEnServicioProvider::cambiado, this, &EquiposEnServicioScreen::pedirRedibujar);
        connect(_solicitudes, &SolicitudIngresoProvider::cambiado, this, &EquiposEnServicioScreen::pedirRedibujar);
        connect(_usuarios, &UserProvider::cambiado, this, &EquiposEnServicioScreen::pedirRedibujar);
        // The row actions read these: the rows are drawn again, nothing else changes.
        const auto repintar = [this] { _lista->vista()->viewport()->update(); };
        // These holders change no row, so the viewport is only repainted.
        connect(&raiz->buscar<LogisticaProvider>(), &LogisticaProvider::cambiado, this, repintar);
        connect(&raiz->buscar<CertificadoProvider>(), &CertificadoProvider::cambiado, this, repintar);
    }
    // Fills rows, counters and page once, whether or not holders were found.
    redibujar();
}

// True only while the empty-state page is the current one of the stack.
bool EquiposEnServicioScreen::vacia() const { return _paginas->currentWidget() == _vacio; }

void EquiposEnServicioScreen::pedirRedibujar() {
    // A rebuild already queued will read the latest lists, so further requests in the same turn
    // add nothing.
    if (_redibujoPendiente) return;
    _redibujoPendiente = true;
    // A zero-delay single shot runs after the current event is handled. For example, the item,
    // request and user holders all changing in one turn produce a single redibujar. Using this as
    // the context drops the call if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] {
        _redibujoPendiente = false;
        redibujar();
    });
}

void EquiposEnServicioScreen::redibujar() {
    // Function-local statics give the references below an object that lives long enough when a
    // holder pointer has gone null.
    static const std::vector<EquipoEnServicioModel> kSinEquiposLista;
    static const std::vector<SolicitudIngresoModel> kSinSolicitudesLista;
    static const std::vector<UserModel> kSinUsuariosLista;
    const auto& equipos = _equipos ? _equipos->equipos() : kSinEquiposLista;
    _lista->establecerFilas(rel::filasEquipos(equipos, _solicitudes ? _solicitudes->solicitudes() : kSinSolicitudesLista,
                                              _usuarios ? _usuarios->usuarios() : kSinUsuariosLista));
    // The counters come from the whole item holder, so the search never changes them.
    _contadores = _equipos ? rel::contarEquipos(*_equipos) : rel::ContadoresEquipos{};
    // Same order as kContadores, so value i lands on card i.
    const int valores[] = {_contadores.total, _contadores.ingresados, _contadores.enIntervencion, _contadores.listos};
    for (std::size_t i = 0; i < _tarjetas.size(); ++i) _tarjetas[i]->establecerValor(valores[i]);
    // Decides the page from the rows now shown, after the new rows have been set.
    mostrarVacioOLista();
}

void EquiposEnServicioScreen::aplicarBusqueda(const QString& texto) {
    const QString consulta = rel::consultaNormalizada(texto);
    // Typing that normalizes to the query already applied neither refilters nor touches the page.
    if (consulta == _consulta) return;
    _consulta = consulta;
    _lista->reaplicarCriterio();
    mostrarVacioOLista();
}

void EquiposEnServicioScreen::mostrarVacioOLista() {
    // Guards the signals that can fire during construction, before the stacked pages exist.
    if (!_paginas) return;
    const bool vacia = _lista->filasMostradas()->rowCount() == 0;
    // The cast gives both branches of the conditional the common type QWidget*.
    _paginas->setCurrentWidget(vacia ? static_cast<QWidget*>(_vacio) : _lista);
}

void EquiposEnServicioScreen::recibirEquipo() {
    // Without a Navegador above this screen, the tap does nothing.
    if (Navegador* navegador = Navegador::de(this)) navegador->apilar(new RecepcionEquipoScreen);
}

}  // namespace korvan
