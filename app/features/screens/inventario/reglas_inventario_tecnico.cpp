/*
 * Formats values and builds the rows, counts and assignment results of the technician stock
 * screen, reusing the general stock rules through the ri alias. IndiceRepuestos maps each part's
 * effective id to its first position in one shared list. filasSaldos gives each balance row that
 * list and the found position, so a row reads its part through the index and shows placeholder
 * texts when the part is missing. The assignment path reads the typed quantity with
 * leerCantidadAsignada and checks it against the chosen part's stock in superaStock and
 * leerAsignacion.
 */
#include "screens/inventario/reglas_inventario_tecnico.h"

#include "utils/formato.h"

#include <cmath>

namespace korvan::reglas_inventario_tecnico {

namespace ri = reglas_inventario;

QString numeroEntero(double valor) {
    if (!std::isfinite(valor)) return QStringLiteral("-");
    // std::round takes halves away from zero; adding 0 turns a rounded -0 into 0.
    return QString::number(std::round(valor) + 0.0, 'f', 0);
}

QString numeroCantidad(double valor) {
    // Example: 3.0 prints "3" through numeroEntero; 2.5 and non-finite values take the general
    // screen's plain form.
    if (std::isfinite(valor) && std::trunc(valor) == valor) return numeroEntero(valor);
    return ri::numeroPlano(valor);
}

std::vector<UserModel> personasListadas(const std::vector<UserModel>& directorio, const UserModel& actual) {
    std::vector<UserModel> personas;
    // Technicians and junior engineers see only their own entry, matched by id, even when
    // inactive; if their id is not in the directory the list is empty.
    const bool soloPropio = actual.rol == UserRole::tecnico || actual.rol == UserRole::ingenieraJunior;
    for (const UserModel& u : directorio) {
        if (soloPropio) {
            if (u.id == actual.id) personas.push_back(u);
            continue;
        }
        // Everyone else sees every active user of the four field roles, in directory order.
        if (!u.activo) continue;
        switch (u.rol) {
        case UserRole::tecnico:
        case UserRole::ingenieraJunior:
        case UserRole::directorServicios:
        case UserRole::supervisorServicios: personas.push_back(u); break;
        default: break;
        }
    }
    return personas;
}

std::optional<QString> personaDeLaPantalla(const std::optional<UserModel>& actual, const QString& idDado) {
    if (!actual) return std::nullopt;
    // A technician always gets their own id whatever was given; any other signed-in role gets
    // idDado as passed, and no signed-in user gives none.
    if (actual->rol == UserRole::tecnico) return actual->id;
    return idDado;
}

IndiceRepuestos::IndiceRepuestos(std::shared_ptr<const Partes> partes) : _partes(std::move(partes)) {
    // A null list becomes an empty one, so the index and the rows always hold a list to read.
    if (!_partes) _partes = std::make_shared<const Partes>();
    _lugares.reserve(static_cast<qsizetype>(_partes->size()));
    for (std::size_t i = 0; i < _partes->size(); ++i) {
        const QString id = (*_partes)[i].idEfectivo();
        // With duplicate ids the first part in list order wins; later duplicates cannot be found
        // by id.
        if (!_lugares.contains(id)) _lugares.insert(id, static_cast<int>(i));
    }
}

const InventarioModel* IndiceRepuestos::buscar(const QString& id) const {
    const int i = lugar(id);
    // A negative position means the id is unknown and is returned as null.
    return i < 0 ? nullptr : &(*_partes)[static_cast<std::size_t>(i)];
}

EstadoStock estadoSaldo(double cantidad, const InventarioModel* parte) {
    // Unlike estadoStock, a balance whose part is missing cannot be low. Example: quantity 3 with
    // minimum 5 is low, quantity 3 with no part is available, and 0 is out of stock.
    if (!(cantidad > 0)) return EstadoStock::agotado;
    if (parte && !(cantidad > parte->stockMinimo)) return EstadoStock::bajo;
    return EstadoStock::disponible;
}

FilaSaldo::FilaSaldo(InventarioTecnicoModel saldo, std::shared_ptr<const IndiceRepuestos::Partes> partes, int lugar)
    : _saldo(std::move(saldo)), _partes(std::move(partes)), _lugar(lugar) {}

QString FilaSaldo::clave() const {
    // A balance without a stored id is keyed by its technician and part ids through idDelPar.
    return _saldo.id.value_or(InventarioTecnicoModel::idDelPar(_saldo.tecnicoId, _saldo.inventarioId));
}

QString FilaSaldo::codigo() const {
    const InventarioModel* p = parte();
    return p ? p->codigo : QStringLiteral("-");
}

QString FilaSaldo::nombre() const {
    const InventarioModel* p = parte();
    return p ? p->nombre : QStringLiteral("Repuesto no encontrado");
}

QString FilaSaldo::marca() const {
    const InventarioModel* p = parte();
    // An empty brand shows "-" just like a missing one.
    return p && p->marca && !p->marca->isEmpty() ? *p->marca : QStringLiteral("-");
}

QString FilaSaldo::categoria() const {
    const InventarioModel* p = parte();
    return p ? p->categoria : QStringLiteral("-");
}

QString FilaSaldo::fecha() const { return formatoFecha(_saldo.fechaAsignacion); }

bool FilaSaldo::operator==(const FilaSaldo& otra) const {
    if (!(_saldo == otra._saldo)) return false;
    const InventarioModel* a = parte();
    const InventarioModel* b = otra.parte();
    // Equal balances make equal rows when both parts are missing or both parts are equal, even
    // when they come from different lists.
    return a == b || (a && b && *a == *b);
}

std::vector<FilaSaldo> filasSaldos(const std::vector<InventarioTecnicoModel>& saldos, const IndiceRepuestos& indice) {
    std::vector<FilaSaldo> filas;
    filas.reserve(saldos.size());
    // Each row keeps the index's shared list, so the part it points at stays alive after the index
    // is gone.
    for (const InventarioTecnicoModel& s : saldos) filas.emplace_back(s, indice.partes(), indice.lugar(s.inventarioId));
    return filas;
}

ResumenSaldos resumirSaldos(const std::vector<InventarioTecnicoModel>& saldos) {
    ResumenSaldos r;
    r.repuestos = static_cast<int>(saldos.size());
    // Units add the raw quantities of every balance, fractions included; repuestos counts
    // balances, not distinct parts.
    for (const InventarioTecnicoModel& s : saldos) r.unidades += s.cantidad;
    return r;
}

std::vector<InventarioModel> repuestosOfrecidos(const IndiceRepuestos::Partes& partes) {
    std::vector<InventarioModel> ofrecidos;
    for (const InventarioModel& p : partes) {
        // Parts at zero, negative or NaN stock are not offered.
        if (p.stock > 0) ofrecidos.push_back(p);
    }
    return ofrecidos;
}

QString entradaRepuesto(const InventarioModel& parte) {
    return parte.codigo + QStringLiteral(" - ") + parte.nombre + QStringLiteral(" (Stock: ") + numeroCantidad(parte.stock) +
           u')';
}

QString lineaStock(const InventarioModel& parte) { return QStringLiteral("Stock disponible: ") + numeroCantidad(parte.stock); }

// Unreadable text counts as 0, which leerAsignacion then refuses as not above zero.
double leerCantidadAsignada(const QString& texto) { return ri::leerCantidad(texto).value_or(0.0); }

bool superaStock(const std::optional<InventarioModel>& parte, const QString& texto) {
    // Without a chosen part nothing exceeds the stock. Example: stock 4 and text "4,5" give true.
    return parte && leerCantidadAsignada(texto) > parte->stock;
}

std::variant<InventarioTecnicoModel, QString> leerAsignacion(const std::optional<InventarioModel>& parte, const QString& texto,
                                                             const QString& tecnicoId, const FechaHora& ahora) {
    if (!parte) return kSeleccioneRepuesto;
    const double cantidad = leerCantidadAsignada(texto);
    // Written as !(cantidad > 0) so zero, negatives and unreadable text all get the same refusal.
    if (!(cantidad > 0)) return kCantidadMayorQueCero;
    // Example: stock 2 and text "3" give "Stock insuficiente. Disponible: 2.".
    if (cantidad > parte->stock) {
        return QStringLiteral("Stock insuficiente. Disponible: ") + numeroCantidad(parte->stock) + u'.';
    }
    return InventarioTecnicoModel{
        .inventarioId = parte->idEfectivo(), .tecnicoId = tecnicoId, .cantidad = cantidad, .fechaAsignacion = ahora};
}

QString sinPrimeraExcepcion(QString texto) {
    static const QString kExcepcion = QStringLiteral("Exception: ");
    // The first "Exception: " that is a word of its own: "ApiException: " keeps its name.
    for (qsizetype donde = texto.indexOf(kExcepcion); donde >= 0; donde = texto.indexOf(kExcepcion, donde + 1)) {
        // Example: "ApiException: Exception: sin red" skips the first match, preceded by "i", and
        // removes the second, giving "ApiException: sin red".
        if (donde == 0 || !texto.at(donde - 1).isLetterOrNumber()) return texto.remove(donde, kExcepcion.size());
    }
    return texto;
}

QString preguntaRecepcion(const RepuestoDadoDeBajaModel& baja) {
    // Example: quantity 2, unit "u" and name "Filtro" read "¿Confirma que recibió físicamente 2 u
    // de Filtro?".
    return QStringLiteral("¿Confirma que recibió físicamente ") + numeroCantidad(baja.cantidad) + u' ' + baja.unidad +
           QStringLiteral(" de ") + baja.nombre + u'?';
}

}  // namespace korvan::reglas_inventario_tecnico
