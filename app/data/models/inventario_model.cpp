/*
 * Builds spare parts from server maps and back, and makes changed copies. fromMap reads strictly:
 * quantities must be numbers or null, otherwise it throws ErrorFormato. desdeDescarga first
 * rewrites a copy of the downloaded map so that quantity texts and nulls become numbers, then
 * hands it to fromMap. toMap writes the payload, and copyWith applies only the fields set in a
 * CambiosInventario.
 */
#include "models/inventario_model.h"

#include "models/campos_api.h"
#include "utils/errores.h"

namespace korvan {

namespace {

bool usoGeneralDe(const Json& mapa) {
    const Json* v = json::miembro(mapa, "usoGeneral");
    // The snake_case key is read only when the camelCase one is absent or null.
    if (!v || v->is_null()) v = json::miembro(mapa, "uso_general");
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    // A number counts only when it equals exactly 1, so 2 or 0.5 give false.
    if (v->is_number()) return v->get<double>() == 1.0;
    if (v->is_string()) {
        const QString t = json::qs(v->get_ref<const std::string&>());
        // The text is compared untrimmed: "1" and "TRUE" are true, while " 1", "yes" and "0" are
        // false.
        return t == QStringLiteral("1") || t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

// A quantity that must be a number or null (null or absent: 0).
double numeroONulo(const Json* v, const char* clave) {
    if (!v || v->is_null()) return 0.0;
    // A text such as "5" throws here, with the key and the value's text form in the message.
    // desdeDescarga converts such texts before they reach this point.
    if (!v->is_number()) {
        throw ErrorFormato(QStringLiteral("El valor de \"%1\" del repuesto no es un número: %2")
                               .arg(QString::fromLatin1(clave), json::textoForma(*v)));
    }
    return v->get<double>();
}


}  // namespace

InventarioModel InventarioModel::copyWith(const CambiosInventario& c) const {
    InventarioModel r = *this;
    if (c.codigo) r.codigo = *c.codigo;
    if (c.nombre) r.nombre = *c.nombre;
    // The whole optional is assigned only when it is set, so an optional field can get a new value
    // but can never be cleared.
    if (c.marca) r.marca = c.marca;
    if (c.categoria) r.categoria = *c.categoria;
    if (c.unidad) r.unidad = *c.unidad;
    if (c.stock) r.stock = *c.stock;
    if (c.stockMinimo) r.stockMinimo = *c.stockMinimo;
    if (c.ubicacion) r.ubicacion = c.ubicacion;
    if (c.observaciones) r.observaciones = c.observaciones;
    return r;
}

InventarioModel InventarioModel::fromMap(const Json& mapa) {
    InventarioModel m;
    m.id = json::textoFormaDe(mapa, "id");
    m.codigo = json::textoFormaDe(mapa, "codigo").value_or(QString());
    m.nombre = json::textoFormaDe(mapa, "nombre").value_or(QString());
    m.marca = json::textoFormaDe(mapa, "marca");
    m.categoria = json::textoFormaDe(mapa, "categoria").value_or(QString());
    m.usoGeneral = usoGeneralDe(mapa);
    m.unidad = json::textoFormaDe(mapa, "unidad").value_or(QStringLiteral("Unidad"));
    m.stock = numeroONulo(json::miembro(mapa, "stock"), "stock");
    const Json* minimo = json::miembro(mapa, "stockMinimo");
    if (!minimo || minimo->is_null()) minimo = json::miembro(mapa, "stock_minimo");
    m.stockMinimo = numeroONulo(minimo, "stockMinimo");
    m.ubicacion = json::textoFormaDe(mapa, "ubicacion");
    m.observaciones = json::textoFormaDe(mapa, "observaciones");
    return m;
}

InventarioModel InventarioModel::desdeDescarga(const Json& mapa) {
    Json copia = mapa;
    // A present "stockMinimo", even a null one, is kept. The null then becomes 0 below, so fromMap
    // never falls back to "stock_minimo" for a downloaded part.
    if (!copia.contains("stockMinimo") && copia.contains("stock_minimo")) copia["stockMinimo"] = copia["stock_minimo"];
    for (const char* clave : {"stock", "stockMinimo"}) {
        // operator[] inserts a missing key as null, and the branch below then sets it to 0.0.
        Json& v = copia[clave];
        if (v.is_string()) {
            // The decimal comma becomes a point first: "12,5" gives 12.5, and "abc" gives 0.
            v = campos_api::decimal(json::qs(v.get_ref<const std::string&>()).replace(u',', u'.')).value_or(0.0);
        } else if (v.is_null()) {
            v = 0.0;
        }
    }
    return fromMap(copia);
}

Json InventarioModel::toMap() const {
    using campos_api::textoONulo;
    return Json{{"id", textoONulo(id)},
                {"codigo", json::utf8(codigo)},
                {"nombre", json::utf8(nombre)},
                {"marca", textoONulo(marca)},
                {"categoria", json::utf8(categoria)},
                {"usoGeneral", usoGeneral},
                {"uso_general", usoGeneral},
                {"unidad", json::utf8(unidad)},
                {"stock", stock},
                {"stockMinimo", stockMinimo},
                {"ubicacion", textoONulo(ubicacion)},
                {"observaciones", textoONulo(observaciones)}};
}

}  // namespace korvan
