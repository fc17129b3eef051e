/*
 * Reads the server's handled instruments and their photos, and deletes handled instruments by id.
 * Instrument lists go through listarSiHay and EquipoIntervenidoModel::desdeApi. Photo lists are
 * read element by element by fotoDelServidor, which skips incomplete entries but fails the whole
 * call on a bad date or bad Base64. A deletion returns a built ok object in place of the server's
 * answer.
 */
#include "services/servicios_visita.h"

#include "utils/errores.h"

namespace korvan {

namespace {

// One element of the photo list; none for an element to skip.
std::optional<EvidenciaFotograficaModel> fotoDelServidor(const Json& elemento, const QString& equipoPedido) {
    // The text form is read, so a numeric id counts; a missing id gives the empty text, and the
    // element is skipped.
    const QString id = json::textoFormaDe(elemento, "id").value_or(QString());
    const Json* foto = json::miembro(elemento, "foto");
    // An element is skipped without error when it has no id or when its "foto" is missing, not a
    // string, or an empty string.
    if (id.isEmpty() || !foto || !foto->is_string() || foto->get_ref<const std::string&>().empty()) return std::nullopt;
    const std::optional<FechaHora> fecha = FechaHora::parsear(json::textoFormaDe(elemento, "fecha").value_or(QString()));
    // The date is checked before the photo is decoded, so an entry with both faults reports the
    // date.
    if (!fecha) throw ErrorFormato(QStringLiteral("Fecha inválida en evidencia ") + id + u'.');
    // With AbortOnBase64DecodingErrors, an invalid character makes the decoding fail instead of
    // being ignored.
    const QByteArray::FromBase64Result bytes = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(foto->get_ref<const std::string&>()), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes) throw ErrorFormato(QStringLiteral("Foto inválida en evidencia ") + id + u'.');
    // The first key's text is preferred, and the second is read only when the first gives none.
    const auto primero = [&elemento](const char* a, const char* b) {
        std::optional<QString> t = json::textoFormaDe(elemento, a);
        return t ? t : json::textoFormaDe(elemento, b);
    };
    return EvidenciaFotograficaModel{.id = id,
                                     .equipoIntervenidoId = primero("equipo_intervenido_id", "equipoIntervenidoId").value_or(equipoPedido),
                                     .intervencionId = primero("intervencion_id", "intervencionId").value_or(QString()),
                                     .foto = *bytes,
                                     .fecha = *fecha};
}

}  // namespace

QCoro::Task<std::vector<EquipoIntervenidoModel>> EquipoIntervenidoService::obtenerPorIntervencion(QString intervencionId) {
    // Listing and reading are two awaited steps, the second with EquipoIntervenidoModel::desdeApi.
    auto consulta = _cliente.listarSiHay({{QStringLiteral("intervencionId"), intervencionId}});
    std::vector<Json> objetos = co_await std::move(consulta);
    auto lectura = ClienteModulo::leerComo(std::move(objetos), &EquipoIntervenidoModel::desdeApi);
    co_return co_await std::move(lectura);
}

QCoro::Task<Json> EquipoIntervenidoService::eliminarMapaEnApi(Json payload) {
    const QString id = json::textoFormaDe(payload, "id").value_or(QString());
    if (id.isEmpty()) throw ErrorArgumento(QStringLiteral("No se puede eliminar un equipo intervenido sin id."));
    auto envio = _cliente.delete_({{QStringLiteral("id"), id}});
    co_await std::move(envio);
    // The returned id is the payload id's text form, sent as UTF-8 text; the server's own answer
    // is not consulted.
    co_return Json{{"status", "ok"}, {"id", json::utf8(id)}};
}

QCoro::Task<std::vector<EvidenciaFotograficaModel>> EvidenciaFotograficaService::obtenerPorEquipoIntervenidoDesdeApi(
    QString equipoIntervenidoId) {
    auto consulta = _cliente.get({{QStringLiteral("equipoIntervenidoId"), equipoIntervenidoId}});
    const Json respuesta = co_await std::move(consulta);
    const Json* datos = json::miembro(respuesta, "data");
    // Unlike the instrument list, an answer without a list is an ErrorFormato here rather than an
    // empty result.
    if (!datos || !datos->is_array()) throw ErrorFormato(QStringLiteral("La API no devolvió una lista de evidencias."));
    std::vector<EvidenciaFotograficaModel> fotos;
    for (const Json& elemento : *datos) {
        // Non-object elements are skipped before fotoDelServidor, which reads only objects.
        if (!elemento.is_object()) continue;
        // The requested id is passed as the fallback instrument for elements that do not name one.
        std::optional<EvidenciaFotograficaModel> foto = fotoDelServidor(elemento, equipoIntervenidoId);
        if (foto) fotos.push_back(std::move(*foto));
    }
    co_return fotos;
}

}  // namespace korvan
