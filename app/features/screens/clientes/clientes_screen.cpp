#include "screens/clientes/clientes_screen.h"

#include "navegador.h"
#include "providers/empresa_provider.h"
#include "providers/user_provider.h"
#include "services/api/api_exception.h"
#include "screens/clientes/empresa_detalle_screen.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/dialogo_formulario.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

namespace {
const QString kEtiquetaClientes = QStringLiteral("CLIENTES SCREEN: ");
constexpr int kBotonFlotante = 56;
constexpr int kAvatarEmpresaTabla = 32;
constexpr int kAvatarEmpresaTarjeta = 44;
// The card: name, "NIT: ..." and the trade name, one line each.
constexpr int kAltoNombreEmpresa = 22;
constexpr int kAltoLineaEmpresa = 18;

// The deletion is never queued: without the server nothing happened, and nothing will try again,
// whatever the API's usual words for a queued operation say about sending later.
QString motivoDeFallo(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ErrorKorvan& e) {
        if (e.codigoError() == CodigoError::sinConexion || e.codigoError() == CodigoError::tiempoAgotado) {
            return QStringLiteral("Sin conexión con el servidor. La empresa no se eliminó; inténtelo de nuevo con conexión.");
        }
    } catch (...) {
    }
    return textoParaUsuarioDirecto(error);
}

const QIcon& iconoEmpresa() {
    static const QIcon edificio = icono(Icono::edificio);
    return edificio;
}

// The table's first cell: the avatar and the name.
void pintarCeldaEmpresa(QPainter& p, const QRect& caja, const EmpresaModel& e, const EstadoPintura&) {
    pintarInsigniaConLineas(p, caja, kAvatarEmpresaTabla, QColor(0xE8EDF3), QColor(colores::azulOscuro), iconoEmpresa(), {},
                            {{e.nombre, fuente(14, QFont::DemiBold), QColor(colores::textoPrincipal), caja.height()}});
}

// The card: the avatar, the name, "NIT: " and the number, and the trade name in grey when there
// is one.
void pintarTarjetaEmpresa(QPainter& p, const QRect& caja, const EmpresaModel& e, const EstadoPintura&) {
    pintarInsigniaConLineas(p, caja, kAvatarEmpresaTarjeta, QColor(0xE8EDF3), QColor(colores::azulOscuro), iconoEmpresa(), {},
                            {{e.nombre, fuente(16, QFont::Bold), QColor(colores::azulOscuro), kAltoNombreEmpresa},
                             {QStringLiteral("NIT: ") + e.nit, fuente(14), QColor(colores::grisTextoOscuro), kAltoLineaEmpresa},
                             {e.nombreComercial.value_or(QString()).trimmed(), fuente(13), QColor(colores::grisTexto), kAltoLineaEmpresa}});
}

bool puedeEliminar(const UserProvider& usuarios) {
    const auto& u = usuarios.usuarioActual();
    return u && (u->rol == UserRole::superAdministrador || u->rol == UserRole::controlInternoCalidad ||
                 u->rol == UserRole::directorServicios);
}
}  // namespace

ClientesScreen::ClientesScreen(ContextoClientes clientes, QWidget* padre) : QWidget(padre), _clientes(clientes) {
    QVBoxLayout* disposicion = prepararPantalla(this, QStringLiteral("clientesScreen"));
    disposicion->addWidget(new BarraTitulo(QStringLiteral("Empresas")));

    auto* contenido = new QVBoxLayout;
    // Room at the bottom for the floating button, so that it never covers a row's action.
    contenido->setContentsMargins(16, 16, 16, kBotonFlotante + 32);
    contenido->setSpacing(12);
    _buscador = new AppTextField({.hint = QStringLiteral("Buscar por nombre, NIT o nombre comercial"),
                                  .onChanged = [this](const QString& texto) {
                                      if (_lista) _lista->filtrar(texto);
                                  }});
    _buscador->setObjectName(QStringLiteral("buscadorEmpresas"));
    _buscador->controller()->setAccessibleName(QStringLiteral("Buscar empresa"));
    contenido->addWidget(_buscador);
    _cuerpo = new QStackedWidget;
    _vacio = new EstadoVacio(icono(Icono::informacion), QStringLiteral("No hay empresas registradas"));
    _vacio->setObjectName(QStringLiteral("sinEmpresas"));
    _cuerpo->addWidget(_vacio);
    contenido->addWidget(_cuerpo, 1);
    disposicion->addLayout(contenido, 1);

    // Shown to everybody; companies are registered with the new-client wizard elsewhere.
    _agregar = new QPushButton(QStringLiteral("+"), this);
    _agregar->setObjectName(QStringLiteral("botonAgregarEmpresa"));
    _agregar->setAccessibleName(QStringLiteral("Agregar"));
    _agregar->setCursor(Qt::PointingHandCursor);
    _agregar->setFixedSize(kBotonFlotante, kBotonFlotante);
    _agregar->setStyleSheet(QStringLiteral("QPushButton { min-height: 0; padding: 0; border-radius: %1px; font-size: 28px; }")
                                .arg(kBotonFlotante / 2));

    construirLista();
    connect(&_clientes.empresas, &EmpresaProvider::cambiado, this, &ClientesScreen::mostrarEmpresas);
    connect(&_clientes.empresas, &EmpresaProvider::eliminacionCambiada, this,
            [this](const QString& id) { _lista->modelo().redibujarClave(id); });
    // The deletion is offered by role: a change of the signed-in user rebuilds the rows.
    connect(&_clientes.usuarios, &UserProvider::cambiado, this, [this] {
        if (puedeEliminar(_clientes.usuarios) != _conEliminacion) construirLista();
    });
    // construirLista has shown (and logged) the holder's list once; after the first frame the list
    // is read again from the local table (never downloaded here).
    QTimer::singleShot(0, this, [this] { _clientes.empresas.cargarEmpresas(); });
}

void ClientesScreen::construirLista() {
    _conEliminacion = puedeEliminar(_clientes.usuarios);
    Lista::Propiedades p;
    p.columnas = {
        {.titulo = QStringLiteral("Empresa"),
         .texto = [](const EmpresaModel& e) { return e.nombre; },
         .pintar = &pintarCeldaEmpresa,
         .anchoExtra = kAvatarEmpresaTabla + 12},
        {QStringLiteral("NIT"), [](const EmpresaModel& e) { return e.nit; }},
        {QStringLiteral("Nombre comercial"), [](const EmpresaModel& e) { return e.nombreComercial.value_or(QString()); },
         false, [](const EmpresaModel&) { return QColor(colores::grisTexto); }},
    };
    p.clave = [](const EmpresaModel& e) { return e.id.value_or(QString()); };
    if (_conEliminacion) {
        // In red at the end of the row; off while that company's deletion runs.
        p.acciones = [this](const EmpresaModel& e) {
            return QList<AccionFila>{{.texto = QStringLiteral("Eliminar definitivamente"),
                                      .ayuda = QStringLiteral("Eliminar definitivamente"),
                                      .alPulsar = [this, e] {
                                          lanzarAccion(this, [e](Dueno<ClientesScreen> yo) { return yo->eliminar(e); }, kEtiquetaClientes);
                                      },
                                      .color = QColor(colores::rojoError),
                                      .habilitada = !_clientes.empresas.eliminando(e.id.value_or(QString()))}};
        };
    }
    p.tarjeta = {.alto = kAltoNombreEmpresa + 2 * kAltoLineaEmpresa, .pintar = &pintarTarjetaEmpresa, .accionesAlLado = true};
    p.alTocar = [this](const EmpresaModel& e) { abrirDetalle(e); };
    auto* nueva = new Lista(p);
    nueva->setObjectName(QStringLiteral("listaEmpresas"));
    if (_lista) {
        _cuerpo->removeWidget(_lista);
        _lista->deleteLater();
    }
    _lista = nueva;
    _cuerpo->addWidget(_lista);
    _lista->filtrar(_buscador->controller()->text());
    mostrarEmpresas();
}

void ClientesScreen::mostrarEmpresas() {
    const std::vector<EmpresaModel>& empresas = _clientes.empresas.empresas();
    diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaClientes, QStringLiteral("empresas = %1").arg(empresas.size()));
    for (const EmpresaModel& e : empresas) {
        diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaClientes, e.nombre + QStringLiteral(" | ID: ") + e.id.value_or(QString()));
    }
    _lista->establecerFilas(empresas);
    _cuerpo->setCurrentWidget(empresas.empty() ? _vacio : static_cast<QWidget*>(_lista));
}

void ClientesScreen::abrirDetalle(const EmpresaModel& empresa) {
    if (Navegador* navegador = Navegador::de(this)) navegador->apilar(new EmpresaDetalleScreen(_clientes, empresa));
}

void ClientesScreen::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    _agregar->move(width() - kBotonFlotante - 24, height() - kBotonFlotante - 24);
    _agregar->raise();
}

QCoro::Task<> ClientesScreen::eliminar(EmpresaModel empresa) {
    const Dueno<ClientesScreen> yo(this);
    // Its deletion is already running (its button is off meanwhile).
    if (empresa.id && _clientes.empresas.eliminando(*empresa.id)) co_return;
    auto pregunta = confirmar(this, QStringLiteral("Eliminar empresa definitivamente"),
                              QStringLiteral("¿Está seguro de eliminar definitivamente \"") + empresa.nombre +
                                  QStringLiteral("\"?\n\nEsta acción no se puede deshacer."),
                              QStringLiteral("Eliminar definitivamente"));
    const bool confirmado = co_await yo(std::move(pregunta));
    if (!confirmado) co_return;
    if (!empresa.id || empresa.id->trimmed().isEmpty()) {
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("No se puede eliminar la empresa porque no tiene un ID válido."),
                                    {.error = true});
        co_await yo(std::move(aviso));
        co_return;
    }
    // The deletion is awaited to its end even if this screen closes meanwhile (the holder lives
    // for the process); only the report needs the screen.
    std::optional<QString> error;
    try {
        auto borrado = yo->_clientes.empresas.eliminarEmpresa(*empresa.id);
        co_await std::move(borrado);
    } catch (...) {
        error = motivoDeFallo(std::current_exception());
    }
    // Closed meanwhile: nobody to tell.
    if (!yo.vive() || !sigueMostrada(&yo.objeto())) co_return;
    auto aviso = mostrarMensaje(&yo.objeto(),
                                error ? QStringLiteral("No se pudo eliminar la empresa: ") + *error
                                      : QStringLiteral("Empresa eliminada definitivamente."),
                                {.error = error.has_value()});
    co_await yo(std::move(aviso));
}

}  // namespace korvan
