#pragma once

// A database with the queue hooks, the API stand-in, a signed-in user and the holders of the
// client master data (none of them downloads at construction), plus a way to put a row into any
// table giving only the columns a test cares about.

#include "../usuarios/base_usuarios.h"

#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_provider.h"
#include "providers/horario_empresa_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"

#include <QSignalSpy>

#include <map>

namespace korvan::pruebas {

class BaseClientes : public BaseUsuarios {
protected:
    void iniciarSesionComo(UserRole rol) {
        UserModel u;
        u.id = QStringLiteral("usuario-") + nombreRol(rol);
        u.nombre = QStringLiteral("Prueba");
        u.usuario = u.id;
        u.rol = rol;
        runSync(usuarios.iniciarSesion(u, {}));
    }

    // Inserts one row: the given columns, and a plain value for every other column that
    // requires one ("x", 0, 0.0, false, the epoch, one byte). A value "NULL" stores NULL.
    void fila(const TablaBase& tabla, std::map<QString, QString> valores) {
        QStringList columnas, marcas;
        std::vector<ValorSql> datos;
        for (const DescripcionColumna& c : tabla.descripcion().columnas) {
            const auto dado = valores.find(c.nombre);
            ValorSql v;
            if (dado != valores.end()) {
                if (dado->second != QStringLiteral("NULL")) v = dado->second;
                valores.erase(dado);
            } else if (!c.requeridaAlInsertar()) {
                continue;
            } else {
                switch (c.tipo) {
                case TipoColumna::Texto: v = QStringLiteral("x"); break;
                case TipoColumna::Real: v = 0.0; break;
                case TipoColumna::Bytes: v = QByteArray("b"); break;
                default: v = std::int64_t{0}; break;
                }
            }
            columnas << c.nombre;
            marcas << QStringLiteral("?");
            datos.push_back(v);
        }
        ASSERT_TRUE(valores.empty()) << "columnas desconocidas en " << tabla.nombreTabla().toStdString();
        db.ejecutar(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(tabla.nombreTabla(), columnas.join(u','), marcas.join(u',')),
                    datos);
    }

    // The keys left in a table, sorted.
    QStringList idsDe(const QString& tabla, const QString& columna = QStringLiteral("id")) {
        QStringList ids;
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT %1 AS k FROM %2 ORDER BY 1").arg(columna, tabla))) {
            ids << f.texto(u"k").value_or(QStringLiteral("NULL"));
        }
        return ids;
    }

    // "endpoint registro operacion" of every queue row, sorted.
    QStringList cola() {
        QStringList r;
        for (const FilaSql& f : db.consultar(QStringLiteral(
                 "SELECT endpoint || ' ' || registro_id || ' ' || operacion AS v FROM sync_pendientes ORDER BY 1"))) {
            r << f.texto(u"v").value_or(QString());
        }
        return r;
    }

    void encolar(const QString& endpoint, const QString& entidad, const QString& registro,
                 TipoOperacion operacion = TipoOperacion::crear) {
        repo.agregar({.endpoint = endpoint,
                      .entidad = entidad,
                      .operacion = operacion,
                      .id = entidad + u'_' + registro + u'_' + textoOperacion(operacion),
                      .payload = Json{{"id", json::utf8(registro)}},
                      .registroId = registro});
    }

    static EmpresaModel empresa(std::optional<QString> id, const QString& nit, const QString& nombre = QStringLiteral("Básculas")) {
        return {.id = std::move(id), .nombre = nombre, .nit = nit, .fechaCreacion = FechaHora::local(2025, 1, 2, 3, 4, 5)};
    }

    UserProvider usuarios{db, {}};
    EmpresaProvider empresas{db, usuarios, false};
    UbicacionProvider ubicaciones{db};
    ContactoProvider contactos{db};
    HorarioEmpresaProvider horarios{db};
};

}  // namespace korvan::pruebas
