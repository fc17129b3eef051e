/*
 * Lists the technical services of the services holder, filtered by search text, date range, state,
 * technician and company. Each row's company, site, instrument, serial and technician texts are
 * looked up in the other holders at paint time. `dibujar` is the single redraw: it applies the
 * user's role and permissions, refills the technician and company options, recomputes the visible
 * services into a fresh shared vector, and updates the count, range button and export action.
 * Every filter control and every holder change calls it. Rows open the service detail, the
 * instrument's traceability or a PDF report. Users allowed to export can tick rows, and the
 * workbook is built and written on the thread pool from a snapshot of the visible rows, the
 * selection and the holders' lists. The holders' loads start after the first paint.
 */
#include "screens/servicios/servicios_tecnicos_screen.h"

#include "informes/hoja_servicio_pdf_service.h"
#include "navegador.h"
#include "plataforma/servicios_plataforma.h"
#include "providers/consultas_provider.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "screens/clientes/contexto_clientes.h"
#include "screens/consultas/hoja_vida_screen.h"
#include "screens/notificaciones/dialogos_notificaciones.h"
#include "screens/pantallas_comun.h"
#include "screens/servicios/informes_servicio_screen.h"
#include "screens/servicios/contexto_detalle_servicio.h"
#include "screens/servicios/servicio_detalle_screen.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/formato.h"
#include "utils/segundo_plano.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/disposiciones.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace korvan {

namespace rs = reglas_servicios;

namespace {
const QString kEtiquetaServiciosTecnicos = QStringLiteral("SERVICIOS TÉCNICOS: ");
// Date of a service as day/month/year in local time.
QString fechaCortaServicios(const FechaHora& f) { return f.aLocal().aQDateTime().toString(QStringLiteral("dd/MM/yyyy")); }
}  // namespace

ServiciosTecnicosScreen::ServiciosTecnicosScreen(QWidget* padre) : QWidget(padre) {
    // Without the application root, every holder pointer stays null. Each use checks them, so the
    // screen then shows an empty list.
    if (RaizApp* raiz = RaizApp::de(this)) {
        _servicios = &raiz->buscar<ServicioTecnicoProvider>();
        _usuarios = &raiz->buscar<UserProvider>();
        _empresas = &raiz->buscar<EmpresaProvider>();
        _equipos = &raiz->buscar<EquipoProvider>();
        _ubicaciones = &raiz->buscar<UbicacionProvider>();
    }
    QVBoxLayout* pagina = prepararPantalla(this, QStringLiteral("serviciosTecnicosScreen"));
    // The export is a text action of the title bar (the bar shows an action's icon or its text,
    // and the label says what goes out).
    _exportar = new QAction(QString(), this);
    _exportar->setObjectName(QStringLiteral("exportarExcel"));
    connect(_exportar, &QAction::triggered, this, &ServiciosTecnicosScreen::exportar);
    auto* actualizar = new QAction(icono(Icono::actualizar), QStringLiteral("Actualizar"), this);
    connect(actualizar, &QAction::triggered, this, [this] {
        // The reload is launched without the screen waiting for it. The list redraws when the
        // holder emits `cambiado`.
        if (_servicios) lanzarSinEsperarDelProceso(_servicios->cargarServicios(), kEtiquetaServiciosTecnicos);
    });
    pagina->addWidget(new BarraTitulo(QStringLiteral("Servicios técnicos"), {_exportar, actualizar}));
    auto* cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(16, 12, 16, 12);
    pagina->addLayout(cuerpo, 1);

    // The filters wrap to further lines on a narrow window.
    auto* filaFiltros = new QWidget;
    // Flow layout with 8 pixels between items, so filters wrap instead of widening the window.
    auto* filtros = new DisposicionFlujo(Qt::AlignLeft, 8, filaFiltros);
    filtros->setContentsMargins(0, 0, 0, 0);
    _busqueda = new QLineEdit;
    _busqueda->setObjectName(QStringLiteral("busquedaServicios"));
    _busqueda->setPlaceholderText(QStringLiteral("Consecutivo SRV / OTS"));
    // Every keystroke refilters through `establecerBusqueda`.
    connect(_busqueda, &QLineEdit::textChanged, this, &ServiciosTecnicosScreen::establecerBusqueda);
    _busqueda->setMinimumWidth(240);
    filtros->addWidget(_busqueda);
    _rango = new QPushButton(icono(Icono::calendario), QStringLiteral("Rango de fechas"));
    _rango->setObjectName(QStringLiteral("rangoFechas"));
    connect(_rango, &QPushButton::clicked, this, &ServiciosTecnicosScreen::elegirRango);
    filtros->addWidget(_rango);
    _quitarFechas = new QToolButton;
    _quitarFechas->setObjectName(QStringLiteral("quitarFechas"));
    _quitarFechas->setIcon(icono(Icono::restablecer));
    _quitarFechas->setToolTip(QStringLiteral("Quitar fechas"));
    _quitarFechas->setAccessibleName(QStringLiteral("Quitar fechas"));
    // Clearing the range sets both ends to none and redraws.
    connect(_quitarFechas, &QToolButton::clicked, this, [this] { establecerRango(std::nullopt, std::nullopt); });
    filtros->addWidget(_quitarFechas);
    // Each dropdown under its label; the pair shows or hides as one.
    const auto combo = [&](const char* nombre, const QString& etiqueta, QString* destino) {
        auto* par = new QWidget;
        auto* columna = new QVBoxLayout(par);
        columna->setContentsMargins(0, 0, 0, 0);
        columna->setSpacing(2);
        columna->addWidget(etiquetaTexto(etiqueta, fuente(12), QColor(colores::grisTextoOscuro)));
        auto* c = new QComboBox;
        c->setObjectName(QString::fromLatin1(nombre));
        connect(c, &QComboBox::activated, this, [this, c, destino](int) {
            *destino = c->currentData().toString();
            dibujar();
        });
        // Long option texts are cut with an ellipsis.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(16);
        columna->addWidget(c);
        filtros->addWidget(par);
        return c;
    };
    // The state options are fixed here. Technician and company options are filled by `dibujar`
    // from the holders.
    _estado = combo("filtroEstado", QStringLiteral("Estado"), &_filtro.estado);
    _estado->addItem(QStringLiteral("Todos"), QString());
    for (const QString& e : rs::estadosFiltro()) _estado->addItem(e, e);
    _tecnico = combo("filtroTecnico", QStringLiteral("Técnico"), &_filtro.tecnicoId);
    _empresa = combo("filtroEmpresa", QStringLiteral("Empresa"), &_filtro.empresaId);
    cuerpo->addWidget(filaFiltros);

    auto* fila = new QHBoxLayout;
    _conteo = new QLabel;
    _conteo->setObjectName(QStringLiteral("conteoServicios"));
    fila->addWidget(_conteo, 1);
    _todos = new QPushButton(QStringLiteral("Seleccionar / quitar todos"));
    _todos->setObjectName(QStringLiteral("seleccionarTodos"));
    connect(_todos, &QPushButton::clicked, this, &ServiciosTecnicosScreen::seleccionarOQuitarTodos);
    fila->addWidget(_todos);
    cuerpo->addLayout(fila);

    Lista::Propiedades p;
    // Each cell calls `busquedas` again, so its text follows the holders' lists as they are when
    // the cell is painted.
    const auto b = [this] { return busquedas(); };
    p.columnas = {
        {.titulo = QStringLiteral("Consecutivo SRV"),
         .texto = [](const ServicioTecnicoModel& s) { return s.consecutivo; },
         .marcada = [this](const ServicioTecnicoModel& s) -> std::optional<bool> {
             // With no value the column has no check state, which happens for users who cannot
             // export.
             if (!_puedeExportar) return std::nullopt;
             return _seleccion.contains(s.id.value_or(QString()));
         },
         .alMarcar = [this](const ServicioTecnicoModel& s, bool marcada) {
             const QString id = s.id.value_or(QString());
             // Toggles only when the requested state differs from the selection, so repeating a
             // tick does not undo it.
             if (marcada != _seleccion.contains(id)) alternarSeleccion(id);
         }},
        {.titulo = QStringLiteral("OTS"), .texto = [](const ServicioTecnicoModel& s) { return s.ots.value_or(QStringLiteral("—")); }},
        {.titulo = QStringLiteral("Empresa"), .texto = [b](const ServicioTecnicoModel& s) { return b().empresaDe(s.empresaId); }},
        {.titulo = QStringLiteral("NIT"), .texto = [b](const ServicioTecnicoModel& s) { return b().nitDe(s.empresaId); }},
        {.titulo = QStringLiteral("Sede"), .texto = [b](const ServicioTecnicoModel& s) { return b().sedeDe(s.ubicacionId); }},
        {.titulo = QStringLiteral("Equipo"), .texto = [b](const ServicioTecnicoModel& s) { return b().equiposDe(s).join(QStringLiteral(", ")); }},
        {.titulo = QStringLiteral("Serial"), .texto = [b](const ServicioTecnicoModel& s) { return b().serialesDe(s).join(QStringLiteral(", ")); }},
        {.titulo = QStringLiteral("Fecha"), .texto = [](const ServicioTecnicoModel& s) { return fechaCortaServicios(rs::fechaReferencia(s)); }},
        {.titulo = QStringLiteral("Hora"), .texto = [](const ServicioTecnicoModel& s) { return rs::fechaReferencia(s).aLocal().aQDateTime().toString(QStringLiteral("HH:mm")); }},
        {.titulo = QStringLiteral("Técnico"), .texto = [b](const ServicioTecnicoModel& s) { return b().tecnicoDe(s.tecnicoId); }},
        {.titulo = QStringLiteral("Estado"), .texto = [](const ServicioTecnicoModel& s) { return s.estado; }, .chip = true},
        {.titulo = QStringLiteral("Reprogramación"), .texto = [](const ServicioTecnicoModel& s) {
             return s.fechaReprogramacion ? s.fechaReprogramacion->aLocal().aQDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("—");
         }},
    };
    p.clave = [](const ServicioTecnicoModel& s) { return s.id.value_or(QString()); };
    p.acciones = [this](const ServicioTecnicoModel& s) {
        QList<AccionFila> acciones;
        acciones.append({.icono = icono(Icono::ojo), .ayuda = QStringLiteral("Consultar / editar / reprogramar"),
                         .alPulsar = [this, s] { _abrir(s); }});
        // The traceability action appears only when the service has serials, and it uses the first
        // one.
        const QStringList seriales = busquedas().serialesDe(s);
        if (!seriales.isEmpty()) {
            acciones.append({.icono = icono(Icono::historial), .ayuda = QStringLiteral("Trazabilidad del equipo"),
                             .alPulsar = [this, serial = seriales.first()] {
                                 RaizApp* raiz = RaizApp::de(this);
                                 // Both the navigator and the root are needed; without either, the
                                 // tap does nothing.
                                 if (Navegador* n = Navegador::de(this); n && raiz)
                                     n->apilar(new HojaVidaScreen(raiz->buscar<ConsultasProvider>(), serial));
                             }});
        }
        acciones.append({.icono = icono(Icono::documento), .ayuda = QStringLiteral("Descargar informe ") + s.consecutivo,
                         .alPulsar = [this, s] { _informe(s); }});
        return acciones;
    };
    // Tapping a row does the same as the eye action.
    p.alTocar = [this](const ServicioTecnicoModel& s) { _abrir(s); };
    _lista = new Lista(std::move(p));
    _lista->setObjectName(QStringLiteral("listaServiciosTecnicos"));
    _vacio = new EstadoVacio(icono(Icono::llave), QStringLiteral("No hay servicios con estos filtros."));
    _contenido = new QStackedWidget;
    _contenido->addWidget(_lista);
    // The list is page 0 and the empty state is page 1.
    _contenido->addWidget(_vacio);
    cuerpo->addWidget(_contenido, 1);

    // Each present holder redraws the list when it changes.
    if (_servicios) connect(_servicios, &ServicioTecnicoProvider::cambiado, this, &ServiciosTecnicosScreen::dibujar);
    if (_usuarios) connect(_usuarios, &UserProvider::cambiado, this, &ServiciosTecnicosScreen::dibujar);
    if (_empresas) connect(_empresas, &EmpresaProvider::cambiado, this, &ServiciosTecnicosScreen::dibujar);
    if (_equipos) connect(_equipos, &EquipoProvider::cambiado, this, &ServiciosTecnicosScreen::dibujar);
    if (_ubicaciones) connect(_ubicaciones, &UbicacionProvider::cambiado, this, &ServiciosTecnicosScreen::dibujar);
    dibujar();
}

// Builds the name lookups for the rows. Each holder is held through `QPointer`, so a lookup
// returns null once its holder is gone. The returned pointer points into the holder's current list
// and stays valid only until that list changes.
BusquedasServicio ServiciosTecnicosScreen::busquedas() const {
    const QPointer<EmpresaProvider> empresas = _empresas;
    const QPointer<UbicacionProvider> ubicaciones = _ubicaciones;
    const QPointer<UserProvider> usuarios = _usuarios;
    const QPointer<EquipoProvider> equipos = _equipos;
    // The first record with the id in the holder's list as it is now.
    const auto primero = [](const auto& lista, const QString& id) -> decltype(&lista.front()) {
        for (const auto& r : lista)
            if (r.id == id) return &r;
        return nullptr;
    };
    return rs::busquedasCon({
        [empresas, primero](const QString& id) { return empresas ? primero(empresas->empresas(), id) : nullptr; },
        [ubicaciones, primero](const QString& id) { return ubicaciones ? primero(ubicaciones->ubicaciones(), id) : nullptr; },
        [usuarios, primero](const QString& id) { return usuarios ? primero(usuarios->usuarios(), id) : nullptr; },
        [equipos, primero](const QString& id) { return equipos ? primero(equipos->equipos(), id) : nullptr; },
    });
}

void ServiciosTecnicosScreen::_llenarOpciones(QComboBox* combo, const QStringList& valores, const QStringList& textos,
                                              QString& filtro) {
    filtro = rs::valorVigente(filtro, valores);
    if (combo->count() != valores.size() + 1) {
        combo->clear();
        combo->addItem(QStringLiteral("Todos"), QString());
        for (qsizetype i = 0; i < valores.size(); ++i) combo->addItem(textos[i], valores[i]);
    }
    combo->setCurrentIndex(qMax(0, combo->findData(filtro)));
}

// Applies role, permissions and filters, then refreshes every control from the result.
void ServiciosTecnicosScreen::dibujar() {
    const std::optional<UserModel> usuario = _usuarios ? _usuarios->usuarioActual() : std::nullopt;
    const bool soloPropios = usuario && usuario->rol == UserRole::tecnico;
    // A technician sees only their own services, and their technician and company filters are
    // hidden.
    _filtro.soloDe = soloPropios ? std::optional<QString>(usuario->id) : std::nullopt;
    // `_usuarios` is non-null here, since a user exists only when it is.
    _puedeExportar = usuario && _usuarios->permisos().puedeExportarServicios(usuario->rol);
    _tecnico->parentWidget()->setVisible(!soloPropios);
    _empresa->parentWidget()->setVisible(!soloPropios);
    if (!soloPropios && _usuarios) {
        QStringList valores, textos;
        for (const auto& u : _usuarios->usuariosParaServicios()) {
            valores.append(u.id);
            textos.append(u.nombre);
        }
        _llenarOpciones(_tecnico, valores, textos, _filtro.tecnicoId);
    }
    if (!soloPropios && _empresas) {
        QStringList valores, textos;
        for (const auto& e : _empresas->empresas()) {
            if (!e.id) continue;
            valores.append(*e.id);
            textos.append(e.nombre);
        }
        _llenarOpciones(_empresa, valores, textos, _filtro.empresaId);
    }
    // A new vector rather than an update in place, because an export in progress shares the
    // previous one and must see it unchanged.
    auto visibles = std::make_shared<std::vector<ServicioTecnicoModel>>();
    if (_servicios)
        for (const auto* s : rs::visibles(_servicios->servicios(), _filtro)) visibles->push_back(*s);
    _visibles = std::move(visibles);
    // The range shows on the button, along with the clear button, only when both ends are set.
    const bool conRango = _filtro.desde && _filtro.hasta;
    const QString dma = QStringLiteral("dd/MM/yyyy");
    _rango->setText(conRango ? _filtro.desde->toString(dma) + QStringLiteral(" – ") + _filtro.hasta->toString(dma)
                             : QStringLiteral("Rango de fechas"));
    _quitarFechas->setVisible(conRango);
    _conteo->setText(QString::number(_visibles->size()) + QStringLiteral(" servicio(s)"));
    _todos->setVisible(_puedeExportar && !_visibles->empty());
    _exportar->setVisible(_puedeExportar);
    // Export stays disabled with no rows, or while an earlier export is still running.
    _exportar->setEnabled(!_visibles->empty() && !accionOcupada(_exportar));
    _exportar->setText(rs::textoBotonExportar(_seleccion));
    _lista->establecerFilas(*_visibles);
    _contenido->setCurrentWidget(_visibles->empty() ? _vacio : static_cast<QWidget*>(_lista));
}

void ServiciosTecnicosScreen::establecerRango(std::optional<QDate> desde, std::optional<QDate> hasta) {
    _filtro.desde = desde;
    _filtro.hasta = hasta;
    dibujar();
}

// The picker opens with no range chosen; a cancelled one changes nothing.
void ServiciosTecnicosScreen::elegirRango() {
    // The dialog is awaited through `yo`, and the screen is checked with `exigirMostrada` before
    // the range is applied.
    lanzarAccion(this, [](Dueno<ServiciosTecnicosScreen> yo) -> QCoro::Task<> {
        auto eleccion = DialogoRangoFechas::elegir(&yo.objeto(), std::nullopt);
        const std::optional<RangoFechas> rango = co_await yo(std::move(eleccion));
        exigirMostrada(yo);
        if (rango) yo->establecerRango(rango->desde, rango->hasta);
    }, kEtiquetaServiciosTecnicos);
}

void ServiciosTecnicosScreen::establecerBusqueda(const QString& texto) {
    _filtro.busqueda = texto;
    dibujar();
}

// `remove` returns false when the id was absent, and then it is inserted instead. The redraw
// updates the export text, and only that row is repainted.
void ServiciosTecnicosScreen::alternarSeleccion(const QString& id) {
    if (!_seleccion.remove(id)) _seleccion.insert(id);
    dibujar();
    _lista->modeloBase()->redibujarClave(id);
}

// Toggles the whole visible set through `rs::alternarTodos`, then repaints every row so all check
// boxes follow.
void ServiciosTecnicosScreen::seleccionarOQuitarTodos() {
    std::vector<const ServicioTecnicoModel*> punteros;
    for (const auto& s : *_visibles) punteros.push_back(&s);
    rs::alternarTodos(_seleccion, punteros);
    dibujar();
    _lista->modeloBase()->redibujarTodas();
}

// The rows `rs::filasExportar` picks from the visible services given the current selection, copied
// out.
std::vector<ServicioTecnicoModel> ServiciosTecnicosScreen::filasAExportar() const {
    std::vector<const ServicioTecnicoModel*> punteros;
    for (const auto& s : *_visibles) punteros.push_back(&s);
    std::vector<ServicioTecnicoModel> filas;
    for (const auto* s : rs::filasExportar(_seleccion, punteros)) filas.push_back(*s);
    return filas;
}

namespace {

// What the workbook is built from: the list shown as the export started (shared with the screen,
// never changed), the selection, and copies of the holders' lists.
struct EntradaLibroServicios {
    // The same vector `dibujar` published; later redraws replace the screen's pointer instead of
    // changing it.
    std::shared_ptr<const std::vector<ServicioTecnicoModel>> visibles;
    QSet<QString> seleccion;
    std::shared_ptr<const ListasBusqueda> listas;
};

struct LibroServicios {
    QByteArray bytes;
    // Number of workbook rows built, reported in the success message.
    std::size_t servicios = 0;
};

// On the thread pool: the rows with their texts, then the file. The input is moved out of the
// shared entry, so what only the export still holds is released there too.
LibroServicios construirLibroServicios(const std::shared_ptr<EntradaLibroServicios>& entrada) {
    const EntradaLibroServicios propia = std::move(*entrada);
    const std::vector<FilaXlsx> filas = rs::filasLibro(*propia.visibles, propia.seleccion, rs::busquedasSobre(propia.listas));
    // The row count is taken from the same rows the workbook is generated from.
    return {XlsxWriter::generar(filas), filas.size()};
}

// Throws `Fallo` with the file's error text if opening fails, fewer bytes are written than given,
// or the flush fails.
void escribirArchivoServicios(const QString& ruta, const QByteArray& bytes) {
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || archivo.write(bytes) != bytes.size() || !archivo.flush())
        throw Fallo(archivo.errorString());
}

}  // namespace

// Copies what the workbook needs and marks the action busy. The workbook is built on the pool,
// then the user picks a file, the bytes are written on the pool, and a message reports the result.
void ServiciosTecnicosScreen::exportar() {
    // A second trigger while an export runs is ignored.
    if (accionOcupada(_exportar)) return;
    // The holders' lists are copied here, on the event loop that changes them (each record's
    // texts shared, not duplicated); everything else happens on the pool.
    auto listas = std::make_shared<ListasBusqueda>();
    if (_empresas) listas->empresas = _empresas->empresas();
    if (_ubicaciones) listas->ubicaciones = _ubicaciones->ubicaciones();
    if (_usuarios) listas->usuarios = _usuarios->usuarios();
    if (_equipos) listas->equipos = _equipos->equipos();
    // Only the pointer to the visible rows is copied; the selection is copied by value.
    auto entrada = std::make_shared<EntradaLibroServicios>(EntradaLibroServicios{_visibles, _seleccion, std::move(listas)});
    establecerOcupada(_exportar, true);
    lanzarAccion(this, [entrada](Dueno<ServiciosTecnicosScreen> yo) -> QCoro::Task<> {
        LibroServicios libro;
        QString fallo;
        try {
            auto construir = enSegundoPlano([entrada] { return construirLibroServicios(entrada); });
            libro = co_await yo(std::move(construir));
        } catch (const TareaAbandonada&) {
            // An abandoned task is rethrown rather than shown as a failed export.
            throw;
        } catch (const std::exception&) {
            fallo = textoParaUsuario(std::current_exception());
        }
        establecerOcupada(yo->_exportar, false);
        // Re-enabled from the current visible rows, since redraws during the export left it
        // disabled while busy.
        yo->_exportar->setEnabled(!yo->_visibles->empty());
        exigirMostrada(yo);
        std::optional<QString> ruta;
        if (fallo.isEmpty()) {
            // A place the user chose is written to even if the screen goes meanwhile.
            try {
                RaizApp& raiz = RaizApp::exigir(&yo.objeto());
                auto dialogo = raiz.serviciosPlataforma().selectorArchivos().guardarArchivo(
                    QStringLiteral("Guardar Excel de servicios"), rs::nombreArchivoExcel(QDate::currentDate()), {});
                // No path when the user cancels. Then nothing is written and no message is shown.
                ruta = co_await std::move(dialogo);
                if (ruta) {
                    // The bytes move into the writer task, so the workbook is not kept twice.
                    auto escritura = enSegundoPlano([ruta = *ruta, bytes = std::move(libro.bytes)] {
                        escribirArchivoServicios(ruta, bytes);
                        return true;
                    });
                    co_await std::move(escritura);
                }
            } catch (const std::exception&) {
                fallo = textoParaUsuario(std::current_exception());
            }
        }
        exigirMostrada(yo);
        if (!fallo.isEmpty()) {
            auto m = mostrarMensaje(&yo.objeto(), QStringLiteral("No se pudo guardar el Excel: ") + fallo, {.error = true});
            co_await std::move(m);
        } else if (ruta) {
            auto m = mostrarMensaje(&yo.objeto(), QStringLiteral("Excel guardado (") + QString::number(libro.servicios) +
                                                      QStringLiteral(" servicios)."));
            co_await std::move(m);
        }
    }, kEtiquetaServiciosTecnicos);
}

// Selects the service first, because the detail screen always shows the holder's selected service.
// If the selection did not take, nothing opens.
void ServiciosTecnicosScreen::_abrir(const ServicioTecnicoModel& servicio) {
    if (!_servicios) return;
    _servicios->seleccionarServicio(servicio);
    RaizApp* raiz = RaizApp::de(this);
    Navegador* navegador = Navegador::de(this);
    if (!raiz || !navegador || !_servicios->servicioSeleccionado()) return;
    navegador->apilar(new ServicioDetalleScreen(ContextoDetalleServicio::de(*raiz)));
}

// The sheet goes to the preview page, whose print and save clean the name built from the
// consecutive before it reaches the disk.
void ServiciosTecnicosScreen::_informe(const ServicioTecnicoModel& servicio) {
    // Started without waiting, so several reports can be requested one after another.
    lanzarSinEsperar(this, [servicio](Dueno<ServiciosTecnicosScreen> yo) -> QCoro::Task<> {
        RaizApp* raiz = RaizApp::de(&yo.objeto());
        if (!raiz) co_return;
        QByteArray pdf;
        QString fallo;
        try {
            auto generar = raiz->buscar<HojaServicioPdfService>().generar(servicio);
            pdf = co_await std::move(generar);
        } catch (const std::exception&) {
            fallo = textoParaUsuario(std::current_exception());
        }
        // Stops quietly if the screen was destroyed or is no longer shown while the PDF was being
        // generated.
        if (!yo.vive() || !sigueMostrada(&yo.objeto())) co_return;
        if (!fallo.isEmpty()) {
            auto m = mostrarMensaje(&yo.objeto(), QStringLiteral("No se pudo generar el informe: ") + fallo, {.error = true});
            co_await std::move(m);
            co_return;
        }
        // The PDF and the consecutive go to the preview page.
        mostrarPdfInforme(&yo.objeto(), std::move(pdf), servicio.consecutivo);
    }, kEtiquetaServiciosTecnicos);
}

void ServiciosTecnicosScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    // Only the first paint triggers the loads.
    if (_pintada) return;
    _pintada = true;
    // Deferred until control returns to the event loop, so the first frame shows before loading
    // starts. It is skipped if the screen is no longer shown by then.
    QTimer::singleShot(0, this, [this] {
        if (!sigueMostrada(this)) return;
        if (_servicios) lanzarSinEsperarDelProceso(_servicios->cargarServicios(), kEtiquetaServiciosTecnicos);
        if (_empresas) _empresas->cargarEmpresas();
        if (_equipos) _equipos->cargarEquipos();
        if (_ubicaciones) _ubicaciones->cargarUbicaciones();
    });
}

}  // namespace korvan
