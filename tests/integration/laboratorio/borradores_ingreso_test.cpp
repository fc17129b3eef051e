// The admission forms' drafts: one table for the request header, the items of a request and the
// walk-in reception.

#include "base_laboratorio.h"

#include "claves_json.h"

#include "repositories/borrador_ingreso_equipo_repository.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

using Repo = BorradorIngresoEquipoRepository;

// Fixture whose drafts repository works on the base's database. Every draft it stores carries only
// {"v": n}, so a group reads back as a list of "id:n" strings.
class BorradoresIngreso : public BaseLaboratorio {
protected:
    // Saving an id that already exists replaces its row. The first case relies on this.
    void guardar(const QString& id, const QString& grupo, std::int64_t indice, int v) {
        borradores.guardar({.id = id, .solicitudId = grupo, .indice = indice, .datos = Json{{"v", v}}});
    }
    // "id:v" of each draft of the group, in the order read.
    QStringList grupo(const QString& solicitudId) {
        QStringList r;
        for (const Json& b : borradores.obtenerPorSolicitud(solicitudId)) {
            // For a group with a row whose data are not a JSON object, obtenerPorSolicitud throws
            // ErrorFormato before this loop sees any draft. The failing cases expect exactly that.
            r << json::qs(b["id"].get<std::string>()) + u':' + QString::number(b["datos"]["v"].get<int>());
        }
        return r;
    }

    BorradorIngresoEquipoRepository borradores{db};
};

}  // namespace

TEST_F(BorradoresIngreso, LosCasosDeLosBorradoresDeUnGrupo) {
    const QString s1 = QStringLiteral("s1");
    // The header draft is its own group: it is saved with itself as the request id and index -1.
    const QString cabecera = Repo::idSolicitudInicial(QStringLiteral("u1"));
    const QString recepcion = Repo::idRecepcionIndividual(QStringLiteral("u1"));
    struct Caso {
        const char* nombre;
        std::function<void()> preparar;
        QString leido;
        QStringList esperado;
        bool falla = false;
    };
    const std::vector<Caso> casos = {
        {"el mismo id dos veces: una fila, el segundo contenido",
         [&] {
             guardar(Repo::idEquipo(s1, 1), s1, 0, 1);
             guardar(Repo::idEquipo(s1, 1), s1, 0, 2);
         },
         s1, {"s1-1:2"}},
        {"por índice ascendente",
         [&] {
             // Inserted out of order. The read must come back by index 0, 1, 2, which is s1-1,
             // s1-2, s1-3.
             guardar(Repo::idEquipo(s1, 3), s1, 2, 3);
             guardar(Repo::idEquipo(s1, 1), s1, 0, 1);
             guardar(Repo::idEquipo(s1, 2), s1, 1, 2);
         },
         s1, {"s1-1:1", "s1-2:2", "s1-3:3"}},
        {"borrar un grupo deja los demás",
         [&] {
             guardar(Repo::idEquipo(s1, 1), s1, 0, 1);
             guardar(Repo::idEquipo(QStringLiteral("s2"), 1), QStringLiteral("s2"), 0, 2);
             guardar(cabecera, cabecera, -1, 3);
             // The walk-in draft goes through the provider, which stores it under the walk-in
             // group. That group is the one read at the end of this case.
             proveedor.guardarBorradorIngreso({{"v", 4}}, recepcion);
             borradores.eliminarPorSolicitud(s1);
             // Deleting an unknown group or id is not an error and removes nothing.
             borradores.eliminarPorSolicitud(QStringLiteral("nadie"));
             borradores.eliminarPorId(QStringLiteral("nadie"));
             EXPECT_EQ(grupo(QStringLiteral("s2")), QStringList{"s2-1:2"});
             EXPECT_EQ(grupo(cabecera), QStringList{"SOLICITUD_INICIAL_u1:3"});
         },
         Repo::kGrupoRecepcionIndividual, {"RECEPCION_INDIVIDUAL_u1:4"}},
        {"un grupo sin filas", [] {}, s1, {}},
        {"datos que no son un objeto: el grupo no se lee",
         [&] {
             guardar(Repo::idEquipo(s1, 1), s1, 0, 1);
             // Raw insert of a second row whose data are an array. One bad row makes the whole
             // group unreadable, including the valid s1-1.
             db.ejecutar(QStringLiteral("INSERT INTO borradores_ingreso_equipos VALUES ('s1-2', 's1', 1, '[1,2]', 0)"));
         },
         s1, {}, true},
        {"datos que no son JSON: el grupo no se lee",
         [&] { db.ejecutar(QStringLiteral("INSERT INTO borradores_ingreso_equipos VALUES ('s1-1', 's1', 0, '{v:', 0)")); }, s1, {},
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Emptied before each case so no case sees another's rows.
        db.ejecutar(QStringLiteral("DELETE FROM borradores_ingreso_equipos"));
        c.preparar();
        if (c.falla) {
            EXPECT_THROW(grupo(c.leido), ErrorFormato);
        } else {
            EXPECT_EQ(grupo(c.leido), c.esperado);
        }
    }
}

TEST_F(BorradoresIngreso, LosDatosVuelvenIgualesConSuHoraYElDeRecepcionSeLeeComoObjetoONada) {
    const Json datos = {{"serial", " SN 1 "}, {"capacidad", 3000.5}, {"cantidadEquipos", 5}, {"activo", true},
                        {"equipoId", nullptr}, {"servicios", {"Calibración", "Otro"}}, {"anidado", {{"a", Json::array()}}}};
    borradores.guardar({.id = QStringLiteral("s1-1"), .solicitudId = QStringLiteral("s1"), .indice = 0, .datos = datos});
    ahora += 90'000'000;  // a minute and a half later
    // The same draft saved again later. actualizadoEn must report this second write, not the
    // first.
    borradores.guardar({.id = QStringLiteral("s1-1"), .solicitudId = QStringLiteral("s1"), .indice = 0, .datos = datos});
    const std::vector<Json> leidos = borradores.obtenerPorSolicitud(QStringLiteral("s1"));
    ASSERT_EQ(leidos.size(), 1u);
    // Each read draft has exactly these keys, in this order.
    EXPECT_EQ(claves(leidos[0]), (std::vector<std::string>{"id", "solicitudId", "indice", "datos", "actualizadoEn"}));
    // The data round-trip unchanged: padded strings, the fractional number, null and the nested
    // empty array included.
    EXPECT_EQ(leidos[0]["datos"], datos);
    EXPECT_EQ(leidos[0]["indice"], Json(0));
    EXPECT_EQ(leidos[0]["actualizadoEn"], "2025-03-01T08:01:30.000") << "la última escritura, hora local sin zona";
    // Data that are not an object are refused on save with ErrorArgumento. The read path instead
    // throws ErrorFormato for such rows.
    EXPECT_THROW(borradores.guardar({.id = QStringLiteral("x"), .solicitudId = QStringLiteral("s1"), .datos = Json::array()}),
                 ErrorArgumento);

    // The walk-in draft: the object, or nothing.
    const QString id = Repo::idRecepcionIndividual(std::nullopt);
    EXPECT_EQ(id, QStringLiteral("RECEPCION_INDIVIDUAL_SIN_USUARIO"));
    // Nothing is stored for the id yet, so it reads as nullopt.
    EXPECT_EQ(proveedor.obtenerBorradorIngreso(id), std::nullopt);
    proveedor.guardarBorradorIngreso(datos, id);
    EXPECT_EQ(proveedor.obtenerBorradorIngreso(id), datos);
    const auto fila = db.consultar(QStringLiteral("SELECT solicitud_id, indice FROM borradores_ingreso_equipos WHERE id = ?"), {id});
    // The walk-in draft sits in the shared walk-in group, at index 0.
    EXPECT_EQ(fila.front().texto(u"solicitud_id"), QStringLiteral("RECEPCION_INDIVIDUAL"));
    EXPECT_EQ(fila.front().entero(u"indice"), 0);
    // Once the stored data are corrupted to an array, the provider reads nullopt instead of
    // throwing.
    db.ejecutar(QStringLiteral("UPDATE borradores_ingreso_equipos SET datos = '[1]' WHERE id = ?"), {id});
    EXPECT_EQ(proveedor.obtenerBorradorIngreso(id), std::nullopt);
    // Deleting twice is harmless. The one row left is the s1-1 draft saved at the start of the
    // test.
    proveedor.eliminarBorradorIngreso(id);
    proveedor.eliminarBorradorIngreso(id);
    EXPECT_EQ(cuantas("borradores_ingreso_equipos"), 1);
}
