// A vehicle read from the server as one table of cases (snake_case fallbacks, documents' Base64,
// dates, absent texts), the request map, and the screens' pure rules (viewer by extension,
// technician's name, dates).

#include "models/vehiculo_model.h"
#include "screens/vehiculos/contexto_vehiculos.h"

#include <gtest/gtest.h>

using namespace korvan;

namespace {

// Parses JSON text for the table. One case builds its Json directly so it can insert Base64
// computed at run time.
Json mapaVehiculo(const char* texto) { return Json::parse(texto); }

TEST(LecturaVehiculo, CasosDeLaLecturaDelServidor) {
    // Base64 of known bytes, so the case can check that decoding returns exactly "soat-bytes".
    const std::string soat = QByteArray("soat-bytes").toBase64().toStdString();
    struct Caso {
        const char* nombre;
        Json mapa;
        std::function<void(const VehiculoModel&)> comprobar;
    };
    // Each map is read by VehiculoModel::desdeApi and handed to its own check. The SCOPED_TRACE in
    // the loop names the failing case.
    const Caso casos[] = {
        {"claves snake_case cuando faltan las camelCase",
         mapaVehiculo(R"({"id":"v1","tecnico_id":"t9","tarjeta_propiedad":"dGFyamV0YQ==","tarjeta_propiedad_nombre":"t.pdf",
                  "soat_nombre":"s.pdf","tecnomecanica_nombre":"m.png","fecha_vencimiento_soat":"2025-06-30",
                  "fecha_vencimiento_tecnomecanica":"2025-07-01 10:30:00"})"),
         [](const VehiculoModel& v) {
             EXPECT_EQ(v.tecnicoId, QStringLiteral("t9"));
             EXPECT_EQ(v.tarjetaPropiedad, QByteArray("tarjeta"));
             EXPECT_EQ(v.tarjetaPropiedadNombre, QStringLiteral("t.pdf"));
             EXPECT_EQ(v.soatNombre, QStringLiteral("s.pdf"));
             EXPECT_EQ(v.tecnomecanicaNombre, QStringLiteral("m.png"));
             // A date with no time reads as local midnight, and "YYYY-MM-DD HH:MM:SS" keeps its
             // time in local time.
             EXPECT_EQ(v.fechaVencimientoSoat, FechaHora::local(2025, 6, 30));
             EXPECT_EQ(v.fechaVencimientoTecnomecanica, FechaHora::local(2025, 7, 1, 10, 30));
         }},
        {"camelCase nula: se lee la snake_case",
         mapaVehiculo(R"({"id":"v1","tecnicoId":null,"tecnico_id":"t2","soatNombre":null,"soat_nombre":"s.pdf"})"),
         [](const VehiculoModel& v) {
             // A null camelCase value counts as absent, so the snake_case one is read. When both
             // are present and non-null, the camelCase one wins.
             EXPECT_EQ(v.tecnicoId, QStringLiteral("t2"));
             EXPECT_EQ(v.soatNombre, QStringLiteral("s.pdf"));
         }},
        {"camelCase gana", mapaVehiculo(R"({"id":"v1","tecnicoId":"t1","tecnico_id":"t2"})"),
         [](const VehiculoModel& v) { EXPECT_EQ(v.tecnicoId, QStringLiteral("t1")); }},
        {"Base64 ausente, vacío o inválido: sin bytes",
         mapaVehiculo(R"({"id":"v1","tarjetaPropiedad":"","soat":"no*es*base64","tecnomecanica":null})"),
         [](const VehiculoModel& v) {
             EXPECT_EQ(v.tarjetaPropiedad, std::nullopt);
             EXPECT_EQ(v.soat, std::nullopt);
             EXPECT_EQ(v.tecnomecanica, std::nullopt);
             // No document decoded, so the loaded-documents record equals its default.
             EXPECT_EQ(v.cargados, VehiculoModel::Cargados{});
         }},
        {"bytes sin nombre", Json{{"id", "v1"}, {"soat", soat}},
         [](const VehiculoModel& v) {
             EXPECT_EQ(v.soat, QByteArray("soat-bytes"));
             EXPECT_EQ(v.soatNombre, std::nullopt);
             // tieneDocumento is true from the bytes alone, without a file name.
             EXPECT_TRUE(v.tieneDocumento(DocumentoVehiculo::soat));
         }},
        {"fecha con zona: ese instante, en hora local", mapaVehiculo(R"({"id":"v1","fechaVencimientoSoat":" 2025-03-04T02:00:00Z "})"),
         [](const VehiculoModel& v) {
             ASSERT_TRUE(v.fechaVencimientoSoat);
             // The text is trimmed and read as a UTC instant, then held in local time. 02:00Z
             // equals 21:00 on the 3rd only where local time is five hours behind UTC.
             EXPECT_EQ(*v.fechaVencimientoSoat, FechaHora::local(2025, 3, 3, 21));
             EXPECT_FALSE(v.fechaVencimientoSoat->esUtc());
             EXPECT_EQ(v.fechaVencimientoSoat->dia(), 3) << "el día local difiere del texto";
         }},
        {"fecha ilegible o vacía: ninguna", mapaVehiculo(R"({"id":"v1","fechaVencimientoSoat":"mañana","fechaVencimientoTecnomecanica":"  "})"),
         [](const VehiculoModel& v) {
             EXPECT_EQ(v.fechaVencimientoSoat, std::nullopt);
             EXPECT_EQ(v.fechaVencimientoTecnomecanica, std::nullopt);
         }},
        {"sin estado ni placa, ni marca ni tipo", mapaVehiculo(R"({"id":7})"),
         [](const VehiculoModel& v) {
             EXPECT_EQ(v.id, QStringLiteral("7"));
             // The numeric id becomes the text "7". Estado defaults to "Activo", and placa, marca
             // and tipo default to empty strings, while modelo stays unset.
             EXPECT_EQ(v.estado, QStringLiteral("Activo"));
             EXPECT_EQ(v.placa, QString());
             EXPECT_EQ(v.marca, QString());
             EXPECT_EQ(v.tipo, QString());
             EXPECT_EQ(v.modelo, std::nullopt);
         }},
        {"textos sin recortar; vacíos opcionales: ninguno", mapaVehiculo(R"({"id":"","placa":" abc ","modelo":"","estado":"Inactivo"})"),
         [](const VehiculoModel& v) {
             // An empty id or modelo becomes nullopt, while placa keeps its surrounding blanks.
             EXPECT_EQ(v.id, std::nullopt);
             EXPECT_EQ(v.placa, QStringLiteral(" abc "));
             EXPECT_EQ(v.modelo, std::nullopt);
             EXPECT_EQ(v.estado, QStringLiteral("Inactivo"));
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        c.comprobar(VehiculoModel::desdeApi(c.mapa));
    }
}

TEST(LecturaVehiculo, ElMapaDeEnvioEnSuOrden) {
    VehiculoModel v{.id = QStringLiteral("v1"), .placa = QStringLiteral("ABC"), .marca = QStringLiteral("Kia"), .tipo = QStringLiteral("Moto")};
    v.fechaVencimientoTecnomecanica = FechaHora::local(2025, 1, 2, 3, 4, 5, 6, 7);
    const Json m = v.mapaParaApi();
    std::vector<std::string> claves;
    // Collects keys in iteration order, so the test pins the order of the request map. Document
    // bytes and the unset SOAT date are absent, while modelo is present as null.
    for (auto it = m.begin(); it != m.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"id", "placa", "marca", "modelo", "tipo", "tecnicoId", "estado", "tarjetaPropiedadNombre",
                                                "soatNombre", "tecnomecanicaNombre", "fechaVencimientoTecnomecanica"}));
    EXPECT_EQ(m["fechaVencimientoTecnomecanica"], "2025-01-02T03:04:05.006") << "milisegundos, sin zona";
    EXPECT_TRUE(m["modelo"].is_null());
}

TEST(ReglasVehiculos, VisorPorExtensionYTextos) {
    using reglas_vehiculos::VisorVehiculo;
    // The final extension decides, in any case: pdf opens the PDF viewer and jpg, jpeg or png the
    // image viewer. gif, no extension, no name, or pdf followed by another extension are not
    // shown.
    const std::pair<std::optional<QString>, VisorVehiculo> casos[] = {
        {QStringLiteral("a.pdf"), VisorVehiculo::pdf},       {QStringLiteral("A.PDF"), VisorVehiculo::pdf},
        {QStringLiteral("f.JPEG"), VisorVehiculo::imagen},   {QStringLiteral("f.jpg"), VisorVehiculo::imagen},
        {QStringLiteral("f.Png"), VisorVehiculo::imagen},    {QStringLiteral("f.gif"), VisorVehiculo::noVisible},
        {QStringLiteral("pdf"), VisorVehiculo::noVisible},   {std::nullopt, VisorVehiculo::noVisible},
        {QStringLiteral("x.pdf.exe"), VisorVehiculo::noVisible},
    };
    for (const auto& [nombre, visor] : casos) {
        SCOPED_TRACE(nombre.value_or(QStringLiteral("(ninguno)")).toStdString());
        EXPECT_EQ(reglas_vehiculos::visorPorNombre(nombre), visor);
    }
    UserModel t;
    t.id = QStringLiteral("t1");
    t.nombre = QStringLiteral("Tomás");
    // The name is looked up by technician id. An unknown or absent id gives "Sin asignar".
    EXPECT_EQ(reglas_vehiculos::nombreTecnico({t}, QStringLiteral("t1")), QStringLiteral("Tomás"));
    EXPECT_EQ(reglas_vehiculos::nombreTecnico({t}, QStringLiteral("t2")), QStringLiteral("Sin asignar"));
    EXPECT_EQ(reglas_vehiculos::nombreTecnico({t}, std::nullopt), QStringLiteral("Sin asignar"));
    // Only the local date is shown as dd/MM/yyyy, and the time is dropped.
    EXPECT_EQ(reglas_vehiculos::textoFecha(FechaHora::local(2025, 3, 4, 23, 59)), QStringLiteral("04/03/2025"));
}

}  // namespace
