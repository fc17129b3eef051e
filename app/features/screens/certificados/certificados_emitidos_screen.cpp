/*
 * Shows the register of issued certificates: a list filtered by search text and by template, with
 * per-row consult, download and (for users who may issue) edit actions, a floating "Nuevo
 * certificado" button, and a dialog to pick the equipment for a new certificate. Rows are derived
 * from the provider's list either at once on the event loop or, for long lists, in a coroutine
 * loop on the thread pool that repeats while changes keep arriving. After every change of data,
 * filter or rows, mostrarContenido picks one of three pages: loading, list or empty. Opening a
 * stored certificate goes through consultarCertificado, which reads the whole document when only
 * listed fields are held and awaits the form through the context's open function.
 */
#include "screens/certificados/certificados_emitidos_screen.h"

#include "navegador.h"
#include "plataforma/servicios_plataforma.h"
#include "providers/certificado_provider.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "screens/certificados/certificado_form_screen.h"
#include "screens/certificados/selector_certificado.h"
#include "screens/pantalla_de_lista.h"
#include "screens/pantallas_comun.h"
#include "screens/soporte/archivos_soporte_widget.h"
#include "services/certificado_service.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/formato.h"
#include "utils/segundo_plano.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"
#include "widgets/banner_sincronizacion.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/disposiciones.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

namespace korvan {

namespace rcEmitidos = reglas_certificados;

namespace {

// Prefix that tags this screen's loads, launched tasks and diagnostic entries.
const QString kEtiquetaRegistroCert = QStringLiteral("CERTIFICADOS: ");
// Line heights of the equipment tile; the tile's height is their sum, 22 + 20 = 42.
constexpr int kAltoTituloEquipoCert = 22;
constexpr int kAltoLineaEquipoCert = 20;
// The register's rows of a list up to this long are computed at once, on the event loop.
constexpr std::size_t kFilasCertEnElLazo = 2000;
// An empty register shows this many first rows of a long list while the whole is worked out.
constexpr std::size_t kPrimerasFilasCert = 200;

// Paints the "Consecutivo" cell as one bold 14-point line.
void pintarConsecutivoCert(QPainter& p, const QRect& caja, const rcEmitidos::FilaCertificado& f, const EstadoPintura&) {
    pintarLinea(p, caja, f.consecutivo, fuente(14, QFont::DemiBold), QColor(colores::textoPrincipal));
}

// Paints an equipment tile: a 36-pixel badge with the instrument icon, then the title and subtitle
// lines. The icon is built once, on the first call.
void pintarEquipoNuevoCert(QPainter& p, const QRect& caja, const EquipoModel& e, const EstadoPintura&) {
    static const QIcon instrumento = icono(Icono::instrumento);
    pintarInsigniaConLineas(p, caja, 36, QColor(0xE8EDF3), QColor(colores::azulOscuro), instrumento, {},
                            {{rcEmitidos::tituloEquipo(e), fuente(15, QFont::DemiBold), QColor(colores::textoPrincipal), kAltoTituloEquipoCert},
                             {rcEmitidos::subtituloEquipo(e), fuente(13), QColor(colores::grisTextoOscuro), kAltoLineaEquipoCert}});
}

// The form of a stored certificate, on the navigator of `contexto`, awaited until it is gone.
QCoro::Task<> abrirFormularioCert(QWidget* contexto, PlantillaCertificado plantilla, CertificadoOrigen origen,
                                  CertificadoEmitidoModel certificado) {
    // Without a navigator above `contexto` nothing is created and the task ends at once.
    Navegador* navegador = Navegador::de(contexto);
    if (!navegador) co_return;
    auto* formulario = new CertificadoFormScreen(std::move(plantilla), std::move(origen), std::move(certificado));
    navegador->apilar(formulario);
    // The wait is taken after the form is stacked, and it completes when the navigator removes
    // that form.
    auto retiro = Navegador::esperarRetiro(formulario);
    co_await std::move(retiro);
}

}  // namespace

// Each provider pointer is the address of a reference returned by the root, so none is null here,
// although the screen still checks each one before use.
ContextoCertificados ContextoCertificados::de(RaizApp& raiz) {
    return {.certificados = &raiz.buscar<CertificadoProvider>(),
            .usuarios = &raiz.buscar<UserProvider>(),
            .equipos = &raiz.buscar<EquipoProvider>(),
            .empresas = &raiz.buscar<EmpresaProvider>(),
            .ubicaciones = &raiz.buscar<UbicacionProvider>(),
            .abrirSelector = &abrirSelectorCertificado,
            .abrirFormulario = &abrirFormularioCert};
}

// ---- The new-certificate dialog ----

DialogoNuevoCertificado::DialogoNuevoCertificado(QWidget* contexto, std::vector<EquipoModel> equipos)
    : CapaModal(contexto, {.titulo = QStringLiteral("Seleccione el equipo"),
                           .botones = {{QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelarEquipo")}},
                           .ancho = 520,
                           .altoMaximo = 460,
                           .ocuparVentana = true,
                           .aspecto = Aspecto::formulario}),
      _equipos(std::move(equipos)) {
    setObjectName(QStringLiteral("dialogoNuevoCertificado"));
    auto* cuerpo = new QWidget;
    auto* v = new QVBoxLayout(cuerpo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    _busqueda = new QLineEdit;
    _busqueda->setObjectName(QStringLiteral("busquedaEquipoCertificado"));
    _busqueda->setPlaceholderText(QStringLiteral("Serial, nombre, marca…"));
    _busqueda->setMinimumHeight(44);
    _busqueda->addAction(iconoTenido(icono(Icono::buscar), QColor(colores::grisTexto)), QLineEdit::LeadingPosition);
    // Every edit of the search text filters the equipment again.
    connect(_busqueda, &QLineEdit::textChanged, this, &DialogoNuevoCertificado::mostrarCoincidencias);
    v->addWidget(_busqueda);

    _paginas = new QStackedWidget;
    Lista::Propiedades p;
    p.columnas = {{.titulo = QStringLiteral("Equipo"),
                   .texto = [](const EquipoModel& e) { return unirPresentes({rcEmitidos::tituloEquipo(e), rcEmitidos::subtituloEquipo(e)}); }}};
    p.clave = [](const EquipoModel& e) { return e.id.value_or(QString()); };
    // A tap stores the equipment and ends the dialog with -1. The caller reads elegido() rather
    // than the code, so the Cancel button, which never sets `_elegido`, yields none.
    p.alTocar = [this](const EquipoModel& e) {
        _elegido = e;
        terminar(-1);
    };
    // Tiles at every width.
    p.anchoMinimo = 1.0e9;
    // The card height matches the two painted lines, so title and subtitle fill the tile exactly.
    p.tarjeta = {.alto = kAltoTituloEquipoCert + kAltoLineaEquipoCert, .pintar = &pintarEquipoNuevoCert};
    _lista = new Lista(std::move(p));
    _lista->setObjectName(QStringLiteral("listaEquiposCertificado"));
    _paginas->addWidget(_lista);
    // Page 1 of `_paginas`; it is shown only when no equipment matches.
    _sinCoincidencias = new QLabel(QStringLiteral("Sin coincidencias."));
    _sinCoincidencias->setObjectName(QStringLiteral("sinCoincidenciasEquipo"));
    _sinCoincidencias->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _sinCoincidencias->setStyleSheet(QStringLiteral("color: #757575; font-size: 14px; padding-top: 24px;"));
    _paginas->addWidget(_sinCoincidencias);
    v->addWidget(_paginas, 1);
    establecerCuerpo(cuerpo);
    establecerFoco(_busqueda);
    // Fills the list with the empty query before the dialog first appears.
    mostrarCoincidencias();
}

// Page 0 holds the list and page 1 the "Sin coincidencias." label; the list still receives the
// empty rows before the page switches.
void DialogoNuevoCertificado::mostrarCoincidencias() {
    std::vector<EquipoModel> filas = rcEmitidos::equiposParaNuevo(_equipos, _busqueda->text());
    const bool vacias = filas.empty();
    _lista->establecerFilas(std::move(filas));
    _paginas->setCurrentIndex(vacias ? 1 : 0);
}

// ---- The register ----

struct CertificadosEmitidosScreen::Flujos {
    using Yo = Dueno<CertificadosEmitidosScreen>;
    // Coroutines of the screen, each holding a Dueno handle to it and reaching its private members
    // through that handle.
    static QCoro::Task<> descargar(Yo yo, CertificadoEmitidoModel certificado);
    static QCoro::Task<> nuevo(Yo yo);
    static QCoro::Task<> rehacerFilas(Yo yo);
};

CertificadosEmitidosScreen::CertificadosEmitidosScreen(ContextoCertificados contexto, QWidget* padre)
    : QWidget(padre), _ctx(std::move(contexto)) {
    setObjectName(QStringLiteral("certificadosEmitidosScreen"));
    setMinimumSize(1, 1);
    _actualizar = nuevaAccionActualizar(this, QStringLiteral("Actualizar"));
    // "Actualizar" reloads the provider's certificates under this screen's tag.
    connect(_actualizar, &QAction::triggered, this, [this] { cargarTitular(_ctx.certificados, kEtiquetaRegistroCert); });
    _cuerpo = columnaBajoBarra(this, QStringLiteral("Certificados"), {_actualizar});

    auto* filtros = new QWidget;
    filtros->setObjectName(QStringLiteral("filtrosCertificados"));
    auto* flujo = new DisposicionFlujo(Qt::AlignLeft, 12, filtros);
    _busqueda = new QLineEdit;
    _busqueda->setObjectName(QStringLiteral("busquedaCertificados"));
    _busqueda->setFixedWidth(340);
    _busqueda->setMinimumHeight(44);
    _busqueda->addAction(iconoTenido(icono(Icono::buscar), QColor(colores::grisTexto)), QLineEdit::LeadingPosition);
    connect(_busqueda, &QLineEdit::textChanged, this, [this] { aplicarBusqueda(); });
    flujo->addWidget(conEtiqueta(QStringLiteral("Consecutivo, serial, empresa o equipo"), _busqueda, 4));
    _tipo = new QComboBox;
    _tipo->setObjectName(QStringLiteral("filtroTipoCertificado"));
    _tipo->setFixedWidth(300);
    _tipo->setMinimumHeight(44);
    _tipo->addItem(QStringLiteral("Todos"), QString());
    for (const PlantillaCertificado& p : PlantillasCertificado::todas()) _tipo->addItem(p.nombre, p.codigo);
    connect(_tipo, &QComboBox::currentIndexChanged, this, [this](int i) {
        // A cleared combo (index -1) also sets the empty code.
        _plantilla = i < 0 ? QString() : _tipo->itemData(i).toString();
        aplicarBusqueda();
    });
    flujo->addWidget(conEtiqueta(QStringLiteral("Tipo de certificado"), _tipo, 4));
    _cuerpo->addWidget(filtros);

    _contenido = new QStackedWidget;
    // Page 0 of `_contenido`. The Contenido values are used as page indices, so the pages must be
    // added in the order loading, list, empty.
    _contenido->addWidget(paginaCargando());

    using F = rcEmitidos::FilaCertificado;
    Lista::Propiedades p;
    p.columnas = {
        {.titulo = QStringLiteral("Consecutivo"), .texto = [](const F& f) { return f.consecutivo; }, .pintar = &pintarConsecutivoCert, .anchoExtra = 12},
        {.titulo = QStringLiteral("N.º certificado"), .texto = [](const F& f) { return f.certificado.numeroCertificado(); }},
        {.titulo = QStringLiteral("Empresa"), .texto = [](const F& f) { return f.certificado.empresaNombre(); }, .anchoMaximo = 180},
        {.titulo = QStringLiteral("Equipo"), .texto = [](const F& f) { return f.certificado.equipoDescripcion(); }, .anchoMaximo = 180},
        {.titulo = QStringLiteral("Serial"), .texto = [](const F& f) { return f.certificado.serial(); }},
        {.titulo = QStringLiteral("Tipo"), .texto = [](const F& f) { return f.tipo; }, .anchoMaximo = 200},
        {.titulo = QStringLiteral("Emisión"), .texto = [](const F& f) { return f.emision; }},
        {.titulo = QStringLiteral("Responsable"), .texto = [](const F& f) { return f.certificado.responsable(); }, .anchoMaximo = 160},
        {.titulo = QStringLiteral("Estado"),
         .texto = [](const F& f) { return f.estado; },
         .chip = true,
         .color = [](const F& f) { return ColoresKorvan::estado(f.certificado.estado()); }},
    };
    p.clave = [](const F& f) { return f.certificado.id(); };
    // The three icons are captured once in the lambda and are not rebuilt per row. The actions are
    // asked for each time a row is drawn, so they follow `_emite` after a redraw.
    p.acciones = [this, ojo = icono(Icono::ojo), bajar = icono(Icono::descargar), lapiz = icono(Icono::lapiz)](const F& f) {
        QList<AccionFila> r{{.icono = ojo, .ayuda = QStringLiteral("Consultar"), .alPulsar = [this, c = f.certificado] { consultar(c); }},
                            {.icono = bajar, .ayuda = QStringLiteral("Descargar"), .alPulsar = [this, c = f.certificado] { descargar(c); }}};
        // "Editar" opens the same consultation as "Consultar" and is offered only to users who may
        // issue.
        if (_emite) r.append({.icono = lapiz, .ayuda = QStringLiteral("Editar"), .alPulsar = [this, c = f.certificado] { consultar(c); }});
        return r;
    };
    p.alTocar = [this](const F& f) { consultar(f.certificado); };
    _lista = new Lista(std::move(p));
    _lista->setObjectName(QStringLiteral("listaCertificados"));
    // The criterion reads `_plantilla` and `_consulta` when it is called, so after either one
    // changes, reaplicarCriterio must run for the list to follow.
    _lista->establecerCriterio([this](const F& f) { return rcEmitidos::pasaFiltro(f, _plantilla, _consulta); });
    // A long list is taken over turns of the event loop: what the screen shows is settled at its end.
    connect(_lista, &Lista::filasTomadas, this, &CertificadosEmitidosScreen::mostrarContenido);
    // Page 1: the list.
    _contenido->addWidget(_lista);

    auto* estadoVacio = new EstadoVacio(
        icono(Icono::documento), QStringLiteral("No hay certificados."),
        QStringLiteral("Se generan desde el equipo de laboratorio, el informe de servicio o el botón \"Nuevo certificado\"."));
    estadoVacio->setObjectName(QStringLiteral("certificadosVacio"));
    // Page 2: the empty state.
    _contenido->addWidget(paginaCentrada(estadoVacio));
    _cuerpo->addWidget(_contenido, 1);

    if (_ctx.certificados) {
        connect(_ctx.certificados, &CertificadoProvider::cambiado, this, &CertificadosEmitidosScreen::alCambiarCertificados);
    }
    if (_ctx.usuarios) connect(_ctx.usuarios, &UserProvider::cambiado, this, &CertificadosEmitidosScreen::alCambiarUsuarios);
    // Users first, so that `_emite` and the floating button are set before the first rows are
    // built.
    alCambiarUsuarios();
    alCambiarCertificados();
}

// False when there is no users provider.
bool CertificadosEmitidosScreen::emite() const {
    return _ctx.usuarios && rcEmitidos::puedeEmitir(_ctx.usuarios->usuarioActual(), _ctx.usuarios->permisos());
}

// Without a certificates provider only the page is settled, and it shows the empty state.
void CertificadosEmitidosScreen::alCambiarCertificados() {
    if (!_ctx.certificados) {
        mostrarContenido();
        return;
    }
    const CertificadoProvider& p = *_ctx.certificados;
    // The banner is rebuilt and swapped in on every change, including changes that leave the list
    // itself the same.
    QWidget* banner = bannerDeTitular(p, p.sinConexion());
    banner->setObjectName(QStringLiteral("bannerCertificados"));
    reemplazarEnColumna(_cuerpo, _banner, banner);
    // The refresh action shows as busy while the provider is loading.
    establecerOcupada(_actualizar, p.cargando());
    // The order and the rows' texts, once per change of the list: a short list at once, a long one
    // on the thread pool (the list keeps its rows until the new ones are ready).
    if (!_calculandoFilas && _filas.deLaLista(p.certificados())) {
        // The list did not change (only what the banner shows).
    } else if (!_calculandoFilas && p.certificados().size() <= kFilasCertEnElLazo) {
        // A short list is derived here, synchronously, and handed to the list.
        _lista->establecerFilas(_filas.actualizar(p.certificados()));
    } else {
        // While a background pass runs, `_filas` has been moved into that pass, so it is neither
        // compared nor updated here. The change is only marked as pending, and the running loop
        // takes it up, even when the list is short.
        _filasPendientes = true;
        if (!_calculandoFilas) rehacerFilas();
    }
    mostrarContenido();
}

void CertificadosEmitidosScreen::rehacerFilas() {
    // Set before the task starts, so any change that arrives meanwhile is queued and not computed
    // twice.
    _calculandoFilas = true;
    lanzarSinEsperar(this, [](Flujos::Yo yo) { return Flujos::rehacerFilas(yo); }, kEtiquetaRegistroCert);
}

QCoro::Task<> CertificadosEmitidosScreen::Flujos::rehacerFilas(Yo yo) {
    struct Hechas {
        rcEmitidos::FilasCertificados filas;
        std::vector<rcEmitidos::FilaCertificado> paraLista;
    };
    try {
        // Repeats until no change is pending or the provider is gone.
        while (yo->_filasPendientes && yo->_ctx.certificados) {
            // Cleared before the pass, so a change that arrives during an await sets it again and
            // the loop runs once more.
            yo->_filasPendientes = false;
            // Stops when the rows already come from the current list.
            if (yo->_filas.deLaLista(yo->_ctx.certificados->certificados())) break;
            if (yo->_lista->modeloBase()->rowCount() == 0) {
                // Nothing shown yet: the first rows come first.
                auto primeras = enSegundoPlano([lista = yo->_ctx.certificados->certificados()] {
                    return rcEmitidos::primerasFilas(lista, kPrimerasFilasCert);
                });
                // The first 200 rows are shown while the whole list is still being worked out.
                std::vector<rcEmitidos::FilaCertificado> filas = co_await yo(std::move(primeras));
                yo->_lista->establecerFilas(std::move(filas));
                yo->mostrarContenido();
            }
            // The models are shared read-only values: the pool works on its own copies, and the
            // rows it drops are released there.
            auto trabajo = enSegundoPlano([filas = std::move(yo->_filas), lista = yo->_ctx.certificados->certificados()]() mutable {
                filas.actualizar(lista);
                // The list gets a copy, and the FilasCertificados keeps its own rows for the next
                // comparison.
                std::vector<rcEmitidos::FilaCertificado> copia = filas.filas();
                return Hechas{std::move(filas), std::move(copia)};
            });
            Hechas hechas = co_await yo(std::move(trabajo));
            // Restores the rows the next change will be compared with.
            yo->_filas = std::move(hechas.filas);
            yo->_lista->establecerFilas(std::move(hechas.paraLista));
        }
    } catch (...) {
        // On any exception the flag is cleared only if the screen still exists, and the exception
        // is rethrown.
        if (yo.vive()) yo->_calculandoFilas = false;
        throw;
    }
    yo->_calculandoFilas = false;
    // Settles the page once the flag is off, because rehaciendoFilas affects the choice of
    // loading.
    yo->mostrarContenido();
}

// Rows are redrawn only when the right to issue changes, so the "Editar" action appears or
// disappears. The floating button is adjusted on every call.
void CertificadosEmitidosScreen::alCambiarUsuarios() {
    const bool puede = emite();
    if (puede != _emite) {
        _emite = puede;
        _lista->modeloBase()->redibujarTodas();
    }
    ajustarBotonFlotante(this, _nuevo, puede, QStringLiteral("Nuevo certificado"), QStringLiteral("botonNuevoCertificado"),
                         [this] { nuevo(); });
}

void CertificadosEmitidosScreen::aplicarBusqueda() {
    // The query is normalized once here rather than for each row the criterion checks.
    _consulta = rcEmitidos::normalizarConsulta(_busqueda->text());
    _lista->reaplicarCriterio();
    mostrarContenido();
}

// Loading while the provider loads with no certificates yet, or while rows are being rebuilt and
// none are shown. Otherwise the list if any row passes the filter, else the empty page. Example:
// the provider has finished, has no certificates and no rebuild runs, so the page is "vacio".
void CertificadosEmitidosScreen::mostrarContenido() {
    Contenido c = Contenido::vacio;
    if ((_ctx.certificados && _ctx.certificados->cargando() && _ctx.certificados->certificados().empty()) ||
        (rehaciendoFilas() && _lista->modeloBase()->rowCount() == 0)) {
        c = Contenido::cargando;
    } else if (filasVisibles() > 0) {
        c = Contenido::lista;
    }
    _contenido->setCurrentIndex(static_cast<int>(c));
}

CertificadosEmitidosScreen::Contenido CertificadosEmitidosScreen::contenido() const {
    return static_cast<Contenido>(_contenido->currentIndex());
}

// Counts the rows left after the filter, not all the rows held.
int CertificadosEmitidosScreen::filasVisibles() const { return _lista->filasMostradas()->rowCount(); }

// Also counts the list taking rows over turns of the event loop.
bool CertificadosEmitidosScreen::rehaciendoFilas() const { return _calculandoFilas || _lista->tomandoFilas(); }

void CertificadosEmitidosScreen::consultar(const CertificadoEmitidoModel& certificado) { consultarCertificado(this, _ctx, certificado); }

void CertificadosEmitidosScreen::descargar(const CertificadoEmitidoModel& certificado) {
    lanzarAccion(this, [certificado](Flujos::Yo yo) { return Flujos::descargar(yo, certificado); }, kEtiquetaRegistroCert);
}

void CertificadosEmitidosScreen::nuevo() {
    lanzarAccion(this, [](Flujos::Yo yo) { return Flujos::nuevo(yo); }, kEtiquetaRegistroCert);
}

void consultarCertificado(QWidget* pantalla, const ContextoCertificados& contexto, const CertificadoEmitidoModel& certificado) {
    // Looks up the template by the code stored in the certificate.
    const PlantillaCertificado* plantilla = PlantillasCertificado::porCodigo(certificado.plantilla());
    // A certificate of an unknown template cannot be opened.
    if (!plantilla || !contexto.abrirFormulario) return;
    lanzarAccion(
        pantalla,
        [abrir = contexto.abrirFormulario, certificados = contexto.certificados, p = *plantilla,
         certificado](Dueno<QWidget> yo) -> QCoro::Task<> {
            // The list holds the listed fields only: the form and the origin read the whole document.
            CertificadoEmitidoModel completo = certificado;
            // The full document is read by id only when the listed model is incomplete and a
            // provider exists. If the read gives nothing, the partial model is used.
            if (!completo.completo() && certificados) {
                if (std::optional<CertificadoEmitidoModel> leido = certificados->completo(certificado.id())) completo = *leido;
            }
            CertificadoOrigen origen = rcEmitidos::origenDe(completo);
            // The open function returns a task, and it is awaited while the screen is still shown.
            auto formulario = abrir(&yo.objeto(), p, std::move(origen), std::move(completo));
            co_await mostrada(yo, std::move(formulario));
        },
        kEtiquetaRegistroCert);
}

QCoro::Task<> CertificadosEmitidosScreen::Flujos::descargar(Yo yo, CertificadoEmitidoModel certificado) {
    QString error;
    std::optional<QString> ruta;
    try {
        // Without a provider this fails like any other error and ends as the error message below.
        if (!yo->_ctx.certificados) throw ErrorEstado(QStringLiteral("Los certificados no están disponibles."));
        auto generacion = yo->_ctx.certificados->pdf(certificado);
        QByteArray bytes = co_await yo(std::move(generacion));
        // After each await the screen must still be shown before the flow goes on.
        exigirMostrada(yo);
        QString nombre = certificado.numeroCertificado();
        // Whitespace is removed from the number: "CERT 001" gives "CERT001.pdf".
        nombre.removeIf([](QChar c) { return c.isSpace(); });
        nombre += QStringLiteral(".pdf");
        auto guardado = guardarArchivoSoporte(RaizApp::exigir(&yo.objeto()).serviciosPlataforma().selectorArchivos(), std::move(bytes),
                                              std::move(nombre));
        ruta = co_await yo(std::move(guardado));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = textoParaUsuario(std::current_exception());
    }
    exigirMostrada(yo);
    if (!error.isEmpty()) {
        // The failure is logged with the certificate id, then shown to the user as an error.
        diagnostico::escribir(diagnostico::categoria::certificados(), kEtiquetaRegistroCert, QStringLiteral("PDF no generado: ") + error,
                              {{QStringLiteral("CERTIFICADO"), certificado.id()}}, diagnostico::Nivel::error);
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("No se pudo generar el PDF: ") + error, {.error = true});
        co_await mostrada(yo, std::move(aviso));
        co_return;
    }
    // No path from the save step means nothing was written, and the flow ends with no message.
    if (!ruta) co_return;
    auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("Archivo guardado en ") + QDir::toNativeSeparators(*ruta));
    co_await mostrada(yo, std::move(aviso));
}

QCoro::Task<> CertificadosEmitidosScreen::Flujos::nuevo(Yo yo) {
    std::vector<EquipoModel> equipos;
    if (yo->_ctx.equipos) {
        // Requests a load, then immediately reads the equipment currently held; that list is what
        // the dialog searches.
        yo->_ctx.equipos->cargarEquipos();
        equipos = yo->_ctx.equipos->equipos();
    }
    auto* dialogo = new DialogoNuevoCertificado(&yo.objeto(), std::move(equipos));
    // The dialog's result is whatever elegido() holds, whatever its exit code.
    auto espera = ejecutar(dialogo, [](DialogoNuevoCertificado& d, int) { return d.elegido(); });
    const std::optional<EquipoModel> elegido = co_await mostrada(yo, std::move(espera));
    if (!elegido) co_return;
    const EquipoModel& equipo = *elegido;
    std::optional<EmpresaModel> empresa;
    std::optional<UbicacionModel> ubicacion;
    if (yo->_ctx.empresas) empresa = yo->_ctx.empresas->buscarPorId(equipo.empresaId);
    // Each lookup is followed by a check that the screen is still shown.
    exigirMostrada(yo);
    if (yo->_ctx.ubicaciones) ubicacion = yo->_ctx.ubicaciones->buscarPorId(equipo.ubicacionId);
    exigirMostrada(yo);
    if (!yo->_ctx.abrirSelector) co_return;
    // The selector receives an origin built from the equipment and whatever company and location
    // were found.
    auto selector = yo->_ctx.abrirSelector(&yo.objeto(), CertificadoService::desdeEquipo(equipo, empresa, ubicacion));
    co_await mostrada(yo, std::move(selector));
}

void CertificadosEmitidosScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    // Only the first paint triggers the load.
    if (_pintada) return;
    _pintada = true;
    // After the first frame: the server's certificates, then the local reload.
    QTimer::singleShot(0, this, [this] { cargarTitular(_ctx.certificados, kEtiquetaRegistroCert); });
}

void CertificadosEmitidosScreen::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // The floating button exists only after alCambiarUsuarios has created it. It is placed again
    // on every resize.
    if (_nuevo) colocarBotonFlotante(_nuevo, this);
}

}  // namespace korvan
