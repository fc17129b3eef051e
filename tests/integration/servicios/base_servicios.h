#pragma once

// The technical services over a database with the API stand-in: the holder (which does not start
// on its own here), the notifications it sends to, the push engine, a signed-in user, and the
// server's service objects the tests script.

#include "../clientes/base_clientes.h"

#include "providers/notificacion_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "repositories/servicio_tecnico_repository.h"
#include "repositories/sync_versiones_repository.h"
#include "services/api/api_client.h"
#include "services/usuario_documento_service.h"
#include "sync/sync_manager.h"

namespace korvan::pruebas {

class BaseServicios : public BaseClientes {
protected:
    void TearDown() override {
        api.liberar();
        BaseClientes::TearDown();
    }

    // A service as the new-service form builds it (no id: the store gives one).
    static ServicioTecnicoModel nuevo(const QString& tecnicoId = QStringLiteral("t-1")) {
        return {.empresaId = QStringLiteral("e1"),
                .ubicacionId = QStringLiteral("u1"),
                .contactoId = QStringLiteral("c1"),
                .tecnicoId = tecnicoId,
                .fecha = FechaHora::local(2025, 3, 5, 8, 30),
                .usuarioCreacion = QStringLiteral("u-1"),
                .tipoServicio = QStringLiteral("Calibración"),
                .equiposProgramados = {Json{{"tipo", "Balanza"}, {"cantidad", 2}}}};
    }

    // The server's object of a service (snake_case), as `s` describes it, with its consecutive,
    // order number and version.
    static Json delServidor(const ServicioTecnicoModel& s, const QString& consecutivo, const Json& version = nullptr,
                            const std::optional<QString>& ots = std::nullopt) {
        const Json c = s.cuerpoPeticion();
        Json o = {{"id", c["id"]},
                  {"consecutivo", json::utf8(consecutivo)},
                  {"empresa_id", c["empresaId"]},
                  {"ubicacion_id", c["ubicacionId"]},
                  {"contacto_id", c["contactoId"]},
                  {"tecnico_id", c["tecnicoId"]},
                  {"fecha", c["fecha"]},
                  {"fecha_inicio", c["fechaInicio"]},
                  {"usuario_creacion", c["usuarioCreacion"]},
                  {"tipo_servicio", c["tipoServicio"]},
                  {"prioridad", c["prioridad"]},
                  {"estado", c["estado"]},
                  {"observaciones", c["observaciones"]},
                  {"requiere_certificado", s.requiereCertificado ? 1 : 0},
                  {"requiere_informe", s.requiereInforme ? 1 : 0},
                  {"equipos_ids", c["equiposIds"]},
                  {"equipos_programados", c["equiposProgramados"]}};
        if (ots) o["ots"] = json::utf8(*ots);
        if (!version.is_null()) o["version"] = version;
        return o;
    }
    static Json datos(const Json& servicio) { return {{"status", "ok"}, {"data", servicio}}; }

    std::optional<ServicioTecnicoModel> local(const QString& id) { return ServicioTecnicoRepository(db).obtenerServicioPorId(id); }
    std::optional<std::int64_t> versionBase(const QString& id) { return SyncVersionesRepository(db).versionBase(id); }

    // The fields of the last request to the services' endpoint, in the order sent.
    CamposFormulario ultimoFormulario(const std::string& metodo) {
        const std::vector<PeticionRecibida> peticiones = api.peticionesA("/servicios_tecnicos.php");
        for (auto it = peticiones.rbegin(); it != peticiones.rend(); ++it) {
            if (it->metodo == metodo) return camposFormulario(it->cuerpo);
        }
        return {};
    }
    static std::string campo(const CamposFormulario& campos, const std::string& nombre) {
        for (const auto& [clave, valor] : campos) {
            if (clave == nombre) return valor;
        }
        return "<ausente>";
    }

    void pasada() { runSync(motor.sincronizarPendientes(true)); }

    // The text form of what a synchronous step raises; "" when it completes.
    static QString fallo(const std::function<void()>& paso) {
        try {
            paso();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    // The queue rows of the services' endpoint: "id OPERACION".
    QStringList colaServicios() {
        QStringList r;
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT id || ' ' || operacion AS v FROM sync_pendientes WHERE "
                                                            "endpoint = 'servicios_tecnicos.php' ORDER BY rowid"))) {
            r << f.texto(u"v").value_or(QString());
        }
        return r;
    }
    std::optional<QString> errorEnCola(const QString& id) {
        const auto f = db.consultar(QStringLiteral("SELECT ultimo_error AS e FROM sync_pendientes WHERE id = ?"), {id});
        return f.empty() ? std::nullopt : f.front().texto(u"e");
    }

    NotificacionProvider notificaciones{db};
    ServicioTecnicoProvider servicios{db, notificaciones, usuarios, false};
    std::unique_ptr<ApiClient> clienteDocumentos = std::make_unique<ApiClient>(sesion);
    UsuarioDocumentoService documentos{*clienteDocumentos};
    SyncManager motor{db, contexto, documentos};
};

}  // namespace korvan::pruebas
