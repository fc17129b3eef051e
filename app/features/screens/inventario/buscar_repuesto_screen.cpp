/*
 * Lets the user pick one spare part from a list the caller supplies. Each change of the search
 * field runs buscar, which keeps the parts whose name or code holds the text in _resultados and
 * gives the same rows to the Lista. Tapping a row writes the part into an optional shared with
 * elegir and asks the screen's navigator to go back. elegir creates that optional, pushes a new
 * screen and returns a task that waits for the screen to leave and then reads it, so an untouched
 * optional reports that nothing was chosen.
 */
#include "screens/inventario/buscar_repuesto_screen.h"

#include "navegador.h"
#include "screens/clientes/contexto_clientes.h"
#include "theme.h"
#include "utils/json.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace korvan {

namespace {

constexpr QRgb kFondoRepuesto = 0xFFF3E0;

// Second card line: the code, three spaces, then "Stock: " and the stock as json::textoNumero
// writes it.
QString lineaCodigoYStock(const InventarioModel& r) {
    return r.codigo + QStringLiteral("   Stock: ") + json::textoNumero(r.stock);
}

// The paint state is ignored, so every card is drawn alike: the name in bold 15 on a 22-high line
// over the code-and-stock line in 13 on an 18-high line.
void pintarTarjetaRepuesto(QPainter& p, const QRect& caja, const InventarioModel& r, const EstadoPintura&) {
    pintarInsigniaConLineas(p, caja, 36, QColor(kFondoRepuesto), QColor(colores::naranjaOscuro), icono(Icono::cajas), {},
                            {{r.nombre, fuente(15, QFont::Bold), QColor(colores::textoPrincipal), 22},
                             {lineaCodigoYStock(r), fuente(13), QColor(colores::grisTextoOscuro), 18}});
}

// The part chosen on `pantalla`, once it has left its navigator.
QCoro::Task<std::optional<InventarioModel>> eleccionAlVolver(QPointer<QWidget> pantalla,
                                                             std::shared_ptr<std::optional<InventarioModel>> resultado) {
    // The shared_ptr keeps the optional alive after the screen itself is deleted, so it can still
    // be read here.
    co_await Navegador::esperarRetiro(pantalla);
    co_return std::optional<InventarioModel>(*resultado);
}

}  // namespace

std::vector<InventarioModel> filtrarRepuestos(const std::vector<InventarioModel>& repuestos, const QString& texto) {
    // Both sides are lower-cased, so "FIL" finds a part named "Filtro" or coded "fil-02"; order is
    // kept and each match is copied.
    const QString buscado = texto.toLower();
    std::vector<InventarioModel> hallados;
    for (const InventarioModel& r : repuestos) {
        if (r.nombre.toLower().contains(buscado) || r.codigo.toLower().contains(buscado)) hallados.push_back(r);
    }
    return hallados;
}

BuscarRepuestoScreen::BuscarRepuestoScreen(std::vector<InventarioModel> repuestos,
                                           std::shared_ptr<std::optional<InventarioModel>> resultado, QWidget* padre)
    : QWidget(padre), _repuestos(std::move(repuestos)), _resultado(std::move(resultado)) {
    QVBoxLayout* disposicion = prepararPantalla(this, QStringLiteral("buscarRepuestoScreen"));
    disposicion->addWidget(new BarraTitulo(QStringLiteral("Buscar repuesto")));
    auto* cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(16, 16, 16, 16);
    cuerpo->setSpacing(12);
    auto* campo = new AppTextField({.hint = QStringLiteral("Buscar por nombre o código"),
                                    .icon = icono(Icono::buscar),
                                    .onChanged = [this](const QString& texto) { buscar(texto); }});
    _buscador = campo->controller();
    _buscador->setObjectName(QStringLiteral("campoBuscarRepuesto"));
    cuerpo->addWidget(campo);

    Lista::Propiedades p;
    p.columnas = {{QStringLiteral("Repuesto"), [](const InventarioModel& r) { return r.nombre; }},
                  {QStringLiteral("Código"), [](const InventarioModel& r) { return r.codigo; }},
                  {QStringLiteral("Stock"), [](const InventarioModel& r) { return json::textoNumero(r.stock); }}};
    p.clave = [](const InventarioModel& r) { return r.idEfectivo(); };
    // The part is stored before going back, so the waiting task finds it; without a navigator the
    // part is stored but the screen stays.
    p.alTocar = [this](const InventarioModel& r) {
        *_resultado = r;
        if (Navegador* navegador = Navegador::de(this)) navegador->retroceder();
    };
    p.anchoMinimo = 100000;
    p.tarjeta = {.alto = 48, .pintar = &pintarTarjetaRepuesto};
    _lista = new Lista(p);
    _lista->setObjectName(QStringLiteral("listaBuscarRepuesto"));
    cuerpo->addWidget(_lista, 1);
    disposicion->addLayout(cuerpo, 1);
    // Shows every part given before anything is typed.
    buscar(QString());
}

void BuscarRepuestoScreen::buscar(const QString& texto) {
    // _resultados keeps the filtered copy that resultados() returns, and the list gets the same
    // rows.
    _resultados = filtrarRepuestos(_repuestos, texto);
    _lista->establecerFilas(_resultados);
}

QCoro::Task<std::optional<InventarioModel>> BuscarRepuestoScreen::elegir(Navegador& navegador, std::vector<InventarioModel> repuestos) {
    // Shared by the screen, which writes it on a tap, and the returned task, which reads it after
    // the screen has gone.
    auto resultado = std::make_shared<std::optional<InventarioModel>>();
    QPointer<QWidget> pantalla = new BuscarRepuestoScreen(std::move(repuestos), resultado);
    navegador.apilar(pantalla);
    return eleccionAlVolver(pantalla, resultado);
}

}  // namespace korvan
