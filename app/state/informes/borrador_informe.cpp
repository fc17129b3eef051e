/*
 * Writes the report form's values as a JSON draft and reads such a draft back into the form.
 * Writing walks ValoresInforme and each BloqueEquipo and stores the photos by id without their
 * bytes. Reading treats a missing or null key as an empty text, a false flag, the restore
 * context's ids or the current time. When a value is present with the wrong shape, reading throws
 * ErrorFormato through borradorIlegible. kTextosBloque drives both directions for the block's
 * plain texts, so writing and reading use the same keys.
 */
#include "informes/borrador_informe.h"

#include "models/campos_api.h"
#include "utils/errores.h"

#include <cmath>

namespace korvan {

namespace {

// Keeps the list's order; an empty list becomes an empty array, not null.
Json listaBorrador(const QStringList& lista) {
    Json arreglo = Json::array();
    for (const QString& texto : lista) arreglo.push_back(json::utf8(texto));
    return arreglo;
}

// fecha goes out as the text from aIso8601, which fechaDelBorrador later parses back; cantidad
// stays a number with its fraction.
Json bajaBorrador(const RepuestoDadoDeBajaModel& baja) {
    return Json{{"id", campos_api::textoONulo(baja.id)},
                {"servicioId", json::utf8(baja.servicioId)},
                {"tecnicoId", json::utf8(baja.tecnicoId)},
                {"inventarioId", json::utf8(baja.inventarioId)},
                {"codigo", json::utf8(baja.codigo)},
                {"nombre", json::utf8(baja.nombre)},
                {"marca", campos_api::textoONulo(baja.marca)},
                {"unidad", json::utf8(baja.unidad)},
                {"cantidad", baja.cantidad},
                {"motivo", json::utf8(baja.motivo)},
                {"fecha", json::utf8(baja.fecha.aIso8601())},
                {"estado", json::utf8(baja.estado)}};
}

// The block's fourteen texts under their draft keys, in the draft's order.
const std::pair<const char*, QString BloqueEquipo::*> kTextosBloque[] = {
    {"nombre", &BloqueEquipo::nombre},
    {"marca", &BloqueEquipo::marca},
    {"modelo", &BloqueEquipo::modelo},
    {"serial", &BloqueEquipo::serial},
    {"serialInterno", &BloqueEquipo::serialInterno},
    {"capacidad", &BloqueEquipo::capacidad},
    {"ubicacion", &BloqueEquipo::ubicacion},
    {"trabajo", &BloqueEquipo::trabajo},
    {"observaciones", &BloqueEquipo::observaciones},
    {"recomendaciones", &BloqueEquipo::recomendaciones},
    {"sello", &BloqueEquipo::sello},
    {"otroTipoServicio", &BloqueEquipo::otroTipoServicio},
    {"otraActividad", &BloqueEquipo::otraActividad},
    {"otraMagnitud", &BloqueEquipo::otraMagnitud},
};

// repuestos becomes an object of categories, each an object from stock id to quantity, e.g.
// {"Filtros": {"inv1": 2}}. A category with no parts is written as an empty object, and
// restaurarBloque re-adds it through agregarCategoria. sugerencias is not written.
Json bloqueBorrador(const BloqueEquipo& b) {
    Json repuestos = Json::object();
    for (const RepuestosBloque::Categoria& categoria : b.repuestos.categorias()) {
        Json partes = Json::object();
        for (const RepuestosBloque::Parte& parte : categoria.partes) partes[json::utf8(parte.inventarioId)] = parte.cantidad;
        repuestos[json::utf8(categoria.nombre)] = std::move(partes);
    }
    Json objeto = Json::object();
    for (const auto& [clave, campo] : kTextosBloque) objeto[clave] = json::utf8(b.*campo);
    // None of the keys merged here is a text key from kTextosBloque, so update adds them without
    // overwriting any text.
    objeto.update(Json{{"equipoId", campos_api::textoONulo(b.equipoId)},
                       {"estado", campos_api::textoONulo(b.estado)},
                       {"requiereCertificado", b.requiereCertificado},
                       {"agregarOtro", b.agregarOtro},
                       {"trabajosSeleccionados", listaBorrador(b.trabajosSeleccionados)},
                       {"tiposServicio", listaBorrador(b.tiposServicio)},
                       {"magnitudes", listaBorrador(b.magnitudes)},
                       {"recomendacionesSeleccionadas", listaBorrador(b.recomendacionesSeleccionadas)},
                       {"utilizaRepuestos", b.utilizaRepuestos},
                       {"categoriaRepuesto", campos_api::textoONulo(b.categoriaRepuesto)},
                       {"repuestos", std::move(repuestos)},
                       {"idEquipoNuevo", campos_api::textoONulo(b.idEquipoNuevo)}});
    // Each photo by its id; its bytes are kept apart, once (BorradorInformeGeneralRepository).
    Json fotos = Json::array();
    // Writes the same keys that fotoDelBorrador reads back: fecha, the two link ids and id.
    for (const FotoInforme& foto : b.fotos) {
        fotos.push_back(Json{{"fecha", json::utf8(foto.foto().fecha.aIso8601())},
                             {"equipoIntervenidoId", json::utf8(foto.foto().equipoIntervenidoId)},
                             {"intervencionId", json::utf8(foto.foto().intervencionId)},
                             {"id", json::utf8(foto.id())}});
    }
    objeto["fotos"] = std::move(fotos);
    return objeto;
}

// ---- reading ----

[[noreturn]] void borradorIlegible(const QString& que) {
    // Every shape error met while reading ends here, so a restore stops at the first bad value.
    throw ErrorFormato(QStringLiteral("El borrador no se puede leer: ") + que + u'.');
}

// Falls back to an empty string when json::textoFormaDe gives no value.
QString textoDelBorrador(const Json& objeto, std::string_view clave) { return json::textoFormaDe(objeto, clave).value_or(QString()); }

// Only a JSON true gives true; a missing key, null or a non-boolean such as the string "true"
// gives false without an error.
bool verdaderoEnBorrador(const Json& objeto, std::string_view clave) {
    const Json* v = json::miembro(objeto, clave);
    return v && v->is_boolean() && v->get<bool>();
}

// The members of an array (none when the key is missing or null).
const Json* arregloDelBorrador(const Json& objeto, std::string_view clave) {
    // Missing and null both mean no list, so callers skip their loop. Any other non-array value,
    // e.g. "fotos": "x", stops the restore with a message naming the key.
    const Json* v = json::miembro(objeto, clave);
    if (!v || v->is_null()) return nullptr;
    if (!v->is_array()) borradorIlegible(QStringLiteral("\"") + QString::fromUtf8(clave.data(), static_cast<qsizetype>(clave.size())) +
                                         QStringLiteral("\" no es una lista"));
    return v;
}

// Every element goes through json::textoForma, giving one text per array element, in order.
QStringList textosDelBorrador(const Json& objeto, std::string_view clave) {
    QStringList textos;
    if (const Json* arreglo = arregloDelBorrador(objeto, clave)) {
        for (const Json& elemento : *arreglo) textos << json::textoForma(elemento);
    }
    return textos;
}

// Returns the same value, so callers can check and use it in one expression.
const Json& objetoDelBorrador(const Json& valor, const QString& que) {
    if (!valor.is_object()) borradorIlegible(que + QStringLiteral(" no es un objeto"));
    return valor;
}

// A missing or unparseable fecha becomes the current time instead of failing the restore.
FechaHora fechaDelBorrador(const Json& objeto) {
    const std::optional<QString> texto = json::textoDe(objeto, "fecha");
    if (texto) {
        if (const std::optional<FechaHora> fecha = FechaHora::parsear(*texto)) return *fecha;
    }
    return FechaHora::ahora();
}

// servicioId and tecnicoId fall back to the context's ids. cantidad is 1.0 when absent or null,
// and a non-number such as "2" throws. estado defaults to estado_baja::pendiente.
RepuestoDadoDeBajaModel bajaDelBorrador(const Json& elemento, const ContextoRestauracion& contexto) {
    const Json& o = objetoDelBorrador(elemento, QStringLiteral("un repuesto dado de baja"));
    RepuestoDadoDeBajaModel baja;
    baja.id = json::textoFormaDe(o, "id");
    baja.servicioId = json::textoFormaDe(o, "servicioId").value_or(contexto.servicioId);
    baja.tecnicoId = json::textoFormaDe(o, "tecnicoId").value_or(contexto.tecnicoId);
    baja.inventarioId = textoDelBorrador(o, "inventarioId");
    baja.codigo = textoDelBorrador(o, "codigo");
    baja.nombre = textoDelBorrador(o, "nombre");
    baja.marca = json::textoFormaDe(o, "marca");
    baja.unidad = textoDelBorrador(o, "unidad");
    baja.cantidad = 1.0;
    if (const Json* cantidad = json::miembro(o, "cantidad"); cantidad && !cantidad->is_null()) {
        if (!cantidad->is_number()) borradorIlegible(QStringLiteral("la cantidad de un repuesto dado de baja no es un número"));
        baja.cantidad = cantidad->get<double>();
    }
    baja.motivo = textoDelBorrador(o, "motivo");
    baja.fecha = fechaDelBorrador(o);
    baja.estado = json::textoFormaDe(o, "estado").value_or(estado_baja::pendiente);
    return baja;
}

// When the draft gives no id, foto.id stays unset and the FotoInforme constructor assigns a fresh
// one; intervencionId falls back to the context's servicioId.
FotoInforme fotoDelBorrador(const Json& elemento, const ContextoRestauracion& contexto) {
    const Json& o = objetoDelBorrador(elemento, QStringLiteral("una fotografía"));
    EvidenciaFotograficaModel foto;
    foto.id = json::textoNoVacio(o, "id");
    foto.equipoIntervenidoId = textoDelBorrador(o, "equipoIntervenidoId");
    foto.intervencionId = json::textoFormaDe(o, "intervencionId").value_or(contexto.servicioId);
    // A draft of an earlier version carries the bytes in Base64; a later one only the id.
    if (const std::optional<QString> bytes = json::textoDe(o, "bytes")) {
        // AbortOnBase64DecodingErrors makes any invalid character fail the decode, which then
        // throws instead of storing partial bytes.
        QByteArray::FromBase64Result decodificado =
            QByteArray::fromBase64Encoding(bytes->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decodificado) borradorIlegible(QStringLiteral("una fotografía no está en Base64"));
        foto.foto = std::move(*decodificado);
    }
    foto.fecha = fechaDelBorrador(o);
    return FotoInforme(std::move(foto));
}

// The block is restored in place. Every text in kTextosBloque and every key below is overwritten,
// while sugerencias keeps whatever the block held. An estado missing from the draft leaves the
// block with no estado, not with the "Operativo" default.
void restaurarBloque(const Json& elemento, BloqueEquipo& b, const ContextoRestauracion& contexto) {
    const Json& o = objetoDelBorrador(elemento, QStringLiteral("un equipo"));
    for (const auto& [clave, campo] : kTextosBloque) b.*campo = textoDelBorrador(o, clave);
    b.equipoId = json::textoFormaDe(o, "equipoId");
    b.estado = json::textoFormaDe(o, "estado");
    b.requiereCertificado = verdaderoEnBorrador(o, "requiereCertificado");
    b.agregarOtro = verdaderoEnBorrador(o, "agregarOtro");
    b.utilizaRepuestos = verdaderoEnBorrador(o, "utilizaRepuestos");
    b.trabajosSeleccionados = textosDelBorrador(o, "trabajosSeleccionados");
    b.tiposServicio = textosDelBorrador(o, "tiposServicio");
    b.magnitudes = textosDelBorrador(o, "magnitudes");
    b.recomendacionesSeleccionadas = textosDelBorrador(o, "recomendacionesSeleccionadas");
    b.categoriaRepuesto = json::textoFormaDe(o, "categoriaRepuesto");
    b.idEquipoNuevo = json::textoNoVacio(o, "idEquipoNuevo");
    // Built aside and put in whole; a bad quantity stops the restore with the block's earlier
    // parts as they were.
    RepuestosBloque repuestos;
    if (const Json* categorias = json::miembro(o, "repuestos"); categorias && !categorias->is_null()) {
        for (const auto& [categoria, partes] : objetoDelBorrador(*categorias, QStringLiteral("\"repuestos\"")).items()) {
            repuestos.agregarCategoria(json::qs(categoria));
            for (const auto& [inventarioId, cantidad] : objetoDelBorrador(partes, QStringLiteral("una categoría de repuestos")).items()) {
                if (!cantidad.is_number()) borradorIlegible(QStringLiteral("la cantidad de un repuesto no es un número"));
                // Quantities are truncated toward zero, e.g. 3.7 becomes 3 and -1.5 becomes -1.
                repuestos.establecer(json::qs(categoria), json::qs(inventarioId),
                                     static_cast<std::int64_t>(std::trunc(cantidad.get<double>())));
            }
        }
    }
    b.repuestos = std::move(repuestos);
    // Photos are replaced rather than appended, so restoring twice does not duplicate them.
    b.fotos.clear();
    if (const Json* fotos = arregloDelBorrador(o, "fotos")) {
        for (const Json& foto : *fotos) b.fotos.push_back(fotoDelBorrador(foto, contexto));
    }
}

}  // namespace

// The UTF-8 text from json::textoUtf8 is copied into the QByteArray with its exact length.
QByteArray textoBorrador(const ValoresInforme& valores) {
    Json bajas = Json::array();
    for (const RepuestoDadoDeBajaModel& baja : valores.repuestosDadosDeBaja) bajas.push_back(bajaBorrador(baja));
    Json equipos = Json::array();
    for (const BloqueEquipo& bloque : valores.bloques) equipos.push_back(bloqueBorrador(bloque));
    const std::string texto = json::textoUtf8(Json{{"version", 1},
                                                   {"trabajo", json::utf8(valores.trabajo)},
                                                   {"diagnostico", json::utf8(valores.diagnostico)},
                                                   {"recomendaciones", json::utf8(valores.recomendaciones)},
                                                   {"observaciones", json::utf8(valores.observaciones)},
                                                   {"repuestosDadosDeBaja", std::move(bajas)},
                                                   {"recomendacionesSeleccionadas", listaBorrador(valores.recomendacionesSeleccionadas)},
                                                   {"equipos", std::move(equipos)}});
    return QByteArray(texto.data(), static_cast<qsizetype>(texto.size()));
}

// The top-level texts and the written-off parts are replaced, and a missing "equipos" key leaves
// the blocks untouched. Otherwise default blocks are added until there are at least as many as the
// draft holds. Each of the first ones is then restored in place, and blocks beyond the draft's
// count are left as they are.
void restaurarBorrador(const Json& borrador, ValoresInforme& valores, const ContextoRestauracion& contexto) {
    const Json& o = objetoDelBorrador(borrador, QStringLiteral("el borrador"));
    valores.trabajo = textoDelBorrador(o, "trabajo");
    valores.diagnostico = textoDelBorrador(o, "diagnostico");
    valores.recomendaciones = textoDelBorrador(o, "recomendaciones");
    valores.observaciones = textoDelBorrador(o, "observaciones");
    valores.recomendacionesSeleccionadas = textosDelBorrador(o, "recomendacionesSeleccionadas");
    valores.repuestosDadosDeBaja.clear();
    if (const Json* bajas = arregloDelBorrador(o, "repuestosDadosDeBaja")) {
        for (const Json& baja : *bajas) valores.repuestosDadosDeBaja.push_back(bajaDelBorrador(baja, contexto));
    }
    const Json* equipos = arregloDelBorrador(o, "equipos");
    if (!equipos) return;
    while (valores.bloques.size() < equipos->size()) valores.bloques.emplace_back();
    for (std::size_t i = 0; i < equipos->size(); ++i) restaurarBloque((*equipos)[i], valores.bloques[i], contexto);
}

}  // namespace korvan
