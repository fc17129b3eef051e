/*
 * Turns the walk-in reception form into its draft JSON and back, checks it, fills it from a
 * catalogue instrument and builds the item a save stores. The fixed tables are function-local
 * statics built on first call and returned by reference, so every caller shares one copy. A
 * field's position in campos() is its index into FormularioRecepcion::textos and the number in its
 * draft key. A question's position in preguntas() is its index into respuestas. borradorDe writes
 * the keys that aplicarBorrador reads, and construirEquipo reads the same positions when saving.
 */
#include "screens/laboratorio/reglas_recepcion_individual.h"

#include "utils/errores.h"

#include <string>

namespace korvan::reglas_recepcion_individual {

namespace {

using S = SeccionCampo;
using E = EntradaCampo;

// Draft key of field position n: n = 14 gives "campo_14", the "Tipo de equipo" text.
std::string claveCampoRecepcion(int n) { return "campo_" + std::to_string(n); }

// An optional text of the draft: null or missing gives none, a text gives itself, anything
// else is not what the draft writes.
std::optional<QString> textoOpcionalBorrador(const Json& borrador, std::string_view clave) {
    const Json* valor = json::miembro(borrador, clave);
    if (!valor || valor->is_null()) return std::nullopt;
    if (!valor->is_string()) {
        throw ErrorFormato(QStringLiteral("el valor de \"%1\" no es un texto").arg(json::qs(clave)));
    }
    // get_ref is only reached after is_string has held, so it cannot raise a type error here.
    return json::qs(valor->get_ref<const std::string&>());
}

std::optional<QString> recortadoONada(const QString& texto) {
    const QString t = texto.trimmed();
    return t;
}

}  // namespace

// Row order fixes the draft keys, so inserting or moving a row renumbers "campo_n" and makes
// stored drafts load into other fields. The named positions in campo and the literal numbers in
// construirEquipo must move with it. Five rows are required: positions 0, 1, 14, 15 and 16.
const std::array<CampoRecepcion, kCampos>& campos() {
    static const std::array<CampoRecepcion, kCampos> lista{{
        {"Fecha solicitud", S::cliente, true, E::texto},
        {"Nombre cliente", S::cliente, true, E::texto},
        {"Dirección", S::cliente, false, E::texto},
        {"NIT", S::cliente, false, E::numero},
        {"Centro de costos", S::cliente, false, E::texto},
        {"Ciudad", S::cliente, false, E::texto},
        {"Correo facturación", S::cliente, false, E::correo},
        {"Observaciones para la facturación", S::cliente, false, E::lineas},
        {"A nombre de", S::informe, false, E::texto},
        {"Nombre quien recibe el informe", S::informe, false, E::texto},
        {"Dirección", S::informe, false, E::texto},
        {"Ciudad", S::informe, false, E::texto},
        {"Teléfono", S::informe, false, E::telefono},
        {"Correo", S::informe, false, E::correo},
        {"Tipo de equipo", S::equipo, true, E::texto},
        {"Serial", S::equipo, true, E::texto},
        {"Servicio requerido", S::equipo, true, E::texto},
        {"Marca", S::equipo, false, E::texto},
        {"Modelo", S::equipo, false, E::texto},
        {"Intervalo medición", S::equipo, false, E::texto},
        {"Ubicación", S::equipo, false, E::texto},
        {"Accesorio 1", S::accesorios, false, E::texto},
        {"Accesorio 2", S::accesorios, false, E::texto},
        {"Accesorio 3", S::accesorios, false, E::texto},
        {"Accesorio 4", S::accesorios, false, E::texto},
        {"Accesorio 5", S::accesorios, false, E::texto},
        {"Accesorio 6", S::accesorios, false, E::texto},
        {"Observaciones generales", S::generales, false, E::lineas},
        {"Observaciones de carcasa y estructura", S::carcasa, false, E::lineas},
        {"Observaciones de pantalla, controles y componentes", S::componentes, false, E::lineas},
        {"Observaciones de funcionalidad", S::funcionalidad, false, E::lineas},
    }};
    return lista;
}

// The texts match the grupo values that preguntas() gives its rows, in the order those rows
// appear.
const std::array<const char*, 3>& gruposPreguntas() {
    static const std::array<const char*, 3> grupos{"Carcasa y Estructura", "Pantalla, Controles y Componentes Externos",
                                                   "Funcionalidad"};
    return grupos;
}

// Each row ties a draft key to a member pointer of EquipoEnServicioModel, so construirEquipo
// writes answer i into the member named by row i. Row order is also the index into
// FormularioRecepcion::respuestas, so inserting a row shifts every stored answer after it.
const std::array<PreguntaIndividual, kPreguntas>& preguntas() {
    using M = EquipoEnServicioModel;
    static const char* const c = "Carcasa y Estructura";
    static const char* const p = "Pantalla, Controles y Componentes Externos";
    static const char* const f = "Funcionalidad";
    static const std::array<PreguntaIndividual, kPreguntas> lista{{
        {c, "golpes", "¿Presenta golpes o abolladuras?", &M::presentaGolpes},
        {c, "fisuras", "¿Presenta fisuras o fracturas?", &M::presentaFisuras},
        {c, "deformaciones", "¿Presenta deformaciones?", &M::presentaDeformaciones},
        {c, "piezasSueltas", "¿Tiene piezas sueltas?", &M::tienePiezasSueltas},
        {c, "corrosion", "¿Tiene signos de corrosión/oxidación?", &M::presentaCorrosion},
        {c, "defectosEtiquetas", "¿Presenta defectos en etiquetas o placas?", &M::presentaDefectosEtiquetas},
        {c, "faltantesTornilleria", "¿Presenta faltantes en la tornillería?", &M::presentaFaltantesTornilleria},
        {p, "pantallaBuenEstado", "¿La pantalla/display está en buen estado?", &M::pantallaBuenEstado},
        {p, "botonesCompletos", "¿Los botones y teclas están completos?", &M::botonesCompletos},
        {p, "perillasCompletas", "¿Las perillas/controles están completos?", &M::perillasCompletas},
        {p, "conectoresBuenEstado", "¿Los conectores y puertos están en buen estado?", &M::conectoresBuenEstado},
        {p, "cablesBuenEstado", "¿Los cables están en buen estado?", &M::cablesBuenEstado},
        {p, "terminalAlimentacionBuenEstado", "¿El terminal de alimentación está en buen estado?", &M::terminalAlimentacionBuenEstado},
        {f, "equipoEnciende", "¿El equipo enciende?", &M::equipoEnciende},
        {f, "mensajesError", "¿Presenta mensajes de error visibles?", &M::presentaMensajesError},
        {f, "displayFunciona", "¿El Display/Pantalla funciona?", &M::displayFunciona},
        {f, "controlesResponden", "¿Los controles responden?", &M::controlesResponden},
        {f, "indicadoresFuncionan", "¿Los indicadores/señales funcionan?", &M::indicadoresFuncionan},
        {f, "conectoresResponden", "¿Los conectores/interfaces responden?", &M::conectoresResponden},
        {f, "pruebaFuncional", "¿Permite realizar prueba funcional?", &M::permitePruebaFuncional},
    }};
    return lista;
}

// The first entry, "Conforme", matches the default of FormularioRecepcion::estadoRecepcion and the
// fallback aplicarBorrador uses for a missing state.
const QStringList& estadosRecepcion() {
    static const QStringList estados{QStringLiteral("Conforme"), QStringLiteral("Con Observaciones"), QStringLiteral("Con Daño"),
                                     QStringLiteral("No fue posible verificar")};
    return estados;
}

// A user with id "u7" gives "RECEPCION_INDIVIDUAL_u7"; every signed-out session shares the one
// "SIN_USUARIO" id.
QString idBorrador(const std::optional<UserModel>& usuario) {
    return QStringLiteral("RECEPCION_INDIVIDUAL_") + (usuario ? usuario->id : QStringLiteral("SIN_USUARIO"));
}

// Writes every key on each call, with null for an absent instrument id, answer or photo. Texts go
// out untrimmed, so a restored draft shows exactly what was typed.
Json borradorDe(const FormularioRecepcion& f) {
    Json d = Json::object();
    d["equipoId"] = f.equipoId ? Json(json::utf8(*f.equipoId)) : Json(nullptr);
    for (int n = 0; n < kCampos; ++n) d[claveCampoRecepcion(n)] = json::utf8(f.textos[static_cast<std::size_t>(n)]);
    d["estadoRecepcion"] = json::utf8(f.estadoRecepcion);
    for (std::size_t i = 0; i < preguntas().size(); ++i) {
        const std::optional<QString>& r = f.respuestas[i];
        d[preguntas()[i].clave] = r ? Json(json::utf8(*r)) : Json(nullptr);
    }
    // The photo's bytes go out as standard base64 text, which aplicarBorrador decodes with errors
    // aborting.
    d["fotoEquipo"] = f.foto ? Json(f.foto->toBase64().toStdString()) : Json(nullptr);
    return d;
}

void aplicarBorrador(const Json& borrador, FormularioRecepcion& f) {
    if (!borrador.is_object()) throw ErrorFormato(QStringLiteral("el borrador no es un objeto"));
    for (int n = 0; n < kCampos; ++n) {
        const Json* valor = json::miembro(borrador, claveCampoRecepcion(n));
        // A missing or null text clears the field, so the draft replaces every text instead of
        // merging with what the form held.
        f.textos[static_cast<std::size_t>(n)] = !valor || valor->is_null() ? QString() : json::textoForma(*valor);
    }
    f.estadoRecepcion = textoOpcionalBorrador(borrador, "estadoRecepcion").value_or(QStringLiteral("Conforme"));
    // Any text under an answer key is kept as is, not only "Sí" or "No"; respuestaComoBool later
    // maps other texts to none.
    for (std::size_t i = 0; i < preguntas().size(); ++i) f.respuestas[i] = textoOpcionalBorrador(borrador, preguntas()[i].clave);
    const std::optional<QString> foto = textoOpcionalBorrador(borrador, "fotoEquipo");
    // A missing, null or empty photo leaves f.foto as it was, unlike the texts and answers, which
    // are overwritten on each call.
    if (foto && !foto->isEmpty()) {
        // AbortOnBase64DecodingErrors makes a malformed string fail as a whole instead of yielding
        // partial bytes. toLatin1 suffices because base64 text is ASCII.
        const auto decodificada = QByteArray::fromBase64Encoding(foto->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decodificada) throw ErrorFormato(QStringLiteral("la foto del borrador no es base64"));
        f.foto = *decodificada;
    }
    const Json* equipo = json::miembro(borrador, "equipoId");
    const std::optional<QString> equipoId = equipo ? json::textoDe(*equipo) : std::nullopt;
    // An empty id is treated like a missing one, leaving no instrument chosen.
    f.equipoId = equipoId && !equipoId->isEmpty() ? equipoId : std::nullopt;
}

// The match is exact: a missing answer, "si" without accent or "Sí " with a trailing space all
// give none.
std::optional<bool> respuestaComoBool(const std::optional<QString>& respuesta) {
    if (respuesta == kSi) return true;
    if (respuesta == kNo) return false;
    return std::nullopt;
}

// Only presence is checked, so any text, even one other than "Sí" or "No", counts as answered.
bool respuestasCompletas(const FormularioRecepcion& f) {
    for (const std::optional<QString>& r : f.respuestas) {
        if (!r) return false;
    }
    return true;
}

// With every text blank the result is {0, 1, 14, 15, 16}. A name of only spaces counts as blank
// because the check trims.
QList<int> camposObligatoriosVacios(const FormularioRecepcion& f) {
    QList<int> vacios;
    for (int n = 0; n < kCampos; ++n) {
        if (campos()[static_cast<std::size_t>(n)].obligatorio && f.textos[static_cast<std::size_t>(n)].trimmed().isEmpty()) {
            vacios << n;
        }
    }
    return vacios;
}

// Both sides are lower-cased before contains, so matching ignores case: "BAL" matches the name
// "Balanza". A missing serial is searched as an empty text.
bool coincideCatalogo(const EquipoModel& e, const QString& busqueda) {
    const QString b = busqueda.toLower();
    if (b.isEmpty()) return true;
    return e.nombre.toLower().contains(b) || e.codigoInterno.toLower().contains(b) ||
           e.serial.value_or(QString()).toLower().contains(b) || e.marca.toLower().contains(b) || e.modelo.toLower().contains(b);
}

// Only the id and these five fields are written, so the client, report and question parts keep
// what was typed. A missing serial or missing notes clears its field instead of keeping the old
// text.
void aplicarEquipoCatalogo(const EquipoModel& e, FormularioRecepcion& f) {
    f.equipoId = e.id;
    f.textos[campo::tipoEquipo] = e.tipo;
    f.textos[campo::serial] = e.serial.value_or(QString());
    f.textos[campo::marca] = e.marca;
    f.textos[campo::modelo] = e.modelo;
    f.textos[campo::ubicacion] = e.observaciones.value_or(QString());
}

// Code "EQ-12" with no serial gives "Código: EQ-12 | Serial: Sin serial".
QString lineaEquipoElegido(const EquipoModel& e) {
    const QString serial = e.serial.value_or(QString());
    return QStringLiteral("Código: ") + e.codigoInterno + QStringLiteral(" | Serial: ") +
           (serial.isEmpty() ? QStringLiteral("Sin serial") : serial);
}

// The stored instrument comes from the equipoId argument, not from f.equipoId.
EquipoEnServicioModel construirEquipo(const FormularioRecepcion& f, const QString& equipoId, const FechaHora& ahora,
                                      std::int64_t milisegundos) {
    // Reads field n through recortadoONada, which trims the surrounding spaces.
    const auto t = [&f](int n) { return recortadoONada(f.textos[static_cast<std::size_t>(n)]); };
    EquipoEnServicioModel e;
    // With milisegundos 123 the id and the consecutive are both "ES-123".
    e.id = QStringLiteral("ES-") + QString::number(milisegundos);
    e.consecutivo = *e.id;
    e.equipoId = equipoId;
    e.fechaIngreso = ahora;
    e.estado = kIngresadoLaboratorio;
    // Positions 1 to 20 are copied by number and must follow the row order of campos().
    e.cliente = t(1);
    e.direccion = t(2);
    e.nit = t(3);
    e.centroCostos = t(4);
    e.ciudad = t(5);
    e.correoFacturacion = t(6);
    e.observacionesFacturacion = t(7);
    e.aNombreDe = t(8);
    e.nombreRecibeInforme = t(9);
    e.direccionInforme = t(10);
    e.ciudadInforme = t(11);
    e.telefonoInforme = t(12);
    e.correoInforme = t(13);
    e.tipoEquipo = t(14);
    e.serial = t(15);
    e.servicioRequerido = t(16);
    e.marca = t(17);
    e.modelo = t(18);
    e.intervaloMedicion = t(19);
    e.ubicacionEquipo = t(20);
    // Each answer goes through its row's member pointer: "Sí" gives true, "No" false and anything
    // else none.
    for (std::size_t i = 0; i < preguntas().size(); ++i) e.*(preguntas()[i].campo) = respuestaComoBool(f.respuestas[i]);
    e.observacionesCarcasa = t(campo::carcasa);
    e.observacionesComponentes = t(campo::componentes);
    e.observacionesFuncionalidad = t(campo::funcionalidad);
    // The six accessory fields, positions 21 to 26, are collected in order with blanks dropped, so
    // "A", "", "B" give the list A, B.
    for (int n = campo::accesorio1; n < campo::accesorio1 + 6; ++n) {
        const QString a = f.textos[static_cast<std::size_t>(n)].trimmed();
        if (!a.isEmpty()) e.accesorios << a;
    }
    e.observacionesGenerales = t(campo::generales);
    // Without a photo, fotoEquipo keeps the model's default.
    if (f.foto) e.fotoEquipo = QString::fromLatin1(f.foto->toBase64());
    e.estadoRecepcion = f.estadoRecepcion.trimmed();
    // estadoEntrega starts as "Conforme" whatever the reception state is.
    e.estadoEntrega = QStringLiteral("Conforme");
    return e;
}

}  // namespace korvan::reglas_recepcion_individual
