// korvan_vista_previa: draws the shared screen parts offscreen and saves each as a PNG so that a
// person can look at them.
//
//   korvan_vista_previa <carpeta> [pieza ...]
//
// Without pieces it draws all of them. Pieces: dialogo_exito, dialogo_error,
// dialogo_advertencia, dialogo_informacion, dialogo_texto_largo, lista_800, lista_700,
// rejilla_kpi, grafico_barras, grafico_columnas, banners, texto_largo, barra_titulo, estados,
// controles, splash, splash_error, login, actualizacion_obligatoria, actualizacion_opcional,
// dashboard_1280, dashboard_599, menu_tecnico, menu_superadmin, menu_laboratorio, and those of the areas' files
// (piezas_<area>.cpp).

#include "ajustes.h"
#include "database/app_database.h"
#include "marco_prueba.h"
#include "navegador.h"
#include "piezas_usuarios.h"
#include "run_sync.h"
#include "screens/actualizaciones/actualizacion_requerida_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/login/login_screen.h"
#include "screens/splash/splash_screen.h"
#include "theme.h"
#include "utils/fecha_hora.h"
#include "utils/formato.h"
#include "widgets/banner_sincronizacion.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/graficos.h"
#include "widgets/iconos.h"
#include "widgets/kpi.h"
#include "widgets/mensajes.h"
#include "widgets/lista_agrupada.h"
#include "widgets/lista_responsiva.h"
#include "screens/menu/app_drawer.h"
#include "screens/sincronizacion/panel_sincronizacion_vehiculos.h"
#include "vista_previa/piezas_notificaciones.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMainWindow>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <map>

using namespace korvan;

// The pieces of the client screens (piezas_clientes.cpp).
std::map<QString, std::function<QImage()>> piezasClientes();
// The general synchronisation panel (piezas_sincronizacion.cpp).
std::map<QString, std::function<QImage()>> piezasSincronizacion();
// The update-required screen preparing and in error (piezas_actualizaciones.cpp).
std::map<QString, std::function<QImage()>> piezasActualizaciones();
// The general stock screen and its dialogs (piezas_inventario.cpp).
std::map<QString, std::function<QImage()>> piezasInventario();
// The technicians' balance screens and their dialogs (piezas_inventario_tecnico.cpp).
std::map<QString, std::function<QImage()>> piezasInventarioTecnico();
// The admission screens and the services dialog (piezas_laboratorio.cpp).
std::map<QString, std::function<QImage()>> piezasLaboratorio();
// The tools screen and its form (piezas_herramientas.cpp).
std::map<QString, std::function<QImage()>> piezasHerramientas();
// The own-equipment screen, its form and the inventory hub (piezas_equipos_propios.cpp).
std::map<QString, std::function<QImage()>> piezasEquiposPropios();
// The vehicle screens and their document viewers (piezas_vehiculos.cpp).
std::map<QString, std::function<QImage()>> piezasVehiculos();
// The monthly consumption and the movement log (piezas_reportes_inventario.cpp).
std::map<QString, std::function<QImage()>> piezasReportesInventario();
// The reception of instruments into the laboratory (piezas_laboratorio_recepcion.cpp).
std::map<QString, std::function<QImage()>> piezasRecepcionLaboratorio();
// The laboratory item lists and the walk-in reception (piezas_equipos_laboratorio.cpp).
std::map<QString, std::function<QImage()>> piezasEquiposLaboratorio();
// The service detail, its tabs and dialogs (piezas_servicios.cpp).
std::map<QString, std::function<QImage()>> piezasServicios();
// The services list and the services requiring a report (piezas_listas_servicios.cpp).
std::map<QString, std::function<QImage()>> piezasListasServicios();
// The agenda, the day list and the new-service form (piezas_agenda.cpp).
std::map<QString, std::function<QImage()>> piezasAgenda();
// The documents: the receiver's signature, the PDF preview page, pages of the sheet and of a
// report (piezas_informes.cpp).
std::map<QString, std::function<QImage()>> piezasInformes();
// The laboratory reports' form and documents (piezas_informes_laboratorio.cpp).
std::map<QString, std::function<QImage()>> piezasInformesLaboratorio();
// The laboratory's work: the per-item screen, the work list and their dialogs
// (piezas_trabajo_laboratorio.cpp).
std::map<QString, std::function<QImage()>> piezasTrabajoLaboratorio();
// The history and indicator screens (piezas_consultas.cpp).
std::map<QString, std::function<QImage()>> piezasConsultas();
// The first pages of the certificate documents (piezas_certificados.cpp).
std::map<QString, std::function<QImage()>> piezasCertificados();
// Merged right after piezasCertificados in main.
std::map<QString, std::function<QImage()>> piezasCertificadosFormulario();
// The accredited-calibration screens and dialogs (piezas_calibracion.cpp).
std::map<QString, std::function<QImage()>> piezasCalibracion();
// The issued certificates' register, the certificate menu and traceability (piezas_registro_certificados.cpp).
std::map<QString, std::function<QImage()>> piezasRegistroCertificados();
// The logistics screen, its detail and its step dialogs (piezas_logistica.cpp).
std::map<QString, std::function<QImage()>> piezasLogistica();

namespace {

// The margin on every side of a drawn piece, so the canvas is `ancho` + 32 wide.
constexpr int kMargen = 16;

// Lays `pieza` out at `ancho` on the screen background and draws it.
QImage dibujar(QWidget* pieza, int ancho) {
    QWidget lienzo;
    lienzo.setAutoFillBackground(true);
    QPalette paleta = lienzo.palette();
    paleta.setColor(QPalette::Window, QColor(colores::fondoPantalla));
    lienzo.setPalette(paleta);
    auto* disposicion = new QVBoxLayout(&lienzo);
    disposicion->setContentsMargins(kMargen, kMargen, kMargen, kMargen);
    disposicion->addWidget(pieza);
    disposicion->addStretch(1);
    // For example, `ancho` 800 gives an 832-px canvas, with 800 px left for the piece.
    const int anchoTotal = ancho + 2 * kMargen;
    // A height of 100 is a placeholder. Showing the canvas and processing events lets the layout
    // settle before the real height is computed for this width.
    lienzo.resize(anchoTotal, 100);
    lienzo.show();
    pruebas::procesarEventos();
    // Layouts that wrap text report a height for the width. Others fall back to the size hint's
    // height.
    const int alto = disposicion->hasHeightForWidth() ? disposicion->totalHeightForWidth(anchoTotal)
                                                      : disposicion->totalSizeHint().height();
    lienzo.resize(anchoTotal, alto);
    pruebas::procesarEventos();
    // The second round of events applies the final height before the canvas is grabbed.
    return lienzo.grab().toImage();
}

// Stacks `piezas` with no margins and `espacio` between them. The caller owns the returned widget.
QWidget* columna(const QList<QWidget*>& piezas, int espacio = 12) {
    auto* contenedor = new QWidget;
    auto* disposicion = new QVBoxLayout(contenedor);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(espacio);
    for (QWidget* pieza : piezas) disposicion->addWidget(pieza);
    return contenedor;
}

// A window with a page and the real dialog opened over it, drawn as the window shows it.
QImage dibujarDialogo(const QString& mensaje, std::function<QCoro::Task<>(QWidget*)> abrir) {
    QMainWindow ventana;
    auto* navegador = new Navegador;
    ventana.setCentralWidget(navegador);
    auto* pagina = new QWidget;
    auto* disposicion = new QVBoxLayout(pagina);
    disposicion->addWidget(etiquetaTexto(QStringLiteral("Servicios técnicos"), fuente(22, QFont::Bold),
                                         QColor(colores::azulOscuro)));
    disposicion->addWidget(etiquetaTexto(mensaje, fuente(14)));
    disposicion->addStretch(1);
    navegador->apilar(pagina);
    ventana.resize(760, 520);
    ventana.show();
    pruebas::procesarEventos();

    // `abrir` starts the coroutine that shows the dialog. The task is kept so it can be finished
    // once the dialog is answered.
    QCoro::Task<> tarea = abrir(pagina);
    pruebas::procesarEventos();
    auto* dialogo = DialogoMensaje::abierto(&ventana);
    // No dialog means a null image, which main reports as a failure for this piece.
    if (!dialogo) return {};
    QImage imagen = ventana.grab().toImage();
    // Accepting the dialog lets the awaited coroutine return. runSync then drives it to its end
    // before the window is destroyed.
    dialogo->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
    pruebas::runSync(std::move(tarea));
    return imagen;
}

// One row of the sample services table.
struct Servicio {
    QString consecutivo;
    QString empresa;
    FechaHora fecha;
    QString tecnico;
    QString estado;
};

// Four rows with different states, including a non-SRV id and a long state. The key is
// `consecutivo`, which lets selecciones select "SRV-2025-0143".
QWidget* tablaServicios() {
    const QList<Servicio> filas{
        {QStringLiteral("SRV-2025-0142"), QStringLiteral("Laboratorios Ñandú S.A.S."), FechaHora::local(2025, 3, 3, 7, 5),
         QStringLiteral("Andrés Gómez"), QStringLiteral("en_proceso")},
        {QStringLiteral("SRV-2025-0143"), QStringLiteral("Básculas del Café Ltda."), FechaHora::local(2025, 3, 4, 14, 30),
         QStringLiteral("María José Peña"), QStringLiteral("Finalizado")},
        {QStringLiteral("PENDIENTE-1741"), QStringLiteral("Clínica San Rafael"), FechaHora::local(2025, 3, 5, 9, 0),
         QStringLiteral("Óscar Ibáñez"), QStringLiteral("Solicitud de reprogramación")},
        {QStringLiteral("SRV-2025-0145"), QStringLiteral("Frigoríficos La Unión"), FechaHora::local(2025, 3, 6, 16, 45),
         QStringLiteral("Andrés Gómez"), QStringLiteral("Cancelado")},
    };
    using Lista = ListaResponsiva<Servicio>;
    Lista::Propiedades propiedades;
    propiedades.columnas = {
        {QStringLiteral("Consecutivo SRV"), [](const Servicio& s) { return s.consecutivo; }},
        {QStringLiteral("Empresa"), [](const Servicio& s) { return s.empresa; }},
        {QStringLiteral("Fecha"), [](const Servicio& s) { return formatoFecha(s.fecha, true); }},
        {QStringLiteral("Técnico"), [](const Servicio& s) { return s.tecnico; }},
        {QStringLiteral("Estado"), [](const Servicio& s) { return s.estado; }, true},
    };
    propiedades.clave = [](const Servicio& s) { return s.consecutivo; };
    propiedades.acciones = [](const Servicio&) {
        // Every row gets the same two actions.
        return QList<AccionFila>{{QStringLiteral("Ver")}, {QStringLiteral("PDF")}};
    };
    propiedades.alTocar = [](const Servicio&) {};
    auto* lista = new Lista(propiedades);
    lista->establecerFilas({filas.begin(), filas.end()});
    return lista;
}

// Five cards: some with a subtitle line, and one with a title long enough to wrap.
QWidget* rejillaKpi() {
    return new RejillaKpi({
        new TarjetaKpi(QStringLiteral("Servicios atendidos en el periodo"), QStringLiteral("128"), icono(Icono::exito),
                       QColor(0x2E7D32), QStringLiteral("+12% frente al mes anterior")),
        new TarjetaKpi(QStringLiteral("Pendientes de informe"), QStringLiteral("17"), icono(Icono::advertencia),
                       QColor(0xEF6C00)),
        new TarjetaKpi(QStringLiteral("Equipos en laboratorio con diagnóstico técnico pendiente de aprobación"),
                       QStringLiteral("9"), icono(Icono::informacion), QColor(0x1565C0), QStringLiteral("3 vencidos")),
        new TarjetaKpi(QStringLiteral("Rechazados"), QStringLiteral("2"), icono(Icono::error), QColor(0xC62828)),
        new TarjetaKpi(QStringLiteral("Días promedio de atención"), QStringLiteral("4.5"), icono(Icono::informacion),
                       QColor(0x00838F)),
    });
}

// Labels with underscores and accents, one very long label, and a value of only 0.4.
QList<PuntoGrafico> puntosBarras() {
    return {{QStringLiteral("mantenimiento_preventivo"), 42},
            {QStringLiteral("calibracion"), 27.5},
            {QStringLiteral("diagnóstico"), 13},
            {QStringLiteral("instalación_de_báscula_camionera_con_cimentación"), 6},
            {QStringLiteral("garantia"), 0.4}};
}

// Seven periods, one with a longer label and one with zero.
QList<PuntoGrafico> puntosColumnas() {
    return {{QStringLiteral("2024-10"), 18},   {QStringLiteral("2024-11"), 25}, {QStringLiteral("2024-12"), 9},
            {QStringLiteral("2025-01"), 31},   {QStringLiteral("2025-02"), 27}, {QStringLiteral("2025-03-15"), 12.5},
            {QStringLiteral("2025-04"), 0}};
}

// Three banners stacked with no gap between them.
QWidget* banners() {
    return columna({
        new BannerSincronizacion(3, {}, false),
        new BannerSincronizacion(0, {}, true),
        new BannerSincronizacion(
            0, {{QStringLiteral("srv-1"), QStringLiteral("CONFLICTO_PERMANENTE: El consecutivo ya existe en el servidor.")},
                {QStringLiteral("srv-2"), QStringLiteral("HTTP 422")}},
            false),
    }, 0);
}

// A rejected operation whose stored error holds a long address without blanks, and a state of
// the same kind: both wrap inside the width they get.
QWidget* textoLargo() {
    // The 12-character block repeated 28 times makes 336 characters with no blank after the
    // address.
    const QString error = QStringLiteral("CONFLICTO_PERMANENTE: El servidor rechazó https://api.example.com/servicios_tecnicos.php?id=") +
                          QStringLiteral("a1b2c3d4e5f6").repeated(28);
    return columna({
        new BannerSincronizacion(0, {{QStringLiteral("srv-1"), error}}, false),
        new EstadoChip(QStringLiteral("rechazado_por_el_servidor_") + QStringLiteral("x").repeated(150)),
    }, 0);
}

// Title bars: on a page with one below it (back button) and three actions, one of them
// disabled and one with text; alone; and with a title too long for its width.
QWidget* barrasTitulo() {
    // A blank page goes under the titled page, so the bar shows its back button. The fixed height
    // of BarraTitulo::kAlto limits the navigator to just the bar.
    auto* navegador = new Navegador;
    navegador->apilar(new QWidget);
    auto* pagina = new QWidget;
    auto* disposicion = new QVBoxLayout(pagina);
    disposicion->setContentsMargins(0, 0, 0, 0);
    auto* sincronizar = new QAction(icono(Icono::actualizar), QStringLiteral("Sincronizar"), pagina);
    auto* descargar = new QAction(icono(Icono::informacion), QStringLiteral("Descargar historial (PDF)"), pagina);
    descargar->setEnabled(false);
    auto* verPdf = new QAction(QStringLiteral("Ver PDF"), pagina);
    disposicion->addWidget(new BarraTitulo(QStringLiteral("Empresas"), {sincronizar, descargar, verPdf}));
    navegador->apilar(pagina);
    navegador->setFixedHeight(BarraTitulo::kAlto);
    auto* larga = new QWidget;
    auto* actualizar = new QAction(icono(Icono::actualizar), QStringLiteral("Actualizar"), larga);
    auto* filaLarga = new QVBoxLayout(larga);
    filaLarga->setContentsMargins(0, 0, 0, 0);
    filaLarga->addWidget(new BarraTitulo(
        QStringLiteral("Informe de Servicio Tecnico SRV-2025-0142 · Laboratorios Ñandú S.A.S. · Sede principal zona franca"),
        {actualizar}));
    // The three bars are stacked with the default 12-px spacing.
    return columna({navegador, new BarraTitulo(QStringLiteral("Notificaciones")), larga});
}

QWidget* estados() {
    auto* chips = new QWidget;
    auto* fila = new QHBoxLayout(chips);
    fila->setContentsMargins(0, 0, 0, 0);
    // Six chips mixing capitalised, lower-case, upper-case and underscored state texts. The
    // stretch keeps them packed to the left.
    for (const char* estado : {"Finalizado", "en_proceso", "Solicitud de reprogramación", "enviado", "ANULADO", "Cancelado"}) {
        fila->addWidget(new EstadoChip(QString::fromUtf8(estado)));
    }
    fila->addStretch(1);
    return columna({
        new TituloSeccion(QStringLiteral("Informes de servicio (4)"), icono(Icono::informacion)),
        chips,
        new EstadoVacio(icono(Icono::sinConexion), QStringLiteral("No fue posible cargar los usuarios"),
                        QStringLiteral("Revise su conexión e inténtelo de nuevo.")),
    });
}

QWidget* controles() {
    CustomTextField::Propiedades correo;
    correo.label = QStringLiteral("Correo electrónico");
    correo.icon = icono(Icono::informacion);
    correo.keyboardType = TipoTeclado::correo;
    // The validator rejects only empty text. It is run at once on the empty field, so its error
    // shows in the capture.
    correo.validator = [](const QString& texto) -> std::optional<QString> {
        if (texto.isEmpty()) return QStringLiteral("Ingrese su correo");
        return std::nullopt;
    };
    auto* campoCorreo = new CustomTextField(correo);
    campoCorreo->validar();
    CustomTextField::Propiedades clave;
    clave.label = QStringLiteral("Contraseña");
    clave.icon = icono(Icono::advertencia);
    clave.isPassword = true;
    auto* campoClave = new CustomTextField(clave);
    // The password field gets text so the capture shows it masked.
    campoClave->controller()->setText(QStringLiteral("contraseña"));
    AppTextField::Propiedades busqueda;
    busqueda.label = QStringLiteral("Buscar repuesto");
    busqueda.hint = QStringLiteral("Código o descripción");
    busqueda.icon = icono(Icono::informacion);
    return columna({
        new AppLogo(),
        campoCorreo,
        campoClave,
        new AppTextField(busqueda),
        new CustomButton({QStringLiteral("INICIAR SESIÓN"), [] {}, false, std::nullopt}),
        new CustomButton({QStringLiteral("Guardar"), [] {}, true, 360}),
    }, 16);
}

// A selected row or text in each kind of list and field: the shared list's table, the grouped
// list, a plain list (as a drop-down's list draws its entries) and a field's marked text.
QWidget* selecciones() {
    // The cast holds because tablaServicios returns a ListaResponsiva<Servicio>.
    auto* tabla = static_cast<ListaResponsiva<Servicio>*>(tablaServicios());
    tabla->seleccionarClave(QStringLiteral("SRV-2025-0143"));

    auto* agrupada = new ListaAgrupada(true);
    agrupada->establecerGrupos({{.clave = QStringLiteral("g"),
                                 .titulo = QStringLiteral("Servicios técnicos"),
                                 .subtitulo = QStringLiteral("3 permisos"),
                                 .elementos = {{.clave = QStringLiteral("ver"), .icono = icono(Icono::informacion),
                                                .colorIcono = QColor(colores::naranjaPrimario), .titulo = QStringLiteral("Ver"),
                                                .subtitulo = QStringLiteral("Consultar los servicios"),
                                                .final = ElementoAgrupado::Final::desplegable, .textoFinal = QStringLiteral("Sí")},
                                               {.clave = QStringLiteral("editar"), .icono = icono(Icono::lapiz),
                                                .colorIcono = QColor(colores::naranjaPrimario), .titulo = QStringLiteral("Editar"),
                                                .subtitulo = QStringLiteral("Cambiar un servicio"),
                                                .final = ElementoAgrupado::Final::desplegable, .textoFinal = QStringLiteral("No")}}}});
    // Makes the first element of the first group current.
    agrupada->setCurrentIndex(agrupada->indice(0, 0));
    agrupada->setFixedHeight(200);

    auto* entradas = new QListView;
    entradas->setModel(new QStringListModel({QStringLiteral("Baja"), QStringLiteral("Media"), QStringLiteral("Alta"),
                                             QStringLiteral("Urgente")}, entradas));
    // Row 2 is "Alta".
    entradas->setCurrentIndex(entradas->model()->index(2, 0));
    entradas->setFixedHeight(110);

    auto* campo = new QLineEdit(QStringLiteral("Balanza analítica Ohaus"));
    // Marked once shown: showing the page moves the focus, which clears a field's marked text.
    QTimer::singleShot(0, campo, [campo] {
        campo->setFocus();
        // "Balanza " is 8 characters, so the 9 characters marked from position 8 are "analítica".
        campo->setSelection(8, 9);
    });
    return columna({tabla, agrupada, entradas, campo}, 16);
}

// Every control kind, enabled on the left and disabled on the right.
QWidget* controlesDeshabilitados() {
    // Row 0 holds the headers. Each control kind is built twice on the rows from 1 on, once
    // enabled in column 0 and once disabled in column 1.
    auto* rejilla = new QWidget;
    auto* g = new QGridLayout(rejilla);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(24);
    g->setVerticalSpacing(14);
    g->addWidget(etiquetaTexto(QStringLiteral("Habilitado"), fuente(14, QFont::Bold)), 0, 0);
    g->addWidget(etiquetaTexto(QStringLiteral("Deshabilitado"), fuente(14, QFont::Bold)), 0, 1);
    const std::vector<std::function<QWidget*()>> tipos{
        [] { return new QPushButton(QStringLiteral("Agregar sede")); },
        [] {
            auto* b = new QPushButton(QStringLiteral("Reintentar"));
            b->setFlat(true);
            return b;
        },
        [] { return new CustomButton({QStringLiteral("Guardar"), [] {}, false, std::nullopt}); },
        [] {
            CustomTextField::Propiedades p;
            p.label = QStringLiteral("Nombre de la sede");
            auto* c = new CustomTextField(p);
            c->controller()->setText(QStringLiteral("Planta Funza"));
            return c;
        },
        [] {
            AppTextField::Propiedades p;
            p.hint = QStringLiteral("Buscar por nombre, NIT o nombre comercial");
            p.icon = icono(Icono::buscar);
            return new AppTextField(p);
        },
        [] {
            auto* c = new QComboBox;
            c->addItems({QStringLiteral("Todos los roles"), QStringLiteral("Técnico")});
            c->setMinimumHeight(40);
            return c;
        },
        [] {
            auto* c = new QCheckBox(QStringLiteral("Recordar sesión"));
            c->setChecked(true);
            return c;
        },
        [] {
            auto* h = new QTimeEdit(QTime(8, 0));
            h->setMinimumHeight(36);
            return h;
        },
    };
    // Eight kinds fill rows 1 to 8.
    int fila = 1;
    for (const auto& crear : tipos) {
        g->addWidget(crear(), fila, 0);
        QWidget* apagado = crear();
        apagado->setEnabled(false);
        g->addWidget(apagado, fila, 1);
        ++fila;
    }
    return rejilla;
}

// ---- whole screens of the frame, as the window shows them ----

QImage capturar(pruebas::MarcoPrueba& marco) {
    // Five rounds of events let the frame's window settle before the grab.
    pruebas::procesarEventos(5);
    return marco.ventana().grab().toImage();
}

QImage pantallaInicio() {
    // The splash is given one hour and captured straight away.
    pruebas::MarcoPrueba marco([] { return new SplashScreen(std::chrono::hours(1)); });
    return capturar(marco);
}

// The start-up screen over a database whose upgrade stopped: the error under the stopped indicator.
QImage pantallaInicioConError() {
    // The database is prepared stopped at migration 58 in a temporary folder that the frame then
    // opens.
    QTemporaryDir carpeta;
    pruebas::prepararBaseDetenidaEnMigracion58(carpeta.path());
    // The API base URL is changed only for this piece.
    ajustes::establecerUrlBaseApi(QStringLiteral("http://127.0.0.1:9"));
    pruebas::MarcoPrueba marco([] { return new SplashScreen(std::chrono::milliseconds(0)); }, {1280, 720}, carpeta.path());
    QElapsedTimer reloj;
    reloj.start();
    // Polls for up to 20 s until the splash shows error text. The capture happens either way.
    while (reloj.elapsed() < 20000) {
        auto* inicio = marco.actual<SplashScreen>();
        if (inicio && !inicio->textoError().isEmpty()) break;
        pruebas::procesarEventos();
    }
    QImage imagen = capturar(marco);
    // Restored after the capture, so pieces drawn later use the normal base URL.
    ajustes::restablecerUrlBaseApi();
    return imagen;
}

QImage pantallaLogin() {
    pruebas::MarcoPrueba marco([] { return new LoginScreen; });
    return capturar(marco);
}

// The mandatory variant blocks and requires 1.2.0. The optional one does not block and accepts
// 1.0.0. Both report 1.2.0 as the current version.
QImage pantallaActualizacion(bool opcional) {
    ResultadoVersion r;
    r.bloquear = !opcional;
    r.estado = opcional ? EstadoActualizacion::opcional : EstadoActualizacion::obligatoria;
    r.versionMinima = opcional ? QStringLiteral("1.0.0") : QStringLiteral("1.2.0");
    r.versionActual = QStringLiteral("1.2.0");
    r.sha256 = QStringLiteral("9f2c4e6a8b0d1f3e5a7c9b1d3f5e7a9c0b2d4f6e8a1c3e5b7d9f0a2c4e6b8d0f");
    r.mensaje = opcional ? QStringLiteral("Hay una nueva versión de KORVAN disponible: 1.2.0.")
                         : QStringLiteral("Esta versión de KORVAN ya no está autorizada. Instale la versión 1.2.0 o superior.");
    pruebas::MarcoPrueba marco([r] { return new ActualizacionRequeridaScreen(r); });
    return capturar(marco);
}

// The dashboard of a signed-in user over a few rows of each table it counts; with the side menu
// open (and its vehicles panel opened, for roles that have it, or else its laboratory group) when
// asked.
QImage pantallaTablero(QSize tamano, UserRole rol, bool conMenu, bool abrirLaboratorio = false) {
    // A frame with no first screen, at `tamano`. The dashboard is stacked once the data is in
    // place.
    pruebas::MarcoPrueba marco({}, tamano);
    AppDatabase& db = marco.db();
    const FechaHora hoy = FechaHora::ahora();
    pruebas::agregarServicio(db, QStringLiteral("s1"), QStringLiteral("tecnico-001"), QStringLiteral("En proceso"), hoy, true, true);
    pruebas::agregarServicio(db, QStringLiteral("s2"), QStringLiteral("tecnico-002"), QStringLiteral("En proceso"), hoy, true);
    pruebas::agregarServicio(db, QStringLiteral("s3"), QStringLiteral("tecnico-001"), QStringLiteral("Programado"),
                             FechaHora::local(2025, 3, 3, 8), true, true);
    // Five items in service and 27 inventory parts, so the counters show non-zero values.
    for (const char* id : {"e1", "e2", "e3", "e4", "e5"}) pruebas::agregarEquipoEnServicio(db, QString::fromLatin1(id));
    for (int i = 1; i <= 27; ++i) pruebas::agregarParteInventario(db, QStringLiteral("r%1").arg(i));
    // n1 is addressed to the user's role. n2 and n3 are addressed to "u-1", the user signed in
    // below.
    pruebas::agregarNotificacion(db, QStringLiteral("n1"), nombreRol(rol), std::nullopt);
    pruebas::agregarNotificacion(db, QStringLiteral("n2"), QStringLiteral("tecnico"), QStringLiteral("u-1"));
    pruebas::agregarNotificacion(db, QStringLiteral("n3"), QStringLiteral("tecnico"), QStringLiteral("u-1"));
    // Two pending vehicle operations, the second with a retry count of 2 and a server error
    // message.
    pruebas::agregarPendienteVehiculo(db, QStringLiteral("q1"), QStringLiteral("veh-ABC123"), QStringLiteral("ACTUALIZAR"));
    pruebas::agregarPendienteVehiculo(db, QStringLiteral("q2"), QStringLiteral("veh-XYZ987"), QStringLiteral("CREAR"), 2,
                                      QStringLiteral("HTTP 500: El servidor no pudo guardar el vehículo; se reintentará."));
    // Synchronisation is replaced with a no-op, so the pending items stay pending in the capture.
    marco.raiz().enlacesSincronizacion().sincronizarPendientes = [] {};
    marco.iniciarSesion(pruebas::usuarioDePrueba(rol, QStringLiteral("u-1"), QStringLiteral("Laura Méndez"),
                                                 QStringLiteral("Coordinadora de servicios")));
    auto* tablero = new DashboardScreen;
    marco.navegador().apilar(tablero);
    pruebas::procesarEventos(5);
    if (conMenu) {
        // The menu is opened and events are processed before an entry or panel inside it is looked
        // up.
        tablero->abrirMenu();
        pruebas::procesarEventos(5);
        if (abrirLaboratorio) {
            // Missing entries or panels are skipped, so the capture still shows the open menu.
            if (EntradaMenu* grupo = tablero->menu()->drawer()->entrada(QStringLiteral("Equipos en Laboratorio"))) grupo->click();
        } else if (auto* panel = tablero->menu()->findChild<PanelSincronizacionVehiculos*>()) {
            panel->alternar();
        }
    }
    return capturar(marco);
}

}  // namespace

int main(int argc, char** argv) {
    // An offscreen platform is used unless QT_QPA_PLATFORM is already set, so no display is
    // needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    // Setting the locale before the pieces are drawn fixes their date and number formats.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
    AppTheme::aplicar();
    const QStringList argumentos = aplicacion.arguments().mid(1);
    // With no folder argument the usage is printed and the exit code is 2.
    if (argumentos.isEmpty()) {
        std::fputs("uso: korvan_vista_previa <carpeta> [pieza ... | --parte=K/N]\n", stderr);
        return 2;
    }

    // Built-in pieces by name. `std::map` keeps the names sorted, which fixes the order used by
    // "--parte".
    std::map<QString, std::function<QImage()>> piezas{
        {QStringLiteral("dialogo_exito"),
         [] {
             return dibujarDialogo(QStringLiteral("Éxito"), [](QWidget* pagina) {
                 return mostrarMensaje(pagina, QStringLiteral("El servicio SRV-2025-0142 se guardó correctamente."));
             });
         }},
        {QStringLiteral("dialogo_error"),
         [] {
             return dibujarDialogo(QStringLiteral("Error"), [](QWidget* pagina) {
                 return mostrarMensaje(pagina,
                                       QStringLiteral("No fue posible guardar el servicio: sin conexión con el servidor. "
                                                      "Los cambios quedaron en este dispositivo."),
                                       {.error = true});
             });
         }},
        {QStringLiteral("dialogo_advertencia"),
         [] {
             return dibujarDialogo(QStringLiteral("Advertencia"), [](QWidget* pagina) {
                 return mostrarDialogoMensaje(pagina, QStringLiteral("El equipo no tiene certificado vigente."),
                                              TipoMensajeKorvan::advertencia, QStringLiteral("Atención"));
             });
         }},
        {QStringLiteral("dialogo_informacion"),
         [] {
             return dibujarDialogo(QStringLiteral("Información"), [](QWidget* pagina) {
                 return mostrarDialogoMensaje(pagina, QStringLiteral("El servicio ha sido programado correctamente."),
                                              TipoMensajeKorvan::informacion, QStringLiteral("¡Programación guardada!"));
             });
         }},
        {QStringLiteral("lista_800"), [] { return dibujar(tablaServicios(), 800); }},
        {QStringLiteral("lista_700"), [] { return dibujar(tablaServicios(), 700); }},
        {QStringLiteral("rejilla_kpi"), [] { return dibujar(rejillaKpi(), 1000); }},
        {QStringLiteral("grafico_barras"),
         [] { return dibujar(new GraficoBarras(QStringLiteral("Servicios por tipo"), puntosBarras(), QColor(0xF58220)), 640); }},
        {QStringLiteral("grafico_columnas"),
         [] {
             return dibujar(new GraficoColumnas(QStringLiteral("Servicios por mes"), puntosColumnas(), QColor(0x0D3B66)), 640);
         }},
        {QStringLiteral("banners"), [] { return dibujar(banners(), 700); }},
        {QStringLiteral("texto_largo"), [] { return dibujar(textoLargo(), 700); }},
        {QStringLiteral("barra_titulo"), [] { return dibujar(barrasTitulo(), 700); }},
        {QStringLiteral("dialogo_texto_largo"),
         [] {
             return dibujarDialogo(QStringLiteral("Texto largo"), [](QWidget* pagina) {
                 return mostrarMensaje(pagina,
                                       QStringLiteral("No fue posible enviar: https://api.example.com/cola.php?id=") +
                                           QStringLiteral("f00dbabe").repeated(40),
                                       {.error = true});
             });
         }},
        {QStringLiteral("estados"), [] { return dibujar(estados(), 760); }},
        {QStringLiteral("controles"), [] { return dibujar(controles(), 480); }},
        {QStringLiteral("controles_deshabilitados"), [] { return dibujar(controlesDeshabilitados(), 760); }},
        {QStringLiteral("selecciones"), [] { return dibujar(selecciones(), 800); }},
        {QStringLiteral("splash"), pantallaInicio},
        {QStringLiteral("splash_error"), pantallaInicioConError},
        {QStringLiteral("login"), pantallaLogin},
        {QStringLiteral("actualizacion_obligatoria"), [] { return pantallaActualizacion(false); }},
        {QStringLiteral("actualizacion_opcional"), [] { return pantallaActualizacion(true); }},
        {QStringLiteral("dashboard_1280"), [] { return pantallaTablero({1280, 720}, UserRole::directorServicios, false); }},
        {QStringLiteral("dashboard_599"), [] { return pantallaTablero({599, 800}, UserRole::tecnico, false); }},
        {QStringLiteral("menu_tecnico"), [] { return pantallaTablero({1280, 720}, UserRole::tecnico, true); }},
        {QStringLiteral("menu_superadmin"), [] { return pantallaTablero({1280, 720}, UserRole::superAdministrador, true); }},
        {QStringLiteral("menu_laboratorio"), [] { return pantallaTablero({1280, 720}, UserRole::ingenieraJunior, true, true); }},
        {QStringLiteral("notificaciones_1100"), [] { return vista_previa_notificaciones::pantalla({1100, 760}); }},
        {QStringLiteral("notificaciones_700"), [] { return vista_previa_notificaciones::pantalla({700, 900}); }},
        {QStringLiteral("notificaciones_clases_tarjetas"), [] { return vista_previa_notificaciones::clases({700, 2480}); }},
        {QStringLiteral("notificaciones_clases_tabla"), [] { return vista_previa_notificaciones::clases({1280, 1380}); }},
        {QStringLiteral("notificaciones_vacia"), [] { return vista_previa_notificaciones::pantallaVacia(); }},
        {QStringLiteral("notificaciones_fechas"), [] { return vista_previa_notificaciones::rangoFechas(); }},
        {QStringLiteral("correos_cliente"), [] { return vista_previa_notificaciones::correos(false); }},
        {QStringLiteral("correos_resolver"), [] { return vista_previa_notificaciones::correos(true); }},
    };

    // `merge` moves over only names not yet present. On a duplicate, the entry already in `piezas`
    // is kept and the other stays in the temporary map, which is discarded.
    piezas.merge(piezasClientes());
    // This call assigns instead of merging, so its names replace any entry with the same name
    // added before it.
    vista_previa::agregarPiezasUsuarios(piezas);
    piezas.merge(piezasSincronizacion());
    piezas.merge(piezasActualizaciones());
    piezas.merge(piezasInventario());
    piezas.merge(piezasInventarioTecnico());
    piezas.merge(piezasLaboratorio());
    piezas.merge(piezasHerramientas());
    piezas.merge(piezasEquiposPropios());
    piezas.merge(piezasVehiculos());
    piezas.merge(piezasReportesInventario());
    piezas.merge(piezasRecepcionLaboratorio());
    piezas.merge(piezasEquiposLaboratorio());
    piezas.merge(piezasServicios());
    piezas.merge(piezasAgenda());
    piezas.merge(piezasListasServicios());
    piezas.merge(piezasInformes());
    piezas.merge(piezasInformesLaboratorio());
    piezas.merge(piezasTrabajoLaboratorio());
    piezas.merge(piezasConsultas());
    piezas.merge(piezasCertificados());
    piezas.merge(piezasCertificadosFormulario());
    piezas.merge(piezasCalibracion());
    piezas.merge(piezasRegistroCertificados());
    piezas.merge(piezasLogistica());

    const QDir carpeta(argumentos.first());
    // mkpath on "." creates the output folder if it is missing. Failure ends the run with code 1.
    if (!carpeta.mkpath(QStringLiteral("."))) return 1;
    QStringList elegidas = argumentos.mid(1);
    // "--parte=K/N" draws every N-th piece from the K-th on, so the test run can share the
    // drawing among several processes.
    int parte = 0, partes = 1;
    // "--parte" must be the only argument after the folder. For example, "--parte=2/3" gives
    // partes 3 and parte 1, so indices 1, 4, 7… are drawn. "--parte=0/3" gives parte −1, and
    // "--parte=3" gives partes 0, so both are rejected with exit code 2.
    if (elegidas.size() == 1 && elegidas.first().startsWith(QStringLiteral("--parte="))) {
        const QStringList kn = elegidas.first().mid(8).split(u'/');
        partes = kn.size() == 2 ? kn[1].toInt() : 0;
        parte = kn.size() == 2 ? kn[0].toInt() - 1 : -1;
        if (partes < 1 || parte < 0 || parte >= partes) {
            std::fprintf(stderr, "parte no válida: %s\n", qPrintable(elegidas.first()));
            return 2;
        }
        elegidas.clear();
    }
    // With no names given, pieces are taken in map order. With the defaults of partes 1 and parte
    // 0, every piece is taken.
    if (elegidas.isEmpty()) {
        int indice = 0;
        for (const auto& [nombre, _] : piezas) {
            if (indice++ % partes == parte) elegidas << nombre;
        }
    }
    int fallos = 0;
    // An unknown name counts as a failure and the loop goes on with the rest.
    for (const QString& nombre : elegidas) {
        const auto pieza = piezas.find(nombre);
        const QString ruta = carpeta.filePath(nombre + QStringLiteral(".png"));
        if (pieza == piezas.end()) {
            std::fprintf(stderr, "pieza desconocida: %s\n", qPrintable(nombre));
            ++fallos;
            continue;
        }
        const QImage imagen = pieza->second();
        // A null image or a failed save counts as a failure. Nothing is printed for that piece on
        // stdout.
        if (imagen.isNull() || !imagen.save(ruta)) {
            std::fprintf(stderr, "no se pudo dibujar %s\n", qPrintable(nombre));
            ++fallos;
            continue;
        }
        // Each saved file's path goes to stdout, one per line.
        std::printf("%s\n", qPrintable(ruta));
    }
    // Exits 1 if any piece failed, else 0.
    return fallos == 0 ? 0 : 1;
}
