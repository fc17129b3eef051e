// What the final save makes of an equipment block (the handled instrument, the catalogue
// instrument created or updated, the report) and the rules of the form's parts: categories and
// parts offered from the balances, the damaged-parts search and quantities, the serial lookup.

#include "informes/mapeo_bloque.h"
#include "informes/reglas_informe.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

// Builds a QStringList from UTF-8 literals, so accented expectations compare equal.
QStringList listaMapeo(std::initializer_list<const char*> textos) {
    QStringList r;
    for (const char* t : textos) r << QString::fromUtf8(t);
    return r;
}

// A null pointer gives nullopt, and any other text, even an empty one, gives a value. The expected
// optional results are written with it.
std::optional<QString> textoOpcional(const char* t) { return t ? std::optional(QString::fromUtf8(t)) : std::nullopt; }

// A service holding the fields the mappings copy: its id, company, location, date and service
// type.
ServicioTecnicoModel servicioMapeo() {
    ServicioTecnicoModel s;
    s.id = QStringLiteral("srv-1");
    s.empresaId = QStringLiteral("emp-1");
    s.ubicacionId = QStringLiteral("ubi-1");
    s.fecha = FechaHora::local(2026, 3, 5, 8);
    s.tipoServicio = QStringLiteral("Mantenimiento");
    return s;
}

// listaConOtro joins the chosen entries with ", " in their chosen order. It removes "Otro" from
// its place and appends "Otro: " plus the trimmed text last, but ignores that text when "Otro" is
// not chosen.
TEST(MapeoBloque, ListasConOtroYLineasDeActividadesYRecomendaciones) {
    // Magnitudes and service types share one rule: ", " between entries, "Otro: " last.
    const struct {
        // Trace of the second case: "Humedad", "Otro", "Pesaje" with "  Presión " gives "Humedad,
        // Pesaje" followed by ", Otro: Presión". In the third case the blank text drops "Otro"
        // altogether, leaving "Temperatura".
        QStringList elegidas;
        const char* otro;
        // nullopt means nothing is stored: an empty selection gives nullopt even when an other
        // text is typed.
        std::optional<QString> esperado;
    } listas[] = {
        {{}, "Presión", std::nullopt},
        {listaMapeo({"Humedad", "Otro", "Pesaje"}), "  Presión ", textoOpcional("Humedad, Pesaje, Otro: Presión")},
        {listaMapeo({"Temperatura", "Otro"}), "   ", textoOpcional("Temperatura")},
        // "Otro" alone with a blank text: an empty text, not nothing.
        {listaMapeo({"Otro"}), "", textoOpcional("")},
        {listaMapeo({"Garantía"}), "ignorado", textoOpcional("Garantía")},
    };
    for (const auto& c : listas) EXPECT_EQ(mapeo_bloque::listaConOtro(c.elegidas, QString::fromUtf8(c.otro)), c.esperado) << c.otro;

    // trabajoRealizado writes one line per chosen activity, then "Otro: " with the trimmed other
    // activity, then "Otros: " with the trimmed free text. The chosen order does not change this:
    // "Otros" listed first still comes last.
    const struct {
        QStringList elegidos;
        const char* otra;
        const char* trabajo;
        // Unlike listaConOtro, a selection of only "Otro" and "Otros" with blank texts yields
        // nullopt rather than an empty text.
        std::optional<QString> esperado;
    } trabajos[] = {
        {{}, "x", "y", std::nullopt},
        {listaMapeo({"Otros", "Limpieza general", "Otro"}), " Soldadura ", " ajuste fino ",
         textoOpcional("Limpieza general\nOtro: Soldadura\nOtros: ajuste fino")},
        // "Otros:" and "Otro:" lines are absent when their text is empty.
        {listaMapeo({"Otro", "Otros"}), "", "  ", std::nullopt},
        {listaMapeo({"Prueba operativa", "Otros"}), "", "", textoOpcional("Prueba operativa")},
    };
    // Only the three fields that trabajoRealizado reads are set on a fresh block.
    for (const auto& c : trabajos) {
        BloqueEquipo b;
        b.trabajosSeleccionados = c.elegidos;
        b.otraActividad = QString::fromUtf8(c.otra);
        b.trabajo = QString::fromUtf8(c.trabajo);
        EXPECT_EQ(mapeo_bloque::trabajoRealizado(b), c.esperado) << c.otra;
    }

    // Recommendations keep the offered text (the eighth ends in a tab and a blank); the report's
    // are trimmed as a whole.
    const QString octava = opciones_informe::recomendaciones()[7];
    BloqueEquipo b;
    b.recomendacionesSeleccionadas = {QStringLiteral("Otros"), octava};
    b.recomendaciones = QStringLiteral(" revisar cable ");
    // "Otros", though chosen first, is written last, and its free text " revisar cable " is
    // trimmed to "revisar cable".
    EXPECT_EQ(mapeo_bloque::recomendaciones(b), octava + QStringLiteral("\nOtros: revisar cable"));
    b.recomendaciones.clear();
    // With the free text cleared, the "Otros" line disappears instead of becoming "Otros: ".
    EXPECT_EQ(mapeo_bloque::recomendaciones(b), octava);
    ValoresInforme v;
    v.recomendacionesSeleccionadas = {octava};
    // recomendacionesInforme trims the joined result, so the trailing tab and blank are lost only
    // at the report level.
    EXPECT_EQ(mapeo_bloque::recomendacionesInforme(v), octava.trimmed());
    v.recomendacionesSeleccionadas = {QStringLiteral("Otros")};
    // "Otros" alone with no free text leaves no line, so the report gets nullopt.
    EXPECT_EQ(mapeo_bloque::recomendacionesInforme(v), std::nullopt);
}

// equipoIntervenido builds the handled-instrument record from the block, the service, the record
// id and the catalogue id. Block texts are trimmed and blank ones become nullopt.
TEST(MapeoBloque, EquipoIntervenidoDesdeElBloque) {
    BloqueEquipo b;
    b.serial = QStringLiteral("  SN-1 ");
    b.serialInterno = QStringLiteral("LX-9");
    b.nombre = QStringLiteral(" Balanza ");
    b.marca = QStringLiteral("Ohaus");
    b.modelo = QStringLiteral("PX224");
    b.ubicacion = QStringLiteral("ubi-1");
    b.requiereCertificado = true;
    // A block with no state maps to "Operativo".
    b.estado = std::nullopt;
    b.tiposServicio = {QStringLiteral("Garantía")};
    // The last two arguments become the record id and equipoId. Date, intervention id and type
    // come from the service.
    const EquipoIntervenidoModel e = mapeo_bloque::equipoIntervenido(b, servicioMapeo(), QStringLiteral("ei-1"), QStringLiteral("cat-1"));
    EXPECT_EQ(e.id, QStringLiteral("ei-1"));
    EXPECT_EQ(e.intervencionId, QStringLiteral("srv-1"));
    EXPECT_EQ(e.fechaIntervencion, FechaHora::local(2026, 3, 5, 8));
    EXPECT_EQ(e.tipoIntervencion, QStringLiteral("Mantenimiento"));
    EXPECT_EQ(e.equipoId, QStringLiteral("cat-1"));
    EXPECT_EQ(e.nombre, QStringLiteral("Balanza"));
    EXPECT_EQ(e.serial, QStringLiteral("SN-1"));
    // A serial given: the internal serial is "No aplica", whatever was typed.
    EXPECT_EQ(e.serialInterno, QStringLiteral("No aplica"));
    EXPECT_EQ(e.estadoEquipo, QStringLiteral("Operativo"));
    EXPECT_EQ(e.tipoServicioRealizado, QStringLiteral("Garantía"));
    EXPECT_EQ(e.magnitudVariable, std::nullopt);
    EXPECT_EQ(e.capacidad, std::nullopt);
    EXPECT_EQ(e.selloServicio, std::nullopt);
    EXPECT_EQ(e.observaciones, std::nullopt);
    EXPECT_EQ(e.trabajoRealizado, std::nullopt);
    EXPECT_TRUE(e.requiereCertificado);

    // Blanking the serial gives nullopt and lets the typed internal serial "LX-9" through.
    // Capacity and seal, now set, appear trimmed.
    b.serial = QStringLiteral("   ");
    b.capacidad = QStringLiteral(" 0-220 g ");
    b.sello = QStringLiteral("44");
    b.estado = QStringLiteral("Fuera de servicio");
    const EquipoIntervenidoModel sinSerial = mapeo_bloque::equipoIntervenido(b, servicioMapeo(), QStringLiteral("ei-1"), QStringLiteral("cat-1"));
    EXPECT_EQ(sinSerial.serial, std::nullopt);
    EXPECT_EQ(sinSerial.serialInterno, QStringLiteral("LX-9"));
    EXPECT_EQ(sinSerial.capacidad, QStringLiteral("0-220 g"));
    EXPECT_EQ(sinSerial.selloServicio, QStringLiteral("44"));
    EXPECT_EQ(sinSerial.estadoEquipo, QStringLiteral("Fuera de servicio"));
}

// equipoNuevo creates the catalogue entry from the block. It takes company and location from the
// service and the entry's id from its last argument.
TEST(MapeoBloque, EquipoDelCatalogoCreadoOActualizado) {
    BloqueEquipo b;
    b.serial = QStringLiteral("SN-7");
    b.nombre = QStringLiteral("Termómetro");
    b.marca = QStringLiteral("Fluke");
    b.modelo = QStringLiteral("52 II");
    b.estado = QStringLiteral("Requiere revisión");
    b.observaciones = QStringLiteral(" golpe ");
    const EquipoModel nuevo = mapeo_bloque::equipoNuevo(b, servicioMapeo(), QStringLiteral("1741000123456789"));
    EXPECT_EQ(nuevo.id, QStringLiteral("1741000123456789"));
    // The internal code is "EQ-" plus the id's last six characters: "1741000123456789" gives
    // "EQ-456789".
    EXPECT_EQ(nuevo.codigoInterno, QStringLiteral("EQ-456789"));
    EXPECT_EQ(nuevo.empresaId, QStringLiteral("emp-1"));
    EXPECT_EQ(nuevo.ubicacionId, QStringLiteral("ubi-1"));
    EXPECT_EQ(nuevo.tipo, QStringLiteral("Equipo"));
    EXPECT_EQ(nuevo.serial, QStringLiteral("SN-7"));
    // A serial is given, so the internal serial is "No aplica", as for the handled instrument.
    EXPECT_EQ(nuevo.serialInterno, QStringLiteral("No aplica"));
    EXPECT_EQ(nuevo.estado, QStringLiteral("Requiere revisión"));
    EXPECT_EQ(nuevo.observaciones, QStringLiteral("golpe"));
    // Capacity, left blank on the block, and fabricante both stay nullopt.
    EXPECT_EQ(nuevo.capacidad, std::nullopt);
    EXPECT_EQ(nuevo.fabricante, std::nullopt);

    // An update replaces serial and capacity only when typed; the rest of the record stays.
    EquipoModel existente;
    existente.id = QStringLiteral("cat-1");
    existente.empresaId = QStringLiteral("emp-9");
    existente.codigoInterno = QStringLiteral("EQ-0001");
    existente.serial = QStringLiteral("VIEJO");
    existente.serialInterno = QStringLiteral("LX-1");
    existente.capacidad = QStringLiteral("10 kg");
    existente.fabricante = QStringLiteral("Acme");
    existente.estado = QStringLiteral("Activo");
    // Blank serial and capacity keep "VIEJO" and "10 kg", and the typed internal serial "LX-2"
    // replaces "LX-1". A typed serial replaces both values trimmed and forces the internal serial
    // to "No aplica".
    const struct {
        const char* serial;
        const char* interno;
        const char* capacidad;
        std::optional<QString> serialEsperado;
        QString internoEsperado;
        std::optional<QString> capacidadEsperada;
    } casos[] = {
        {"", "LX-2", "", textoOpcional("VIEJO"), QStringLiteral("LX-2"), textoOpcional("10 kg")},
        {" NUEVO ", "LX-2", " 20 kg ", textoOpcional("NUEVO"), QStringLiteral("No aplica"), textoOpcional("20 kg")},
    };
    for (const auto& c : casos) {
        // Each case starts from a copy of the block above, so name and state are the same in both.
        BloqueEquipo e = b;
        e.serial = QString::fromUtf8(c.serial);
        e.serialInterno = QString::fromUtf8(c.interno);
        e.capacidad = QString::fromUtf8(c.capacidad);
        const EquipoModel r = mapeo_bloque::equipoActualizado(e, existente);
        EXPECT_EQ(r.serial, c.serialEsperado) << c.serial;
        EXPECT_EQ(r.serialInterno, c.internoEsperado) << c.serial;
        EXPECT_EQ(r.capacidad, c.capacidadEsperada) << c.serial;
        // The name comes from the block. Code, company, maker and state come from the record:
        // "Activo", not the block's "Requiere revisión".
        EXPECT_EQ(r.nombre, QStringLiteral("Termómetro"));
        EXPECT_EQ(r.codigoInterno, QStringLiteral("EQ-0001"));
        EXPECT_EQ(r.empresaId, QStringLiteral("emp-9"));
        EXPECT_EQ(r.fabricante, QStringLiteral("Acme"));
        EXPECT_EQ(r.estado, QStringLiteral("Activo"));
        // The block's " golpe " does not reach the updated record, whose observations stay unset.
        EXPECT_EQ(r.observaciones, std::nullopt);
    }
}

// informe builds the general report from the form values and the service. Consecutive and work
// order come from the service, texts are trimmed, and a blank work text gives an empty text rather
// than nullopt.
TEST(MapeoBloque, InformeConLosTextosDelFormulario) {
    ValoresInforme v;
    v.trabajo = QStringLiteral("  ");
    v.diagnostico = QStringLiteral(" sin novedad ");
    v.recomendacionesSeleccionadas = {QStringLiteral("Nivelar el equipo antes de su uso"), QStringLiteral("Otros")};
    v.recomendaciones = QStringLiteral(" revisar ");
    ServicioTecnicoModel s = servicioMapeo();
    s.consecutivo = QStringLiteral("SRV-0142");
    s.ots = QStringLiteral("OT-9");
    const InformeGeneralModel i = mapeo_bloque::informe(v, s, QStringLiteral("inf-1"));
    EXPECT_EQ(i.servicioId, QStringLiteral("srv-1"));
    EXPECT_EQ(i.consecutivo, QStringLiteral("SRV-0142"));
    EXPECT_EQ(i.ots, QStringLiteral("OT-9"));
    EXPECT_EQ(i.trabajoRealizado, QString());
    EXPECT_EQ(i.diagnostico, QStringLiteral("sin novedad"));
    // The selected recommendations come first, then "Otros: " with the trimmed free text, joined
    // by line feeds.
    EXPECT_EQ(i.recomendaciones, QStringLiteral("Nivelar el equipo antes de su uso\nOtros: revisar"));
    // A new report starts in "En Proceso" and is not marked as sent to the client.
    EXPECT_EQ(i.estado, QStringLiteral("En Proceso"));
    EXPECT_FALSE(i.enviadoCliente);
}

// An inventory item. A null id leaves the id unset, and the unit "und" shows up in the
// damaged-parts message below.
InventarioModel repuestoMapeo(const char* id, const char* nombre, const char* categoria, const char* codigo = "") {
    InventarioModel r;
    if (id) r.id = QString::fromUtf8(id);
    r.nombre = QString::fromUtf8(nombre);
    r.categoria = QString::fromUtf8(categoria);
    r.codigo = QString::fromUtf8(codigo);
    r.unidad = QStringLiteral("und");
    return r;
}

// A balance of the item held by technician tec-1.
InventarioTecnicoModel saldoMapeo(const char* id, double cantidad) {
    InventarioTecnicoModel s;
    s.inventarioId = QString::fromUtf8(id);
    s.tecnicoId = QStringLiteral("tec-1");
    s.cantidad = cantidad;
    return s;
}

// Categories are offered from items with a positive balance or chosen on the block, trimmed. The
// blank category of i4 and the item without an id are not offered.
TEST(ReglasInforme, CategoriasYRepuestosOfrecidosPorSaldoYSeleccion) {
    const std::vector<InventarioModel> inventario{
        repuestoMapeo("i1", "Celda", " pesaje "),       repuestoMapeo("i2", "Batería", "energía"),   repuestoMapeo("i3", "Cable", "Energía"),
        repuestoMapeo("i4", "Sonda", "  "),             repuestoMapeo(nullptr, "Sin id", "Pesaje"),  repuestoMapeo("i5", "Agitador", "pesaje"),
        repuestoMapeo("i6", "Fusible", "eléctricos")};
    // i2 at 0 and not chosen: its category is not offered; i5 at 0 but chosen on the block: it is.
    const std::vector<InventarioTecnicoModel> saldos{saldoMapeo("i1", 1.9), saldoMapeo("i2", 0), saldoMapeo("i3", 4), saldoMapeo("i4", 2), saldoMapeo("i5", 0)};
    BloqueEquipo b;
    // "energía" of i2 is left out because its balance is 0 and it is not chosen, so "Energía" of
    // i3 names that category. " pesaje " and "pesaje" merge into "pesaje".
    EXPECT_EQ(reglas_informe::categoriasOfrecidas(inventario, saldos, b), listaMapeo({"Energía", "pesaje"}));
    // The block's own category key does not matter: i5 is filed under "Otra" yet counts for its
    // inventory category, pesaje.
    b.repuestos.establecer(QStringLiteral("Otra"), QStringLiteral("i5"), 1);
    b.repuestos.establecer(QStringLiteral("x"), QStringLiteral("i6"), 2);
    // i6 has no balance entry, yet being chosen on the block brings in "eléctricos". The order
    // puts "Energía" before "eléctricos", as a code-point comparison of the texts does.
    EXPECT_EQ(reglas_informe::categoriasOfrecidas(inventario, saldos, b), listaMapeo({"Energía", "eléctricos", "pesaje"}));
    std::vector<QString> nombres;
    // Within a category, the items offered are those with a positive balance or chosen on the
    // block, sorted by name. Agitador, chosen with balance 0, comes before Celda; "Sin id" is left
    // out.
    for (const InventarioModel& r : reglas_informe::repuestosDeCategoria(inventario, saldos, b, QStringLiteral("pesaje"))) nombres.push_back(r.nombre);
    EXPECT_EQ(nombres, (std::vector<QString>{QStringLiteral("Agitador"), QStringLiteral("Celda")}));

    // "Disponible": the balance with its fraction dropped; 0 without one.
    EXPECT_EQ(reglas_informe::disponible(saldos, QStringLiteral("i1")), 1);
    EXPECT_EQ(reglas_informe::disponible(saldos, QStringLiteral("i3")), 4);
    EXPECT_EQ(reglas_informe::disponible(saldos, QStringLiteral("nada")), 0);
}

// buscarDanados trims the query and matches it in any case against name or code, keeping inventory
// order. Blank queries return nothing.
TEST(ReglasInforme, BusquedaYCantidadesDeDanados) {
    const std::vector<InventarioModel> inventario{repuestoMapeo("i1", "Celda de carga", "P", "AB-1"), repuestoMapeo("i2", "Tabla", "P", "x-ab"),
                                                  repuestoMapeo("i3", "Abrazadera", "P", "Z"), repuestoMapeo("i4", "Cable", "P", "K")};
    // i3 matches "ab" through "Abrazadera", but its balance is 0. i4 has no balance entry. Neither
    // is returned.
    const std::vector<InventarioTecnicoModel> saldos{saldoMapeo("i1", 2), saldoMapeo("i2", 1), saldoMapeo("i3", 0)};
    const auto nombres = [&](const char* consulta) {
        QStringList r;
        for (const InventarioModel& m : reglas_informe::buscarDanados(inventario, saldos, QString::fromUtf8(consulta))) r << m.nombre;
        return r;
    };
    EXPECT_EQ(nombres(""), QStringList());
    EXPECT_EQ(nombres("   "), QStringList());
    // By name or code, any case, in stock order; a balance of 0 never shows.
    EXPECT_EQ(nombres(" aB "), listaMapeo({"Celda de carga", "Tabla"}));
    EXPECT_EQ(nombres("cable"), QStringList());

    // nuevaBaja starts a write-off of one unit in "PENDIENTE", with no id and an empty reason, for
    // the given service, technician and time.
    RepuestoDadoDeBajaModel b = reglas_informe::nuevaBaja(inventario[0], QStringLiteral("srv-1"), QStringLiteral("tec-1"),
                                                          FechaHora::local(2026, 3, 5));
    EXPECT_EQ(b.cantidad, 1.0);
    EXPECT_EQ(b.estado, QStringLiteral("PENDIENTE"));
    EXPECT_EQ(b.id, std::nullopt);
    EXPECT_EQ(b.motivo, QString());
    // aumentarBaja returns the increased quantity while it stays within the balance: 1 plus 1 is
    // 2, exactly i1's balance.
    EXPECT_EQ(std::get<double>(reglas_informe::aumentarBaja(b, saldos)), 2.0);
    b.cantidad = 2;
    // At the balance it returns a message instead, with the limit written as "2.0" and the item's
    // unit.
    EXPECT_EQ(std::get<QString>(reglas_informe::aumentarBaja(b, saldos)), QStringLiteral("No puede registrar más de 2.0 und como dañados."));
    b.inventarioId = QStringLiteral("sin-saldo");
    // An item with no balance entry gives neither a quantity nor a message, only monostate.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(reglas_informe::aumentarBaja(b, saldos)));
    // textoCantidad keeps the fraction, so 2.5 prints as "2.5".
    EXPECT_EQ(reglas_informe::textoCantidad(2.5), QStringLiteral("2.5"));
}

// The serial index searches the trimmed query, in any case, within both the serial and the
// internal serial of each catalogue entry. Entry c, all blank, matches none of the queries.
TEST(ReglasInforme, BusquedaPorSerialEnTodoElCatalogo) {
    // The index holds the catalogue through a shared pointer, and the lambda fills it before the
    // index is built.
    auto catalogo = std::make_shared<std::vector<EquipoModel>>();
    const auto equipo = [&](const char* id, std::optional<QString> serial, std::optional<QString> interno) {
        EquipoModel e;
        e.id = QString::fromUtf8(id);
        e.serial = std::move(serial);
        e.serialInterno = std::move(interno);
        e.marca = QStringLiteral("Acme");
        e.modelo = QStringLiteral("M1");
        catalogo->push_back(e);
    };
    equipo("a", QStringLiteral(" xAB12y "), std::nullopt);
    equipo("b", std::nullopt, QStringLiteral("LX-ab12"));
    equipo("c", QStringLiteral("   "), QStringLiteral(""));
    equipo("d", QStringLiteral("Z-9"), QStringLiteral("No aplica"));
    // Built once, after all four entries are in the catalogue.
    const reglas_informe::IndiceSeriales indice(catalogo);
    const auto ids = [&](const char* texto) {
        QStringList r;
        for (const EquipoModel& e : indice.buscar(QString::fromUtf8(texto))) r << *e.id;
        return r;
    };
    // The trimmed query "AB12" matches "xAB12y" in a's serial and "LX-ab12" in b's internal
    // serial, returned in catalogue order.
    EXPECT_EQ(ids(" AB12 "), listaMapeo({"a", "b"}));
    EXPECT_EQ(ids(""), QStringList());
    EXPECT_EQ(ids("  "), QStringList());
    // "No aplica" is searchable text: "no apl" finds d through its internal serial.
    EXPECT_EQ(ids("no apl"), listaMapeo({"d"}));
    // The match line shows a missing internal serial as "-" and the serial untrimmed, with the
    // fields separated by "  •  ".
    EXPECT_EQ(reglas_informe::lineaCoincidencia((*catalogo)[0]), QStringLiteral("Serial interno: -  •  Serial:  xAB12y   •  Acme  •  M1"));
}

// With nothing chosen, each section title shows its prompt, "-" or "No". Once filled, it shows the
// joined list, the selection count or "Sí".
TEST(ReglasInforme, TitulosDeLasSecciones) {
    BloqueEquipo b;
    b.estado = std::nullopt;
    EXPECT_EQ(reglas_informe::subtituloMagnitudes(b), QStringLiteral("No seleccionada"));
    EXPECT_EQ(reglas_informe::tituloTiposServicio(b), QStringLiteral("Tipo de servicio: -"));
    EXPECT_EQ(reglas_informe::subtituloActividades(b), QStringLiteral("Seleccione las actividades realizadas"));
    EXPECT_EQ(reglas_informe::tituloEstado(b), QStringLiteral("Estado del equipo: -"));
    EXPECT_EQ(reglas_informe::subtituloRecomendaciones(b), QStringLiteral("Seleccione las recomendaciones aplicables"));
    EXPECT_EQ(reglas_informe::tituloAgregarOtro(b), QStringLiteral("¿Agregar otro equipo?: No"));
    b.magnitudes = {QStringLiteral("Humedad"), QStringLiteral("Otro")};
    b.tiposServicio = {QStringLiteral("Garantía")};
    b.trabajosSeleccionados = {QStringLiteral("Limpieza general"), QStringLiteral("Otro")};
    b.estado = QStringLiteral("Operativo");
    b.recomendacionesSeleccionadas = {QStringLiteral("Otros")};
    b.agregarOtro = true;
    EXPECT_EQ(reglas_informe::subtituloMagnitudes(b), QStringLiteral("Humedad, Otro"));
    EXPECT_EQ(reglas_informe::tituloTiposServicio(b), QStringLiteral("Tipo de servicio: Garantía"));
    // Two chosen activities give the count 2, even though one of them is "Otro".
    EXPECT_EQ(reglas_informe::subtituloActividades(b), QStringLiteral("2 actividad(es) seleccionada(s)"));
    EXPECT_EQ(reglas_informe::tituloEstado(b), QStringLiteral("Estado del equipo: Operativo"));
    EXPECT_EQ(reglas_informe::subtituloRecomendaciones(b), QStringLiteral("1 seleccionada(s)"));
    EXPECT_EQ(reglas_informe::tituloAgregarOtro(b), QStringLiteral("¿Agregar otro equipo?: Sí"));
}

}  // namespace
}  // namespace korvan
