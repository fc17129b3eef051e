#pragma once

// The API stand-in answering every send of the master data with {"status":"ok"}, the services
// the push handlers use, and helpers to script server lists.

#include "../usuarios/base_usuarios.h"

#include "services/usuario_documento_service.h"
#include "sync/despacho.h"

namespace korvan::pruebas {

class BaseEnvio : public BaseUsuarios {
protected:
    void SetUp() override {
        BaseUsuarios::SetUp();
        for (const char* ruta : {"/empresas.php", "/ubicaciones.php", "/contactos.php", "/horarios_empresas.php",
                                 "/usuarios_documentos.php"}) {
            for (const char* metodo : {"POST", "PUT", "DELETE"}) responder(metodo, ruta, {{"status", "ok"}});
        }
    }

    // An answer whose "data" is the list of these objects.
    static Json lista(std::initializer_list<Json> elementos) {
        Json data = Json::array();
        for (const Json& e : elementos) data.push_back(e);
        return {{"status", "ok"}, {"data", data}};
    }

    // A queued row of the endpoint as the push pass reads it.
    static SyncPendiente fila(const char* endpoint, const char* operacion, const Json& payload,
                              const char* registroId = "r1") {
        return {.id = QStringLiteral("q-") + registroId,
                .entidad = QStringLiteral("Entidad"),
                .registroId = registroId,
                .operacion = operacion,
                .endpoint = endpoint,
                .payload = json::texto(payload),
                .creadoEn = FechaHora::local(2025, 3, 1),
                .intentos = 0,
                .ultimoError = std::nullopt};
    }

    // The queued rows of an endpoint, in queue order: operation and payload.
    struct FilaEncolada {
        QString operacion;
        Json payload;
    };
    std::vector<FilaEncolada> colaDe(const char* endpoint) {
        std::vector<FilaEncolada> r;
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT operacion, payload FROM sync_pendientes WHERE endpoint = ? "
                                                            "ORDER BY rowid"),
                                             {QString::fromLatin1(endpoint)})) {
            r.push_back({*f.texto(u"operacion"), *json::parsear(*f.texto(u"payload"))});
        }
        return r;
    }

    // "METHOD /path" of every request so far.
    std::vector<std::string> peticiones() {
        std::vector<std::string> r;
        for (const PeticionRecibida& p : api.peticiones()) r.push_back(p.metodo + " " + p.ruta);
        return r;
    }

    std::unique_ptr<ApiClient> cliente = std::make_unique<ApiClient>(sesion);
    UsuarioDocumentoService documentos{*cliente};
};

}  // namespace korvan::pruebas
