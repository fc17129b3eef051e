/*
 * Works out, from the stock list, the technician's balances and one report block, which part
 * categories and parts the block offers, how many units are available, what the damaged-parts
 * search finds, and how a damaged entry is created and raised. Balances are found by inventory id
 * with a linear scan. Both offer rules share one walk (`recorrerOfrecidos`) that admits a part
 * when its id has a positive balance or is already chosen on the block, so a chosen part stays
 * offered after its balance drops to zero. The serial index normalises the catalogue's serials
 * once, so each search only runs substring checks; the remaining functions build section texts
 * from the block's fields.
 */
#include "informes/reglas_informe.h"

#include "utils/json.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace korvan::reglas_informe {

namespace {

// The stock ids chosen on a block under any category.
QSet<QString> elegidosEnBloque(const BloqueEquipo& bloque) {
    // Only the ids are kept, so a part listed under two categories counts once.
    QSet<QString> ids;
    for (const RepuestosBloque::Categoria& c : bloque.repuestos.categorias()) {
        for (const RepuestosBloque::Parte& p : c.partes) ids.insert(p.inventarioId);
    }
    return ids;
}

// Only a strictly positive balance admits an id, so a zero, negative or NaN balance leaves it out;
// when an id has several rows, any positive one admits it, unlike `saldoDe`, which reads only the
// first.
QSet<QString> conSaldoPositivo(const std::vector<InventarioTecnicoModel>& saldos) {
    QSet<QString> ids;
    for (const InventarioTecnicoModel& s : saldos) {
        if (s.cantidad > 0) ids.insert(s.inventarioId);
    }
    return ids;
}

// The parts (with an id and a non-blank category) a block may use: a balance above 0, or chosen.
template <class F>
void recorrerOfrecidos(const std::vector<InventarioModel>& inventario, const std::vector<InventarioTecnicoModel>& saldos,
                       const BloqueEquipo& bloque, F&& visitar) {
    // Both sets are built once per walk, so each stock part costs a set lookup rather than a pass
    // over the balances.
    const QSet<QString> conSaldo = conSaldoPositivo(saldos);
    const QSet<QString> elegidos = elegidosEnBloque(bloque);
    for (const InventarioModel& r : inventario) {
        // A part without an id is skipped, since both sets are keyed by id.
        if (!r.id || (!conSaldo.contains(*r.id) && !elegidos.contains(*r.id))) continue;
        // The category is trimmed before the visitor sees it, so " Frio " and "Frio" fall under
        // the same category; a blank category drops the part even when it is chosen.
        const QString categoria = r.categoria.trimmed();
        if (!categoria.isEmpty()) visitar(r, categoria);
    }
}

// ["A", "B"] gives "A, B"; an empty list gives the placeholder.
QString unidosOVacio(const QStringList& elegidas, const QString& vacio) { return elegidas.isEmpty() ? vacio : elegidas.join(QStringLiteral(", ")); }

}  // namespace

// Later rows with the same id are never reached.
std::optional<double> saldoDe(const std::vector<InventarioTecnicoModel>& saldos, const QString& inventarioId) {
    for (const InventarioTecnicoModel& s : saldos) {
        if (s.inventarioId == inventarioId) return s.cantidad;
    }
    return std::nullopt;
}

std::int64_t disponible(const std::vector<InventarioTecnicoModel>& saldos, const QString& inventarioId) {
    const std::optional<double> saldo = saldoDe(saldos, inventarioId);
    // A missing row, NaN or infinity gives 0, which also keeps the cast below defined.
    if (!saldo || !std::isfinite(*saldo)) return 0;
    // Truncation toward zero: 3.7 gives 3 and -0.5 gives 0, while a balance of -2.0 comes back as
    // -2.
    return static_cast<std::int64_t>(std::trunc(*saldo));
}

QStringList categoriasOfrecidas(const std::vector<InventarioModel>& inventario, const std::vector<InventarioTecnicoModel>& saldos,
                                const BloqueEquipo& bloque) {
    QStringList categorias;
    QSet<QString> vistas;
    // `vistas` keeps each category's first occurrence, so the list has no duplicates before
    // sorting.
    recorrerOfrecidos(inventario, saldos, bloque, [&](const InventarioModel&, const QString& categoria) {
        if (!vistas.contains(categoria)) {
            vistas.insert(categoria);
            categorias << categoria;
        }
    });
    // QString's operator< compares character values rather than locale order, so "Zeta" sorts
    // before "alfa".
    std::sort(categorias.begin(), categorias.end());
    return categorias;
}

std::vector<InventarioModel> repuestosDeCategoria(const std::vector<InventarioModel>& inventario,
                                                  const std::vector<InventarioTecnicoModel>& saldos, const BloqueEquipo& bloque,
                                                  const QString& categoria) {
    std::vector<InventarioModel> repuestos;
    recorrerOfrecidos(inventario, saldos, bloque, [&](const InventarioModel& r, const QString& suya) {
        // The match is against the trimmed category, so `categoria` has to arrive trimmed, as
        // `categoriasOfrecidas` gives it.
        if (suya == categoria) repuestos.push_back(r);
    });
    // stable_sort keeps stock order among parts with the same name; names compare
    // case-sensitively.
    std::stable_sort(repuestos.begin(), repuestos.end(), [](const InventarioModel& a, const InventarioModel& b) { return a.nombre < b.nombre; });
    return repuestos;
}

QString textoCantidad(double cantidad) { return json::textoNumero(cantidad); }

std::vector<InventarioModel> buscarDanados(const std::vector<InventarioModel>& inventario,
                                           const std::vector<InventarioTecnicoModel>& saldos, const QString& consulta) {
    std::vector<InventarioModel> resultados;
    // Query, names and codes are lower-cased the same way, so "FIL" finds "filtro"; unlike the
    // offer rules, a chosen part without a positive balance is not found.
    const QString texto = consulta.trimmed().toLower();
    if (texto.isEmpty()) return resultados;
    const QSet<QString> conSaldo = conSaldoPositivo(saldos);
    for (const InventarioModel& r : inventario) {
        if (!r.id || !conSaldo.contains(*r.id)) continue;
        if (r.nombre.toLower().contains(texto) || r.codigo.toLower().contains(texto)) resultados.push_back(r);
    }
    return resultados;
}

RepuestoDadoDeBajaModel nuevaBaja(const InventarioModel& repuesto, const QString& servicioId, const QString& tecnicoId,
                                  const FechaHora& ahora) {
    RepuestoDadoDeBajaModel b;
    b.servicioId = servicioId;
    b.tecnicoId = tecnicoId;
    // A part without an id gives an empty inventory id.
    b.inventarioId = repuesto.id.value_or(QString());
    b.codigo = repuesto.codigo;
    b.nombre = repuesto.nombre;
    b.marca = repuesto.marca;
    b.unidad = repuesto.unidad;
    // Each entry starts at one unit; `aumentarBaja` raises it from there.
    b.cantidad = 1;
    b.fecha = ahora;
    b.estado = estado_baja::pendiente;
    return b;
}

Aumento aumentarBaja(const RepuestoDadoDeBajaModel& baja, const std::vector<InventarioTecnicoModel>& saldos) {
    const std::optional<double> saldo = saldoDe(saldos, baja.inventarioId);
    // Without a balance row the result is the empty alternative, so the caller neither raises the
    // quantity nor shows a message.
    if (!saldo) return std::monostate{};
    // With a balance of 3, quantity 2 gives 3, while quantity 3 gives "No puede registrar más de
    // 3.0 <unit> como dañados.".
    if (baja.cantidad >= *saldo) {
        return QStringLiteral("No puede registrar más de ") + textoCantidad(*saldo) + u' ' + baja.unidad + QStringLiteral(" como dañados.");
    }
    return baja.cantidad + 1;
}

IndiceSeriales::IndiceSeriales(std::shared_ptr<const std::vector<EquipoModel>> catalogo) : _catalogo(std::move(catalogo)) {
    // The two vectors run parallel to the catalogue: index i holds instrument i's normalised
    // serials, so a hit in `buscar` maps back to the same catalogue index.
    _seriales.reserve(_catalogo->size());
    _internos.reserve(_catalogo->size());
    for (const EquipoModel& e : *_catalogo) {
        // Normalised once here, so each search only lower-cases its query.
        _seriales.push_back(e.serial.value_or(QString()).trimmed().toLower());
        _internos.push_back(e.serialInterno.value_or(QString()).trimmed().toLower());
    }
}

CoincidenciasCatalogo IndiceSeriales::buscar(const QString& texto) const {
    const QString consulta = texto.trimmed().toLower();
    // A blank query returns no matches, although every string contains the empty string.
    if (consulta.isEmpty()) return {};
    std::vector<const EquipoModel*> filas;
    for (std::size_t i = 0; i < _seriales.size(); ++i) {
        // An empty serial never holds a non-empty query.
        if (_seriales[i].contains(consulta) || _internos[i].contains(consulta)) filas.push_back(&(*_catalogo)[i]);
    }
    if (filas.empty()) return {};
    // The catalogue's shared pointer travels with the row pointers, which point into that
    // catalogue.
    return CoincidenciasCatalogo(_catalogo, std::move(filas));
}

QString lineaCoincidencia(const EquipoModel& equipo) {
    // A missing or empty serial shows as "-"; make and model are written as they are, even when
    // empty.
    const auto oGuion = [](const std::optional<QString>& v) { return v && !v->isEmpty() ? *v : QStringLiteral("-"); };
    return QStringLiteral("Serial interno: ") + oGuion(equipo.serialInterno) + QStringLiteral("  •  Serial: ") + oGuion(equipo.serial) +
           QStringLiteral("  •  ") + equipo.marca + QStringLiteral("  •  ") + equipo.modelo;
}

QString subtituloMagnitudes(const BloqueEquipo& bloque) { return unidosOVacio(bloque.magnitudes, QStringLiteral("No seleccionada")); }

QString tituloTiposServicio(const BloqueEquipo& bloque) {
    return QStringLiteral("Tipo de servicio: ") + unidosOVacio(bloque.tiposServicio, QStringLiteral("-"));
}

QString subtituloActividades(const BloqueEquipo& bloque) {
    if (bloque.trabajosSeleccionados.isEmpty()) return QStringLiteral("Seleccione las actividades realizadas");
    // Two selected activities give "2 actividad(es) seleccionada(s)".
    return QString::number(bloque.trabajosSeleccionados.size()) + QStringLiteral(" actividad(es) seleccionada(s)");
}

QString subtituloRepuestos(const BloqueEquipo& bloque) {
    return bloque.utilizaRepuestos ? QStringLiteral("Registrar repuestos utilizados") : QStringLiteral("No se utilizaron repuestos");
}

QString tituloEstado(const BloqueEquipo& bloque) {
    const QString e = bloque.estado.value_or(QString());
    // Only an absent state gives the dash; a present but empty one prints as nothing after the
    // label.
    return QStringLiteral("Estado del equipo: ") + (bloque.estado ? e : QStringLiteral("-"));
}

QString subtituloRecomendaciones(const BloqueEquipo& bloque) {
    if (bloque.recomendacionesSeleccionadas.isEmpty()) return QStringLiteral("Seleccione las recomendaciones aplicables");
    return QString::number(bloque.recomendacionesSeleccionadas.size()) + QStringLiteral(" seleccionada(s)");
}

QString tituloAgregarOtro(const BloqueEquipo& bloque) {
    return QStringLiteral("¿Agregar otro equipo?: ") + (bloque.agregarOtro ? QStringLiteral("Sí") : QStringLiteral("No"));
}

}  // namespace korvan::reglas_informe
