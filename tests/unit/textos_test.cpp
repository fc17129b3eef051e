// Percent-encoding, file-name sanitising and secret masking.

#include "utils/codificacion_url.h"
#include "utils/nombre_archivo.h"
#include "utils/secretos.h"

#include <gtest/gtest.h>

using namespace korvan;

// Unreserved characters (-_.~) are kept. A space becomes +, while a literal + becomes %2B so the
// two stay distinct. Reserved and non-ASCII characters become percent-encoded UTF-8 bytes, so ñ
// takes two escapes. An empty string stays empty.
TEST(CodificacionUrl, CodificaComoFormulario) {
    const std::pair<const char*, const char*> casos[] = {
        {"abc-XYZ_0.9~", "abc-XYZ_0.9~"},
        {"a b", "a+b"},
        {"1+1", "1%2B1"},
        {"a&b=c", "a%26b%3Dc"},
        {"ñ", "%C3%B1"},
        {"50%", "50%25"},
        {"{\"x\":[1]}", "%7B%22x%22%3A%5B1%5D%7D"},
        {"línea\nnueva", "l%C3%ADnea%0Anueva"},
        {"", ""},
    };
    for (const auto& [entrada, salida] : casos) {
        EXPECT_EQ(url::codificarComponente(QString::fromUtf8(entrada)), QString::fromUtf8(salida)) << entrada;
    }
    // Pairs are joined with & and = in input order; an empty value still writes its name followed
    // by "=".
    EXPECT_EQ(url::codificarFormulario({{"usuario", "ana maría"}, {"password", "a+b&c"}, {"vacio", ""}}),
              QStringLiteral("usuario=ana+mar%C3%ADa&password=a%2Bb%26c&vacio="));
}

TEST(NombreArchivo, QuedaUnSoloNombreSeguro) {
    // Path separators and reserved characters become underscores, and runs of dots collapse to
    // one. Leading dots are dropped, and trailing dots and spaces are trimmed while inner spaces
    // stay. Control characters are replaced. Reserved device names get a "_" prefix regardless of
    // case. An empty name, a blank name or a name made only of dots falls back to "archivo".
    const std::pair<const char*, const char*> casos[] = {
        {"informe.pdf", "informe.pdf"},
        {"Servicio N° 12 ñ.pdf", "Servicio N° 12 ñ.pdf"},
        {"../../etc/passwd", "_._etc_passwd"},
        {"..\\..\\win.ini", "_._win.ini"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {".oculto", "oculto"},
        {"...", "archivo"},
        {"  nombre  .pdf. ", "nombre  .pdf"},
        {"con\x01trol\x1f.txt", "con_trol_.txt"},
        {"a..b", "a.b"},
        {"CON", "_CON"},
        {"lpt1.txt", "_lpt1.txt"},
        {"", "archivo"},
        {"   ", "archivo"},
    };
    for (const auto& [entrada, salida] : casos) {
        EXPECT_EQ(sanearNombreArchivo(QString::fromUtf8(entrada)), QString::fromUtf8(salida)) << entrada;
    }
    // The second argument is the fallback used when nothing remains of the input.
    EXPECT_EQ(sanearNombreArchivo(QString(), QStringLiteral("foto.jpg")), QStringLiteral("foto.jpg"));
    // The 304-character name is cut to 150 while keeping its extension, which leaves 146 x's
    // followed by ".pdf".
    const QString largo = sanearNombreArchivo(QString(300, u'x') + QStringLiteral(".pdf"));
    EXPECT_EQ(largo.size(), 150);
    EXPECT_TRUE(largo.endsWith(QStringLiteral("x.pdf")));
}

TEST(Secretos, EnmascaraTokensSesionesYContrasenas) {
    // A key word followed by : or = (with any spaces) is rewritten as name=***. Quoted JSON,
    // escaped JSON and PHP forms keep their quotes and separator and mask the whole value,
    // including escaped quotes. Compound names that end in a key word are masked in snake, kebab
    // and camel case. Words that merely contain a key word (tokenizar, tokens, secretaria, monkey)
    // are left alone. Authorization keeps its scheme. Percent-encoded values are masked up to the
    // next %26 or space.
    const std::pair<const char*, const char*> casos[] = {
        {"sin secretos aquí", "sin secretos aquí"},
        {"token del módulo KORVAN-ABC-123 rechazado", "token del módulo *** rechazado"},
        {"X-KORVAN-TOKEN: KORVAN-ABC-123", "X-KORVAN-TOKEN=***"},
        {"X-KORVAN-SESSION: a1b2c3d4e5", "X-KORVAN-SESSION=***"},
        {"password=hunter2 y más", "password=*** y más"},
        {"Password : hunter2", "Password=***"},
        {"contraseña: secreta", "contraseña=***"},
        {"Contrasena=secreta", "Contrasena=***"},
        {"token=abc", "token=***"},
        {"sesion: abc", "sesion=***"},
        {"Sesión=abc", "Sesión=***"},
        {"session=abc", "session=***"},
        {R"({"usuario":"ana","password":"se cret"})", R"({"usuario":"ana","password":"***"})"},
        {R"({"token": "abc\"def"})", R"({"token": "***"})"},
        {"'password': 'x y'", "'password': '***'"},
        {"tokenizar: no es secreto", "tokenizar: no es secreto"},
        {"estado de la sesión: activa", "estado de la sesión=***"},
        // Names that end in a key word: snake, kebab and camel case, quoted or not.
        {"access_token=abc123 expirado", "access_token=*** expirado"},
        {R"({"refresh_token": "r-1", "id": 4})", R"({"refresh_token": "***", "id": 4})"},
        {"X-Api-Token: abc", "X-Api-Token=***"},
        {"apiToken: abc", "apiToken=***"},
        {"nueva_contraseña=abc", "nueva_contraseña=***"},
        {R"({"sessionToken":"s-9"})", R"({"sessionToken":"***"})"},
        {"tokens restantes: 3", "tokens restantes: 3"},
        // A PHP array dump, authorisation headers, JSON escaped inside a text, a percent-encoded
        // form, API keys and client secrets.
        {"[password] => x", "[password] => ***"},
        {"Array\n(\n    [usuario] => ana\n    [password] => se cret\n    [id] => 4\n)",
         "Array\n(\n    [usuario] => ana\n    [password] => ***\n    [id] => 4\n)"},
        {"Array ( [token] => t-1 [id] => 4 )", "Array ( [token] => *** [id] => 4 )"},
        {"'password' => 'x y'", "'password' => '***'"},
        {"Authorization: Bearer eyJhbGci.OiJ-IUz_I1", "Authorization=Bearer ***"},
        {"authorization: Basic dXNlcjpwYXNz", "authorization=Basic ***"},
        {R"({"Authorization": "Bearer abc"})", R"({"Authorization": "***"})"},
        {"cabecera enviada Bearer abc.def-123 rechazada", "cabecera enviada Bearer *** rechazada"},
        {R"(cuerpo: {\"token\":\"x\"})", R"(cuerpo: {\"token\":\"***\"})"},
        {R"({\"password\":\"a\\\"b\", \"id\":4})", R"({\"password\":\"***\", \"id\":4})"},
        {"token%3Dabc123%26id%3D4", "token%3D***%26id%3D4"},
        {"q=a%26access_token%3Dabc%2B1 fin", "q=a%26access_token%3D*** fin"},
        {"api_key=abc123", "api_key=***"},
        {"X-Api-Key: k-1", "X-Api-Key=***"},
        {R"({"apiKey": "k-1"})", R"({"apiKey": "***"})"},
        {"secret=abc", "secret=***"},
        {"client_secret: abc", "client_secret=***"},
        {"secretaria: Ana", "secretaria: Ana"},
        {"monkey=1", "monkey=1"},
    };
    for (const auto& [entrada, salida] : casos) {
        EXPECT_EQ(secretos::enmascarar(QString::fromUtf8(entrada)), QString::fromUtf8(salida)) << entrada;
    }
}

TEST(Secretos, EnmascaraLosValoresRegistrados) {
    // A registered value is masked wherever it appears in the text.
    const QString sesion = QStringLiteral("f00dfeedcafe1234");
    secretos::registrar(sesion);
    EXPECT_EQ(secretos::enmascarar(QStringLiteral("respuesta: ") + sesion + QStringLiteral(" fin")),
              QStringLiteral("respuesta: *** fin"));
    secretos::olvidar(sesion);
    // After olvidar, the raw value passes through again.
    EXPECT_TRUE(secretos::enmascarar(sesion).contains(sesion));
    // A three-character value stays visible even when registered.
    secretos::registrar(QStringLiteral("abc"));  // too short to mask safely
    EXPECT_EQ(secretos::enmascarar(QStringLiteral("abc")), QStringLiteral("abc"));
}
