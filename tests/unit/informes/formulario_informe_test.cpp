// The service report form's values without widgets: what stored texts select again, the parts
// grouped by category, the draft text byte for byte and its restore.

#include "informes/borrador_informe.h"
#include "utils/errores.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

// Builds a QStringList from UTF-8 literals, so expected texts with accents such as "Programación"
// compare equal to what the readers return.
QStringList lista(std::initializer_list<const char*> textos) {
    QStringList r;
    for (const char* t : textos) r << QString::fromUtf8(t);
    return r;
}

// Each stored line is trimmed and matched against the offered activities. A line starting "Otro: "
// fills otraActividad, and one starting "Otros: " starts the free text and selects "Otros", even
// with nothing after the colon. In the third case the second "Otro:" text, "segunda", reaches
// neither otraActividad nor the free text.
TEST(LecturasInforme, TrabajosReconocidosOtroYTextoLibre) {
    // One case per stored text: the text as saved, then the selection, other activity and free
    // text that leerTrabajos must read back from it.
    const struct {
        const char* guardado;
        QStringList seleccionados;
        const char* otraActividad;
        // In the fourth case "  Prueba operativa  " is recognised after trimming. "Revisión de
        // cables" comes before the "Otros:" text and "dos" after it, giving "Revisión de
        // cables\nuno\ndos".
        const char* trabajo;
    } casos[] = {
        {"Limpieza general\nOtros: cambio de celda", lista({"Limpieza general", "Otros"}), "", "cambio de celda"},
        // Both lists' names, in the offered order first.
        {"Ajuste de varible\nSuministro de Repuestos\nAjuste de variable\nCambio de Repuestos\nProgramación de Frecuencia",
         lista({"Cambio de Repuestos", "Programación de Frecuencia", "Ajuste de variable", "Suministro de Repuestos",
                "Ajuste de varible"}),
         "", ""},
        {"Otro: Soldadura\nOtro: segunda\nOtros: libre", lista({"Otro", "Otros"}), "Soldadura", "libre"},
        // What nothing recognises goes to the free text in its order, never lost.
        {"Revisión de cables\n  Prueba operativa  \nOtros: uno\ndos", lista({"Prueba operativa", "Otros"}), "",
         "Revisión de cables\nuno\ndos"},
        {"Otros:", lista({"Otros"}), "", ""},
        {"", {}, "", ""},
    };
    // The stored text is streamed into each failure message, so a broken expectation names its
    // case.
    for (const auto& caso : casos) {
        // leerTrabajos takes an optional text. Both a missing value and an empty string give no
        // selection, as the last case and the nullopt check show.
        const LecturaTrabajos l = leerTrabajos(QString::fromUtf8(caso.guardado));
        EXPECT_EQ(l.seleccionados, caso.seleccionados) << caso.guardado;
        EXPECT_EQ(l.otraActividad, QString::fromUtf8(caso.otraActividad)) << caso.guardado;
        EXPECT_EQ(l.trabajo, QString::fromUtf8(caso.trabajo)) << caso.guardado;
    }
    EXPECT_TRUE(leerTrabajos(std::nullopt).seleccionados.isEmpty());

    // Saved again the way the save writes it, the free text does not grow.
    const LecturaTrabajos primera = leerTrabajos(QStringLiteral("Limpieza general\nOtros: cambio de celda"));
    // The first read yields "cambio de celda" without its prefix. Written back behind one "Otros:
    // ", it reads as the same text, so repeated load and save cycles do not pile up prefixes.
    const LecturaTrabajos segunda = leerTrabajos(QStringLiteral("Limpieza general\nOtros: ") + primera.trabajo);
    EXPECT_EQ(segunda.trabajo, primera.trabajo);
}

// leerRecomendaciones compares each line trimmed but returns the offered text itself, whitespace
// included. A line matching no offer becomes free text and selects "Otros". The third case lists
// "Otros" after "Evitar golpear el equipo." although the stored text never names it.
TEST(LecturasInforme, RecomendacionesComparanRecortadasYConservanElTextoOfrecido) {
    // Entries seven and eight of the offered list are used because their texts end in whitespace.
    // The assertions stop the test if the list changes so that the second case no longer exercises
    // the trimmed comparison.
    const QString ptt = opciones_informe::recomendaciones()[7];
    const QString perillas = opciones_informe::recomendaciones()[8];
    ASSERT_TRUE(ptt.endsWith(QStringLiteral("\t ")));
    ASSERT_TRUE(perillas.endsWith(u' '));
    const struct {
        QString guardado;
        QStringList seleccionadas;
        QString libre;
    } casos[] = {
        {QStringLiteral("Nivelar el equipo antes de su uso\nOtros:  Revisar nivel "),
         {QStringLiteral("Nivelar el equipo antes de su uso"), QStringLiteral("Otros")}, QStringLiteral("Revisar nivel")},
        {ptt + u'\n' + perillas, {ptt, perillas}, QString()},
        {QStringLiteral("Algo propio\nEvitar golpear el equipo."), {QStringLiteral("Evitar golpear el equipo."), QStringLiteral("Otros")},
         QStringLiteral("Algo propio")},
    };
    for (const auto& caso : casos) {
        // The free text after "Otros:" is trimmed: in the first case "  Revisar nivel " becomes
        // "Revisar nivel".
        const LecturaRecomendaciones l = leerRecomendaciones(caso.guardado);
        EXPECT_EQ(l.seleccionadas, caso.seleccionadas) << caso.guardado.toStdString();
        EXPECT_EQ(l.libre, caso.libre) << caso.guardado.toStdString();
    }
}

// Magnitudes are split on commas and blank entries vanish. An "Otro:" entry selects "Otro" and
// gives its trimmed text. "Viento", matching no offer, appears nowhere in the result. Selections
// come back in the offered order, so Temperatura comes first although it was stored after Pesaje.
TEST(LecturasInforme, MagnitudesYTiposDeServicio) {
    const LecturaMagnitudes m = leerMagnitudes(QStringLiteral("Pesaje, Otro:  Presión , Temperatura, , Viento"));
    EXPECT_EQ(m.seleccionadas, lista({"Temperatura", "Pesaje", "Otro"}));
    EXPECT_EQ(m.otra, QStringLiteral("Presión"));
    EXPECT_TRUE(leerMagnitudes(std::nullopt).seleccionadas.isEmpty());

    // Service types are only split and filtered for blanks. "Otro: revisión" stays one entry with
    // its text, unlike the magnitudes.
    EXPECT_TRUE(leerTiposServicio(QStringLiteral("  ")).isEmpty());
    EXPECT_EQ(leerTiposServicio(QStringLiteral("Garantía, Otro: revisión")), lista({"Garantía", "Otro: revisión"}));
}

// agruparRepuestos looks up each used part by inventory id and files it under that item's trimmed
// category, in the order the categories first appear. primera is that first category, or nullopt
// when nothing could be filed. alguno only reports whether any part was passed in.
TEST(LecturasInforme, RepuestosPorCategoria) {
    const std::vector<InventarioModel> inventario = {
        {.id = QStringLiteral("inv-1"), .categoria = QStringLiteral("  Pesaje ")},
        {.id = QStringLiteral("inv-2"), .categoria = QStringLiteral("   ")},
        {.id = QStringLiteral("inv-3"), .categoria = QStringLiteral("Eléctrico")},
    };
    // Builds a used part with only an inventory id and a quantity, the two fields the grouping
    // reads.
    const auto usado = [](const char* inventarioId, double cantidad) {
        return RepuestoUtilizadoModel{.inventarioId = QString::fromLatin1(inventarioId), .cantidad = cantidad};
    };
    // In the first case inv-1 first holds 1, then 2.5 replaces it rather than adding up to 3.5,
    // and rounds to 3; inv-3's 0.5 rounds to 1. The second case drops inv-2 for its blank category
    // and inv-9 because it is absent from the inventory.
    const struct {
        std::vector<RepuestoUtilizadoModel> usados;
        std::vector<RepuestosBloque::Categoria> categorias;
        std::optional<QString> primera;
        bool alguno;
    } casos[] = {
        // The later part of the same item wins, rounded half away from zero.
        {{usado("inv-1", 1), usado("inv-3", 0.5), usado("inv-1", 2.5)},
         {{QStringLiteral("Pesaje"), {{QStringLiteral("inv-1"), 3}}}, {QStringLiteral("Eléctrico"), {{QStringLiteral("inv-3"), 1}}}},
         QStringLiteral("Pesaje"),
         true},
        // Without an item or a category the part is left out, yet parts were used.
        {{usado("inv-2", 1), usado("inv-9", 1)}, {}, std::nullopt, true},
        {{}, {}, std::nullopt, false},
    };
    for (const auto& caso : casos) {
        const LecturaRepuestos l = agruparRepuestos(caso.usados, inventario);
        // The categories are compared as a whole, so their order is checked as well as their
        // contents.
        EXPECT_EQ(l.repuestos.categorias(), caso.categorias);
        EXPECT_EQ(l.primera, caso.primera);
        EXPECT_EQ(l.alguno, caso.alguno);
    }
}

// A form with one write-off not stored yet and one block with a photo and a part.
ValoresInforme valoresDePrueba() {
    // A fresh ValoresInforme already holds at least one equipment block, which front() below
    // relies on.
    ValoresInforme v;
    // The trailing blank survives into the draft text: the draft stores values as typed, without
    // trimming.
    v.trabajo = QStringLiteral("Calibración ");
    v.observaciones = QStringLiteral("Obs");
    v.recomendacionesSeleccionadas = {QStringLiteral("Otros")};
    // The write-off sets no id, make or reason. The expected draft writes these as null, null and
    // "", with the state "PENDIENTE".
    v.repuestosDadosDeBaja.push_back({.servicioId = QStringLiteral("srv-1"),
                                      .tecnicoId = QStringLiteral("tec-1"),
                                      .inventarioId = QStringLiteral("inv-1"),
                                      .codigo = QStringLiteral("R-1"),
                                      .nombre = QStringLiteral("Celda"),
                                      .unidad = QStringLiteral("Unidad"),
                                      .cantidad = 1.0,
                                      .fecha = FechaHora::local(2026, 3, 5, 9, 7, 3).sumarMicrosegundos(123456)});
    BloqueEquipo& b = v.bloques.front();
    b.nombre = QStringLiteral("Balanza");
    b.serial = QStringLiteral("S-1");
    b.serialInterno = QStringLiteral("No aplica");
    b.ubicacion = QStringLiteral("ubi-1");
    b.utilizaRepuestos = true;
    b.categoriaRepuesto = QStringLiteral("Pesaje");
    // establecer takes a category, an inventory id and a quantity, and becomes the nested object
    // {"Pesaje":{"inv-1":3}} in the draft.
    b.repuestos.establecer(QStringLiteral("Pesaje"), QStringLiteral("inv-1"), 3);
    // The photo carries bytes and a UTC time. The draft writes its time with milliseconds and "Z",
    // its ids and an empty block id, but not the bytes "abc".
    b.fotos.emplace_back(EvidenciaFotograficaModel{.id = QStringLiteral("ev-1"),
                                                   .intervencionId = QStringLiteral("srv-1"),
                                                   .foto = QByteArray("abc"),
                                                   .fecha = FechaHora::local(2026, 3, 5, 9, 7, 3).aUtc()});
    return v;
}

// The expected text fixes the key order, the "version":1 marker, "cantidad":1.0 with its decimal
// point, and local times with six fractional digits and no zone. It also fixes
// "estado":"Operativo" for a block that never set a state.
TEST(BorradorInforme, ElTextoEsElDeLaVersionUnoByteAByte) {
    const QByteArray esperado =
        R"({"version":1,"trabajo":"Calibración ","diagnostico":"","recomendaciones":"","observaciones":"Obs",)"
        R"("repuestosDadosDeBaja":[{"id":null,"servicioId":"srv-1","tecnicoId":"tec-1","inventarioId":"inv-1","codigo":"R-1",)"
        R"("nombre":"Celda","marca":null,"unidad":"Unidad","cantidad":1.0,"motivo":"","fecha":"2026-03-05T09:07:03.123456",)"
        R"("estado":"PENDIENTE"}],"recomendacionesSeleccionadas":["Otros"],"equipos":[{"nombre":"Balanza","marca":"",)"
        R"("modelo":"","serial":"S-1","serialInterno":"No aplica","capacidad":"","ubicacion":"ubi-1","trabajo":"",)"
        R"("observaciones":"","recomendaciones":"","sello":"","otroTipoServicio":"","otraActividad":"","otraMagnitud":"",)"
        R"("equipoId":null,"estado":"Operativo","requiereCertificado":false,"agregarOtro":false,"trabajosSeleccionados":[],)"
        R"("tiposServicio":[],"magnitudes":[],"recomendacionesSeleccionadas":[],"utilizaRepuestos":true,)"
        R"("categoriaRepuesto":"Pesaje","repuestos":{"Pesaje":{"inv-1":3}},"idEquipoNuevo":null,"fotos":[)"
        R"({"fecha":"2026-03-05T14:07:03.000Z","equipoIntervenidoId":"","intervencionId":"srv-1","id":"ev-1"}]}]})";
    // Both sides are turned into std::string, so a mismatch prints the two texts in full.
    EXPECT_EQ(textoBorrador(valoresDePrueba()).toStdString(), esperado.toStdString());
}

// A draft that is written, parsed and restored into an empty form writes back the identical text.
TEST(BorradorInforme, LoRestauradoSeEscribeIgualYLaFotoConservaSuIdSinBytes) {
    ValoresInforme original = valoresDePrueba();
    // idEquipoNuevo is held only as text, and the restore must bring it back unchanged.
    original.bloques.front().idEquipoNuevo = QStringLiteral("1772719623000001");
    EvidenciaFotograficaModel guardada{.id = QStringLiteral("foto-7"), .equipoIntervenidoId = QStringLiteral("ei-1"),
                                       .intervencionId = QStringLiteral("srv-1"), .foto = QByteArray("\x00\xff", 2),
                                       .fecha = FechaHora::local(2026, 1, 2, 3, 4, 5)};
    // A second photo with binary bytes and its own ids. Restoring must keep its id, block id and
    // date even though the text holds no bytes.
    original.bloques.front().fotos.emplace_back(guardada);
    ValoresInforme restaurado;
    // The third argument supplies the service and technician ids used where the draft lacks them.
    // The parse result is dereferenced directly, so the text must parse.
    restaurarBorrador(*json::parsear(QString::fromUtf8(textoBorrador(original))), restaurado, {QStringLiteral("srv-1"), {}});
    EXPECT_EQ(textoBorrador(restaurado), textoBorrador(original));
    EXPECT_EQ(restaurado.bloques.front().idEquipoNuevo, QStringLiteral("1772719623000001"));
    // Both photos come back, in their stored order.
    ASSERT_EQ(restaurado.bloques.front().fotos.size(), 2u);
    // The bytes are kept apart from the text: the photo comes back by its id, for the caller to fill.
    EvidenciaFotograficaModel sinBytes = guardada;
    sinBytes.foto = QByteArray();
    // foto() yields the model, which equals the stored one with empty bytes, so only the bytes
    // differ.
    EXPECT_EQ(restaurado.bloques.front().fotos[1].foto(), sinBytes);
    // The bytes are a null QByteArray, not merely an empty one, which tells a caller which photos
    // still need their bytes.
    EXPECT_TRUE(restaurado.bloques.front().fotos[1].foto().foto.isNull());
}

// Blocks are restored by index. A draft with more blocks than the form appends the rest; one with
// fewer overwrites only the leading blocks and leaves the others as loaded.
TEST(BorradorInforme, LosBloquesSeSobrescribenPorPosicionYSeAgreganLosQueFalten) {
    // Builds a version 2 draft of n blocks named "Borrador 1" up to "Borrador n", each in the
    // state "Fuera de servicio".
    const auto conEquipos = [](int n) {
        Json equipos = Json::array();
        for (int i = 1; i <= n; ++i) equipos.push_back(Json{{"nombre", "Borrador " + std::to_string(i)}, {"estado", "Fuera de servicio"}});
        return Json{{"version", 2}, {"equipos", equipos}};
    };
    ValoresInforme uno;
    // Three draft blocks give three form blocks, with the missing ones appended after the form's
    // own.
    restaurarBorrador(conEquipos(3), uno, {});
    ASSERT_EQ(uno.bloques.size(), 3u);
    EXPECT_EQ(uno.bloques[2].nombre, QStringLiteral("Borrador 3"));
    EXPECT_EQ(uno.bloques[2].estado, QStringLiteral("Fuera de servicio"));

    ValoresInforme tres;
    tres.bloques.resize(3);
    for (BloqueEquipo& b : tres.bloques) b.nombre = QStringLiteral("Cargado");
    // With one draft block only index 0 changes, so indexes 1 and 2 keep "Cargado".
    restaurarBorrador(conEquipos(1), tres, {});
    ASSERT_EQ(tres.bloques.size(), 3u);
    EXPECT_EQ(tres.bloques[0].nombre, QStringLiteral("Borrador 1"));
    EXPECT_EQ(tres.bloques[1].nombre, QStringLiteral("Cargado"));
    EXPECT_EQ(tres.bloques[2].nombre, QStringLiteral("Cargado"));

    // A block without "estado" has none, not "Operativo".
    ValoresInforme sinEstado;
    // A draft without a version key and with an empty block object still restores. The missing
    // "estado" clears the block's default state.
    restaurarBorrador(Json{{"equipos", Json::array({Json::object()})}}, sinEstado, {});
    EXPECT_EQ(sinEstado.bloques[0].estado, std::nullopt);
}

// The write-off lacks ids, quantity, state and make, and has an unreadable date. The photo has
// base64 "bytes", no id and an unreadable date, so each default path is taken.
TEST(BorradorInforme, ValoresPorDefectoDeBajasYFotos) {
    const Json borrador = Json::parse(R"({"repuestosDadosDeBaja":[{"inventarioId":"inv-1","fecha":"ayer"}],
        "equipos":[{"fotos":[{"bytes":"YWJj","fecha":"no es fecha"}]}]})");
    // The clock is read before and after restoring. Both unreadable dates fall back to the current
    // time, which must land between the two readings.
    const std::int64_t antes = reloj::microsegundosActuales();
    ValoresInforme v;
    // srv-1 and tec-1 fill the write-off's missing service and technician ids, and srv-1 also
    // fills the photo's service.
    restaurarBorrador(borrador, v, {QStringLiteral("srv-1"), QStringLiteral("tec-1")});
    const std::int64_t despues = reloj::microsegundosActuales();
    ASSERT_EQ(v.repuestosDadosDeBaja.size(), 1u);
    const RepuestoDadoDeBajaModel& baja = v.repuestosDadosDeBaja.front();
    EXPECT_EQ(baja.id, std::nullopt);
    EXPECT_EQ(baja.servicioId, QStringLiteral("srv-1"));
    EXPECT_EQ(baja.tecnicoId, QStringLiteral("tec-1"));
    EXPECT_EQ(baja.cantidad, 1.0);
    EXPECT_EQ(baja.estado, QStringLiteral("PENDIENTE"));
    EXPECT_EQ(baja.marca, std::nullopt);
    EXPECT_GE(baja.fecha.microsegundosDesdeEpoca(), antes);
    EXPECT_LE(baja.fecha.microsegundosDesdeEpoca(), despues);

    ASSERT_EQ(v.bloques.front().fotos.size(), 1u);
    // A photo of an earlier version's draft brings its bytes and gets an id of its own.
    const EvidenciaFotograficaModel& foto = v.bloques.front().fotos.front().foto();
    // This is an ASSERT because the next check dereferences the id.
    ASSERT_TRUE(foto.id);
    EXPECT_TRUE(foto.id->startsWith(QStringLiteral("ev-")));
    // The base64 "bytes" field is decoded into the photo's bytes.
    EXPECT_EQ(foto.foto, QByteArray("abc"));
    EXPECT_EQ(foto.intervencionId, QStringLiteral("srv-1"));
    EXPECT_EQ(foto.equipoIntervenidoId, QString());
    EXPECT_GE(foto.fecha.microsegundosDesdeEpoca(), antes);
    EXPECT_LE(foto.fecha.microsegundosDesdeEpoca(), despues);
}

// An unreadable quantity throws ErrorFormato partway through. Fields applied before it remain, and
// later blocks are not touched.
TEST(BorradorInforme, UnaCantidadIlegibleDetieneLaRestauracionConLoAnteriorPuesto) {
    const Json borrador = Json::parse(R"({"trabajo":"del borrador","equipos":[
        {"nombre":"Primero","repuestos":{"Pesaje":{"inv-1":2.9}}},
        {"nombre":"Segundo","repuestos":{"Pesaje":{"inv-1":"dos"}}},
        {"nombre":"Tercero"}]})");
    ValoresInforme v;
    v.bloques.resize(3);
    v.bloques[1].repuestos.establecer(QStringLiteral("Eléctrico"), QStringLiteral("inv-5"), 1);
    EXPECT_THROW(restaurarBorrador(borrador, v, {}), ErrorFormato);
    EXPECT_EQ(v.trabajo, QStringLiteral("del borrador"));
    // 2.9 in the draft reads as 2. The draft's quantities lose their fraction rather than being
    // rounded as agruparRepuestos rounds them.
    EXPECT_EQ(v.bloques[0].repuestos.cantidad(QStringLiteral("Pesaje"), QStringLiteral("inv-1")), 2);
    // The second block takes its name before its parts are read, so the name is set even though
    // the throw comes from that block.
    EXPECT_EQ(v.bloques[1].nombre, QStringLiteral("Segundo"));
    // The block's earlier parts stay, because the failed read left its parts as they were.
    EXPECT_EQ(v.bloques[1].repuestos.cantidad(QStringLiteral("Eléctrico"), QStringLiteral("inv-5")), 1);
    // The third block is never reached, so its name stays empty.
    EXPECT_EQ(v.bloques[2].nombre, QString());
}

}  // namespace
}  // namespace korvan
