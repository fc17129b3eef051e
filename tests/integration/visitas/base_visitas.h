#pragma once

// The stock fixture with the holders of what a visit produces, the push engine and helpers to
// read the queue rows of one endpoint and take a snapshot of the stock tables.

#include "../inventario/base_inventario.h"

#include "database/tablas/equipo_intervenidos.h"
#include "database/tablas/evidencias_fotograficas.h"
#include "providers/equipo_intervenido_provider.h"
#include "providers/evidencia_fotografica_provider.h"
#include "providers/repuesto_utilizado_provider.h"
#include "services/usuario_documento_service.h"
#include "sync/sync_manager.h"

namespace korvan::pruebas {

class BaseVisitas : public BaseInventario {
protected:
    void TearDown() override {
        api.liberar();
        BaseInventario::TearDown();
    }

    // "id OPERACION" of the queue rows of an endpoint, in table order.
    QStringList colaDe(const ModuloApi& modulo) {
        QStringList r;
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT id || ' ' || operacion AS v FROM sync_pendientes WHERE "
                                                            "endpoint = ? ORDER BY rowid"),
                                             {modulo.endpoint})) {
            r << f.texto(u"v").value_or(QString());
        }
        return r;
    }
    // Every row of the balances, movements and queue, as text: what a refused call must leave.
    QStringList existencias() {
        QStringList r;
        for (const char* tabla : {"inventarios_tecnicos", "movimientos_inventario", "sync_pendientes", "repuestos_utilizados"}) {
            for (const FilaSql& f : db.consultar(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QString::fromLatin1(tabla)))) {
                QStringList valores;
                for (const QString& columna : f.nombres()) valores << columna + u'=' + f.texto(columna).value_or(QStringLiteral("NULL"));
                r << QString::fromLatin1(tabla) + u':' + valores.join(u',');
            }
        }
        return r;
    }

    static RepuestoUtilizadoModel usado(const QString& inventario, double cantidad, std::optional<QString> id = std::nullopt,
                                        const QString& equipo = QStringLiteral("E1"), const QString& servicio = QStringLiteral("S")) {
        return {.id = std::move(id),
                .intervencionId = servicio,
                .equipoId = equipo,
                .inventarioId = inventario,
                .codigo = inventario,
                .nombre = QStringLiteral("Repuesto ") + inventario,
                .unidad = QStringLiteral("und"),
                .cantidad = cantidad};
    }
    // A part used stored as if it had reached the server (no queue row).
    void usadoEnTabla(const RepuestoUtilizadoModel& r) {
        fila(db.repuestosUtilizados(), {{"id", *r.id},
                                        {"intervencion_id", r.intervencionId},
                                        {"equipo_id", r.equipoId},
                                        {"inventario_id", r.inventarioId},
                                        {"cantidad", json::textoNumero(r.cantidad)}});
    }

    EquipoIntervenidoProvider equipos{db};
    EvidenciaFotograficaProvider fotos{db};
    RepuestoUtilizadoProvider usados{db};
    std::unique_ptr<ApiClient> clienteDocumentos = std::make_unique<ApiClient>(sesion);
    UsuarioDocumentoService documentos{*clienteDocumentos};
};

}  // namespace korvan::pruebas
