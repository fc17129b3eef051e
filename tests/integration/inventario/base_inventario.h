#pragma once

// A database with the queue hooks, the API stand-in, the user directory and the four holders of
// the spare-part stock (none loads at creation), with helpers that put parts, balances and
// write-offs into the tables and read back what a test compares.

#include "../clientes/base_clientes.h"

#include "database/tablas/inventarios.h"
#include "database/tablas/inventarios_tecnicos.h"
#include "database/tablas/movimientos_inventario.h"
#include "database/tablas/repuestos_dados_de_baja.h"
#include "database/tablas/repuestos_utilizados.h"
#include "providers/inventario_provider.h"
#include "providers/inventario_tecnico_provider.h"
#include "providers/movimientos_inventario_provider.h"
#include "providers/repuesto_dado_de_baja_provider.h"
#include "services/inventario_service.h"

namespace korvan::pruebas {

class BaseInventario : public BaseClientes {
protected:
    void parte(const QString& id, double stock, const QString& nombre = QStringLiteral("Filtro")) {
        fila(db.inventarios(), {{"id", id}, {"codigo", id}, {"nombre", nombre}, {"stock", json::textoNumero(stock)}});
    }
    void saldo(const QString& tecnico, const QString& parte, double cantidad, QString id = {}) {
        if (id.isEmpty()) id = tecnico + u'_' + parte;
        fila(db.inventariosTecnicos(),
             {{"id", id}, {"tecnico_id", tecnico}, {"inventario_id", parte}, {"cantidad", json::textoNumero(cantidad)}});
    }
    void baja(const QString& id, const QString& servicio, const QString& tecnico, const QString& parte, double cantidad,
              const QString& estado = QStringLiteral("PENDIENTE")) {
        fila(db.repuestosDadosDeBaja(), {{"id", id},
                                         {"servicio_id", servicio},
                                         {"tecnico_id", tecnico},
                                         {"inventario_id", parte},
                                         {"cantidad", json::textoNumero(cantidad)},
                                         {"estado", estado}});
    }
    // A queued row with its own payload.
    void encolarCon(const ModuloApi& modulo, const QString& id, const QString& registro, Json payload,
                    TipoOperacion operacion = TipoOperacion::crear) {
        repo.agregar({.endpoint = modulo.endpoint,
                      .entidad = modulo.entidad,
                      .operacion = operacion,
                      .id = id,
                      .payload = std::move(payload),
                      .registroId = registro});
    }

    // One value of one row, as text ("NULL" for a null, "-" without the row).
    QString valor(const QString& tabla, const QString& columna, const QString& id) {
        const auto f = db.consultar(QStringLiteral("SELECT %1 AS v FROM %2 WHERE id = ?").arg(columna, tabla), {id});
        if (f.empty()) return QStringLiteral("-");
        return f.front().texto(u"v").value_or(QStringLiteral("NULL"));
    }
    QString stockDe(const QString& id) { return valor(QStringLiteral("inventarios"), QStringLiteral("stock"), id); }
    QString saldoDe(const QString& id) { return valor(QStringLiteral("inventarios_tecnicos"), QStringLiteral("cantidad"), id); }
    // "id tipo cantidad" of every movement, sorted.
    QStringList movimientos() {
        QStringList r;
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT * FROM movimientos_inventario ORDER BY id"))) {
            r << f.texto(u"id").value_or(QString()) + u' ' + f.texto(u"tipo").value_or(QString()) + u' ' +
                     f.texto(u"cantidad").value_or(QString());
        }
        return r;
    }
    // The queued payload of a queue row (by queue id).
    Json payloadDe(const QString& id) {
        const auto f = db.consultar(QStringLiteral("SELECT payload FROM sync_pendientes WHERE id = ?"), {id});
        if (f.empty()) return Json();
        return json::parsear(f.front().texto(u"payload").value_or(QString())).value_or(Json());
    }
    // The queue ids, sorted.
    QStringList idsCola() { return idsDe(QStringLiteral("sync_pendientes")); }

    // The text form of what a synchronous call raises; "" when it returns.
    static QString falla(const std::function<void()>& llamada) {
        try {
            llamada();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    // The same user directory as the holders: a session of `rol`.
    void sesionDe(UserRole rol) { iniciarSesionComo(rol); }

    InventarioProvider inventario{db, usuarios};
    InventarioTecnicoProvider tecnicos{db, usuarios};
    MovimientosInventarioProvider movimientosLog{db};
    RepuestoDadoDeBajaProvider bajas{db};
    InventarioService servicio{db};
};

}  // namespace korvan::pruebas
