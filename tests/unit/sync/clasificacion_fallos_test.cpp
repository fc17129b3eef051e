// The retry waits of failed sends and the stored message of the failures that the stand-in
// cannot easily produce (the fault table of the push pass covers the network and HTTP cases).

#include "services/api/api_exception.h"
#include "sync/clasificacion_fallos.h"
#include "utils/errores.h"
#include "ajustes.h"

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::clasificacion;
using std::chrono::seconds;

TEST(ClasificacionFallos, EsperaDeReintentoSegunIntentosYError) {
    const QString otro = QStringLiteral("ApiException (500): caído");
    const QString endpoint = QStringLiteral("ENDPOINT_NO_DISPONIBLE: x.php no existe en el servidor.");
    const QString grande = QStringLiteral("PAYLOAD_DEMASIADO_GRANDE: el servidor rechazó el tamaño del envío (x.php).");
    struct Caso {
        std::optional<QString> error;
        std::int64_t intentos;
        std::optional<seconds> espera;
    };
    const std::vector<Caso> casos = {
        {std::nullopt, 0, std::nullopt}, {endpoint, 0, std::nullopt}, {otro, 1, seconds(30)},  {otro, 2, seconds(60)},
        {otro, 3, seconds(120)},         {otro, 5, seconds(480)},      {otro, 6, seconds(960)},  {otro, 7, seconds(1800)},
        {otro, 40, seconds(1800)},       {std::nullopt, 1, seconds(30)}, {endpoint, 1, seconds(21600)},
        {grande, 1, seconds(3600)},      {grande, 9, seconds(3600)},
        // only a leading prefix counts
        {QStringLiteral("x ") + endpoint, 1, seconds(30)},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(esperaReintento(c.error, c.intentos), c.espera) << c.error.value_or("-").toStdString() << " " << c.intentos;
    }

    // Measured from the last attempt: at the end of the wait the row goes.
    const FechaHora intento = FechaHora::utc(2025, 3, 1, 13, 0, 0);
    EXPECT_TRUE(esperandoReintento(otro, 2, intento, intento.sumarSegundos(59)));
    EXPECT_FALSE(esperandoReintento(otro, 2, intento, intento.sumarSegundos(60)));
    EXPECT_FALSE(esperandoReintento(otro, 2, std::nullopt, intento));  // unknown time: never held back
    EXPECT_FALSE(esperandoReintento(otro, 0, intento, intento));
}

TEST(ClasificacionFallos, MensajeAlmacenadoDeFallosLocalesYCodigosRaros) {
    const auto mensaje = [](auto error, const char* endpoint = "empresas.php") {
        return mensajeAlmacenado(std::make_exception_ptr(error), QString::fromLatin1(endpoint));
    };
    // The kind prefix of plain and unsupported-operation failures goes; other kinds keep theirs.
    EXPECT_EQ(mensaje(Fallo("CONFLICTO_PERMANENTE: x")), "CONFLICTO_PERMANENTE: x");
    EXPECT_EQ(mensaje(ErrorNoSoportado("sin id")), "sin id");
    EXPECT_EQ(mensaje(ErrorArgumento("sin id")), "Invalid argument(s): sin id");
    EXPECT_EQ(mensaje(ErrorFormato("ilegible")), "FormatException: ilegible");
    EXPECT_EQ(mensaje(std::runtime_error("disco lleno")), "disco lleno");
    EXPECT_EQ(mensaje(42), "error desconocido");

    // A 400 without JSON is a rejection, not a server hiccup.
    EXPECT_EQ(mensaje(ApiException("Página", 400, "<html>", "respuesta_no_json")),
              "CONFLICTO_PERMANENTE: respuesta_no_json: Página");
    EXPECT_EQ(mensaje(ApiException("Respuesta rota", std::nullopt, std::nullopt, "respuesta_no_json")),
              "SERVIDOR_SIN_JSON: HTTP sin estado: Respuesta rota");
    // A contact whose id exists is permanent only for contacts.
    const ApiException existente("Existe", 409, std::nullopt, "CONTACTO_ID_EXISTENTE");
    EXPECT_EQ(mensaje(existente, "contactos.php"), "CONFLICTO_PERMANENTE: ApiException (409): Existe");
    EXPECT_EQ(mensaje(existente, "ubicaciones.php"), "ApiException (409): Existe");
    // A message that is already a permanent conflict is not wrapped twice.
    EXPECT_EQ(mensaje(ApiException("CONFLICTO_PERMANENTE: ya", 422)), "ApiException (422): CONFLICTO_PERMANENTE: ya");

    // Secrets never reach the stored text.
    const QString token = ajustes::tokenModulo(QStringLiteral("empresas"));
    const QString enmascarado = mensaje(ApiException(QStringLiteral("eco X-KORVAN-TOKEN: ") + token, 500));
    EXPECT_FALSE(enmascarado.contains(token)) << enmascarado.toStdString();
}

TEST(ClasificacionFallos, DependenciaPendienteYUbicacionEsperada) {
    const QString texto = QStringLiteral("Exception: DEPENDENCIA_PENDIENTE: Ubicación u-7 todavía no está disponible en el servidor.");
    EXPECT_TRUE(esDependenciaPendiente(texto));
    const QString ubicacion = QStringLiteral("Ubicación");
    EXPECT_EQ(padreEsperado(texto, ubicacion), "u-7");
    EXPECT_EQ(padreEsperado(QStringLiteral("DEPENDENCIA_PENDIENTE: Empresa e1 todavía..."), ubicacion), std::nullopt);
    EXPECT_FALSE(esDependenciaPendiente(QStringLiteral("CONFLICTO_PERMANENTE: x")));
}
