/*
 * Shows a client company's card followed by its active locations, split into a main-location list
 * and a branch list, or an error card with a retry button when loading throws. `cargarUbicaciones`
 * reads the locations through the provider in `_clientes`, keeps the active ones with main
 * locations first, and sets each part's visibility from the two counts. The "Agregar sede" button
 * and each row's "Editar" action start `abrirDialogoUbicacion` through `lanzarAccion`, and the
 * lists are reloaded only when the dialog returns a non-empty result. The helpers in the anonymous
 * namespace draw a location as an icon badge with text lines, in table and card form.
 */
#include "screens/clientes/empresa_detalle_screen.h"

#include "screens/clientes/dialogos/nueva_ubicacion_dialog.h"
#include "providers/ubicacion_provider.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"
#include "widgets/tarjeta.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan {

namespace {

// Company kind gets a fixed title; any other kind uses its trimmed name, or "Sede" when the name
// is absent or blank. Example: a name of "  Norte " gives "Norte", and "   " gives "Sede".
QString tituloUbicacion(const UbicacionModel& u) {
    if (u.tipo == TipoUbicacion::empresa) return QStringLiteral("Ubicación de la empresa");
    const QString nombre = u.nombre.value_or(QString()).trimmed();
    return nombre.isEmpty() ? QStringLiteral("Sede") : nombre;
}

// Not trimmed: an empty city yields ", " followed by the department.
QString ciudadYDepartamento(const UbicacionModel& u) { return u.ciudad + QStringLiteral(", ") + u.departamento; }

// Badge sizes for the table and card forms; the card height is built from the title and line
// heights below.
constexpr int kInsigniaUbicacionTabla = 32;
constexpr int kInsigniaUbicacionTarjeta = 40;
constexpr int kAltoTituloUbicacion = 22;
constexpr int kAltoLineaUbicacion = 18;
const QColor kFondoInsigniaUbicacion(0xE8EDF3);

// The main location carries a map pin, a branch a city.
QIcon iconoUbicacion(const UbicacionModel& u) {
    // Both icons are built once on the first call and reused for every row.
    static const QIcon pin = icono(Icono::ubicacion);
    static const QIcon ciudad = icono(Icono::ciudad);
    return u.tipo == TipoUbicacion::empresa ? pin : ciudad;
}

// In the table cell only the title is drawn, using the full cell height as its line height.
void pintarCeldaUbicacion(QPainter& p, const QRect& caja, const UbicacionModel& u, const EstadoPintura&) {
    pintarInsigniaConLineas(p, caja, kInsigniaUbicacionTabla, kFondoInsigniaUbicacion, QColor(colores::azulOscuro), iconoUbicacion(u), {},
                            {{tituloUbicacion(u), fuente(14, QFont::DemiBold), QColor(colores::textoPrincipal), caja.height()}});
}

// The location's card: its icon, its title, the address and the city with the department in grey.
void pintarTarjetaUbicacion(QPainter& p, const QRect& caja, const UbicacionModel& u, const EstadoPintura&) {
    pintarInsigniaConLineas(p, caja, kInsigniaUbicacionTarjeta, kFondoInsigniaUbicacion, QColor(colores::azulOscuro), iconoUbicacion(u), {},
                            {{tituloUbicacion(u), fuente(15, QFont::Bold), QColor(colores::azulOscuro), kAltoTituloUbicacion},
                             {u.direccion, fuente(14), QColor(colores::textoPrincipal), kAltoLineaUbicacion},
                             {ciudadYDepartamento(u), fuente(13), QColor(colores::grisTexto), kAltoLineaUbicacion}});
}

// Wraps a message in a card, using the card's layout as a vertical layout.
QWidget* avisoEnTarjeta(const QString& texto, QRgb color) {
    auto* tarjeta = new Tarjeta;
    static_cast<QVBoxLayout*>(tarjeta->layout())->addWidget(new TextoAjustado(texto, fuente(14), QColor(color)));
    return tarjeta;
}

}  // namespace

EmpresaDetalleScreen::EmpresaDetalleScreen(ContextoClientes clientes, EmpresaModel empresa, QWidget* padre)
    : QWidget(padre), _clientes(clientes), _empresa(std::move(empresa)) {
    QVBoxLayout* disposicion = prepararPantalla(this, QStringLiteral("empresaDetalleScreen"));
    disposicion->addWidget(new BarraTitulo(_empresa.nombre));

    auto* desplazable = new QScrollArea;
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("paginaDetalle"));
    auto* cuerpo = new QVBoxLayout(pagina);
    cuerpo->setContentsMargins(16, 16, 16, 16);
    cuerpo->setSpacing(12);
    desplazable->setWidget(pagina);
    disposicion->addWidget(desplazable, 1);

    // The company as it was received; it is not read again after a location changes.
    auto* tarjeta = new Tarjeta;
    tarjeta->setObjectName(QStringLiteral("tarjetaEmpresa"));
    auto* fila = new QHBoxLayout;
    fila->setSpacing(16);
    fila->addWidget(new Insignia(52, kFondoInsigniaUbicacion, QColor(colores::azulOscuro), icono(Icono::edificio)), 0, Qt::AlignVCenter);
    auto* datos = new QVBoxLayout;
    datos->setSpacing(4);
    datos->addWidget(new TextoAjustado(_empresa.nombre, fuente(18, QFont::Bold), QColor(colores::azulOscuro)));
    datos->addWidget(etiquetaTexto(QStringLiteral("NIT: ") + _empresa.nit, fuente(14), QColor(colores::grisTextoOscuro)));
    fila->addLayout(datos, 1);
    static_cast<QVBoxLayout*>(tarjeta->layout())->addLayout(fila);
    cuerpo->addWidget(tarjeta);

    // The error card and the `_cargadas` block are shown alternately by `cargarUbicaciones`; retry
    // calls it again directly.
    _error = new Tarjeta;
    _error->setObjectName(QStringLiteral("errorUbicaciones"));
    auto* error = static_cast<QVBoxLayout*>(_error->layout());
    error->setSpacing(10);
    error->addWidget(etiquetaTexto(QStringLiteral("Error al cargar las ubicaciones."), fuente(15), QColor(colores::rojoError)));
    auto* reintentar = new QPushButton(QStringLiteral("Reintentar"));
    reintentar->setObjectName(QStringLiteral("botonReintentar"));
    reintentar->setFlat(true);
    connect(reintentar, &QPushButton::clicked, this, &EmpresaDetalleScreen::cargarUbicaciones);
    error->addWidget(reintentar, 0, Qt::AlignLeft);
    cuerpo->addWidget(_error);

    _cargadas = new QWidget;
    auto* bloque = new QVBoxLayout(_cargadas);
    bloque->setContentsMargins(0, 0, 0, 0);
    bloque->setSpacing(12);
    _agregarSede = new QPushButton(QStringLiteral("Agregar sede"));
    _agregarSede->setObjectName(QStringLiteral("botonAgregarSede"));
    _agregarSede->setCursor(Qt::PointingHandCursor);
    connect(_agregarSede, &QPushButton::clicked, this,
            [this] {
                // This button always opens the dialog for a new branch; `lanzarAccion` runs the
                // coroutine with a `Dueno` handle and its log label.
                lanzarAccion(this, [](Dueno<EmpresaDetalleScreen> yo) { return yo->abrirDialogoUbicacion(TipoUbicacion::sede); },
                                 QStringLiteral("EMPRESA DETALLE: "));
            });
    bloque->addWidget(_agregarSede, 0, Qt::AlignLeft);
    // Shown only while the company has no active main location, when the add button is also
    // disabled.
    _aviso = avisoEnTarjeta(QStringLiteral("Esta empresa no tiene una ubicación principal registrada. Es necesario revisar su "
                                           "registro antes de agregar sedes."),
                            0xE65100);
    _aviso->setObjectName(QStringLiteral("avisoSinPrincipal"));
    bloque->addWidget(_aviso);
    _tituloPrincipal = new TituloSeccion(QStringLiteral("Ubicación de la empresa"));
    bloque->addWidget(_tituloPrincipal);
    _principal = nuevaLista(true);
    bloque->addWidget(_principal);
    _tituloSedes = new TituloSeccion(QStringLiteral("Sedes"));
    bloque->addWidget(_tituloSedes);
    _sedes = nuevaLista(false);
    bloque->addWidget(_sedes);
    cuerpo->addWidget(_cargadas);
    cuerpo->addStretch(1);

    cargarUbicaciones();
}

EmpresaDetalleScreen::Lista* EmpresaDetalleScreen::nuevaLista(bool principal) {
    Lista::Propiedades p;
    // Three columns: the title drawn as a badge cell, the address, and city with department in
    // grey.
    p.columnas = {
        {.titulo = principal ? QStringLiteral("Ubicación") : QStringLiteral("Sede"),
         .texto = &tituloUbicacion,
         .pintar = &pintarCeldaUbicacion,
         .anchoExtra = kInsigniaUbicacionTabla + 12},
        {QStringLiteral("Dirección"), [](const UbicacionModel& u) { return u.direccion; }},
        {QStringLiteral("Ciudad"), &ciudadYDepartamento, false, [](const UbicacionModel&) { return QColor(colores::grisTexto); }},
    };
    // Rows are keyed by id; rows without one all share the empty key.
    p.clave = [](const UbicacionModel& u) { return u.id.value_or(QString()); };
    const QString ayuda = principal ? QStringLiteral("Editar ubicación de la empresa") : QStringLiteral("Editar sede");
    // Each row's "Editar" captures a copy of that location and passes its own kind, so editing the
    // main location opens the dialog with the company kind.
    p.acciones = [this, ayuda](const UbicacionModel& u) {
        return QList<AccionFila>{{.texto = QStringLiteral("Editar"), .ayuda = ayuda, .alPulsar = [this, u] {
                                      lanzarAccion(
                                          this, [u](Dueno<EmpresaDetalleScreen> yo) { return yo->abrirDialogoUbicacion(u.tipo, u); },
                                          QStringLiteral("EMPRESA DETALLE: "));
                                  }}};
    };
    // Card height is 22 + 2 × 18 = 58 pixels: the title line plus the address and city lines
    // painted by `pintarTarjetaUbicacion`.
    p.tarjeta = {.alto = kAltoTituloUbicacion + 2 * kAltoLineaUbicacion, .pintar = &pintarTarjetaUbicacion, .accionesAlLado = true};
    auto* lista = new Lista(p);
    lista->setObjectName(principal ? QStringLiteral("listaPrincipal") : QStringLiteral("listaSedes"));
    // Each list is as high as its rows (up to the list's own limit), in either form.
    mantenerAltoDeFilas(lista);
    return lista;
}

void EmpresaDetalleScreen::cargarUbicaciones() {
    // A missing or blank id skips the provider entirely, so `_ubicaciones` becomes empty, the
    // warning shows and adding a branch is disabled.
    const QString empresaId = _empresa.id.value_or(QString());
    try {
        std::vector<UbicacionModel> activas;
        if (!empresaId.trimmed().isEmpty()) {
            // The provider call may throw; the catch-all logs the error and shows the error card,
            // leaving `_ubicaciones` and both lists as they were before.
            _clientes.ubicaciones.cargarUbicaciones(empresaId);
            for (const UbicacionModel& u : _clientes.ubicaciones.ubicaciones()) {
                if (u.activa) activas.push_back(u);
            }
            // `stable_partition` keeps each group's original order. Example: [branch A, main,
            // branch B] becomes [main, branch A, branch B].
            std::stable_partition(activas.begin(), activas.end(),
                                  [](const UbicacionModel& u) { return u.tipo == TipoUbicacion::empresa; });
        }
        _ubicaciones = std::move(activas);
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::clientes(), QStringLiteral("EMPRESA DETALLE: "),
                              QStringLiteral("error al cargar las ubicaciones: ") +
                                  diagnostico::textoDeExcepcion(std::current_exception()));
        _error->show();
        _cargadas->hide();
        return;
    }
    // Locations of any other kind stay in `_ubicaciones` but appear in neither list.
    std::vector<UbicacionModel> principales, sedes;
    for (const UbicacionModel& u : _ubicaciones) {
        if (u.tipo == TipoUbicacion::empresa) principales.push_back(u);
        else if (u.tipo == TipoUbicacion::sede) sedes.push_back(u);
    }
    _principal->establecerFilas(principales);
    _sedes->establecerFilas(sedes);
    _agregarSede->setEnabled(!principales.empty());
    _aviso->setVisible(principales.empty());
    // The main heading appears only when both groups exist; with only a main location neither
    // heading shows, and with only branches the branch heading shows.
    _tituloPrincipal->setVisible(!principales.empty() && !sedes.empty());
    _principal->setVisible(!principales.empty());
    _tituloSedes->setVisible(!sedes.empty());
    _sedes->setVisible(!sedes.empty());
    // Heights are adjusted after the rows are set, so each list fits its new row count.
    for (Lista* l : {_principal, _sedes}) ajustarAltoAFilas(l);
    _error->hide();
    _cargadas->show();
}

QCoro::Task<> EmpresaDetalleScreen::abrirDialogoUbicacion(QString tipo, std::optional<UbicacionModel> ubicacionEditar) {
    const QString empresaId = _empresa.id.value_or(QString());
    // Without a company id there is nothing to attach a location to, so no dialog opens.
    if (empresaId.trimmed().isEmpty()) co_return;
    // After the await, the code reaches the screen only through `yo`, not `this`.
    const Dueno<EmpresaDetalleScreen> yo(this);
    auto dialogo = NuevaUbicacionDialog::ejecutar(this, _clientes.ubicaciones, empresaId, std::move(tipo),
                                                  std::move(ubicacionEditar));
    const std::optional<QString> guardada = co_await yo(std::move(dialogo));
    // Reload only when the dialog yields a non-empty value; a missing or empty result leaves the
    // lists unchanged.
    if (!guardada || guardada->isEmpty()) co_return;
    yo->cargarUbicaciones();
}

}  // namespace korvan
