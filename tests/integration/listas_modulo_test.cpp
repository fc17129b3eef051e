// A module's list read into records (ClienteModulo::listarComo) from the API stand-in: a short
// answer is decoded whole, a long one has its objects read as it is parsed. Both must give what
// a reading one by one of the whole answer gives: the object elements of the root's "data" in
// order (the last "data" when it comes twice), the first failing object's error, the errors of a
// bad answer or of a "data" that is not a list.

#include "entorno_api.h"
#include "run_sync.h"
#include "services/api/api_client.h"
#include "services/api/api_exception.h"
#include "services/api/sesion_actual.h"
#include "services/cliente_modulo.h"
#include "utils/errores.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

const QString kSinLista = QStringLiteral("No llegó una lista.");

int leerNumero(const Json& objeto) {
    if (const Json* mal = json::miembro(objeto, "mal")) throw Fallo(json::qs(mal->get_ref<const std::string&>()));
    return objeto.at("n").get<int>();
}

// The numbers read, or the text of the error raised.
using Resultado = std::variant<std::vector<int>, QString>;

// The reading one by one of the whole answer, as the stand-in's rules make it a good answer.
Resultado leidoUnoAUno(const std::string& cuerpo) {
    const Json respuesta = Json::parse(cuerpo);
    if (json::miembro(respuesta, "status") && respuesta["status"] == "error") return QStringLiteral("La API reportó un error.");
    const Json* datos = json::miembro(respuesta, "data");
    if (!datos || !datos->is_array()) return kSinLista;
    std::vector<int> numeros;
    try {
        for (const Json& e : *datos) {
            if (e.is_object()) numeros.push_back(leerNumero(e));
        }
    } catch (const ErrorKorvan& e) {
        return e.mensaje();
    }
    return numeros;
}

// Elements of "data" with a long filler text each, so that `n` of them make a long answer.
std::string objetos(int desde, int n, const std::string& relleno) {
    std::string texto;
    for (int i = desde; i < desde + n; ++i) {
        if (!texto.empty()) texto += ',';
        texto += R"({"n":)" + std::to_string(i) + R"(,"r":")" + relleno + R"("})";
    }
    return texto;
}

}  // namespace

TEST(ListasDeModulo, LasLargasSeLeenAlDecodificarComoUnaLecturaUnoAUno) {
    EntornoApi entorno;
    SesionActual sesion;
    ApiClient api(sesion);
    ClienteModulo cliente(api, modulos::serviciosTecnicos);

    struct Caso {
        const char* nombre;
        std::string cuerpo;  // "%" stands for a run of objects
    };
    const std::vector<Caso> casos = {
        {"solo objetos", R"({"status":"ok","data":[%]})"},
        {"otros elementos entre los objetos",
         R"({"status":"ok","data":[1,%,"x",null,[{"n":-1}],{"n":7,"hijo":{"n":-2},"lista":[{"n":-3}]},true,{"n":8,"vacio":{}},%]})"},
        {"data antes que status y anidada en otro miembro",
         R"({"data":[%],"otro":{"data":[{"n":-4}]},"lista":[{"n":-5}],"status":"ok"})"},
        {"data dos veces: vale la última", R"({"status":"ok","data":[%],"data":[{"n":1},{"n":2}]})"},
        {"data dos veces, la última larga", R"({"status":"ok","data":[{"n":-6}],"data":[%]})"},
        {"data no es una lista", R"({"status":"ok","data":{"n":1,"r":[%]}})"},
        {"sin data", R"({"status":"ok","datos":[%]})"},
        {"dos objetos que fallan: el primero", R"({"status":"ok","data":[%,{"mal":"primero"},%,{"mal":"segundo"}]})"},
        {"respuesta de error con lista", R"({"status":"error","data":[%]})"},
        {"lista vacía", R"({"status":"ok","data":[]})"},
    };
    for (const bool larga : {false, true}) {
        // 3,000 objects of about 120 bytes: past the size from which an answer is decoded off
        // the GUI thread; 5 short ones stay under it.
        const int cuantos = larga ? 3000 : 5;
        const std::string relleno(larga ? 100 : 1, 'a');
        for (const Caso& caso : casos) {
            SCOPED_TRACE(std::string(caso.nombre) + (larga ? " (larga)" : " (corta)"));
            std::string cuerpo;
            int desde = 0;
            for (const char c : caso.cuerpo) {
                if (c == '%') {
                    cuerpo += objetos(desde, cuantos, relleno);
                    desde += cuantos;
                } else {
                    cuerpo += c;
                }
            }
            entorno.api.responder("GET", "/servicios_tecnicos.php", RespuestaGuion::json(200, cuerpo));
            Resultado obtenido;
            try {
                obtenido = runSync(cliente.listarComo(kSinLista, &leerNumero));
            } catch (const ErrorKorvan& e) {
                obtenido = e.mensaje();
            }
            const Resultado esperado = leidoUnoAUno(cuerpo);
            if (std::holds_alternative<QString>(esperado)) {
                ASSERT_TRUE(std::holds_alternative<QString>(obtenido));
                EXPECT_EQ(std::get<QString>(obtenido), std::get<QString>(esperado));
            } else {
                ASSERT_TRUE(std::holds_alternative<std::vector<int>>(obtenido)) << std::get<QString>(obtenido).toStdString();
                EXPECT_EQ(std::get<std::vector<int>>(obtenido), std::get<std::vector<int>>(esperado));
            }
        }
    }
}
