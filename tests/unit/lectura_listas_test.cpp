// A long list of the API read into records off the GUI thread: the records in
// the list's order, and a failure that is the first failing object's, as read one by one.

#include "run_sync.h"

#include "services/cliente_modulo.h"
#include "utils/errores.h"
#include "utils/json.h"

#include <gtest/gtest.h>

using namespace korvan;
using korvan::pruebas::runSync;

namespace {

struct Numero {
    int n = 0;
    bool operator==(const Numero&) const = default;
};

Numero leerNumero(const Json& objeto) {
    if (const Json* mal = json::miembro(objeto, "mal")) throw Fallo(json::qs(mal->get_ref<const std::string&>()));
    return {objeto.at("n").get<int>()};
}

}  // namespace

TEST(LecturaDeListas, UnaListaLargaSeLeeEnOrdenYFallaComoLeidaUnoAUno) {
    const int cuantos = 3 * static_cast<int>(ClienteModulo::kListaLarga) + 7;
    std::vector<Json> objetos;
    std::vector<Numero> esperados;
    for (int i = 0; i < cuantos; ++i) {
        objetos.push_back(Json{{"n", i}});
        esperados.push_back({i});
    }
    EXPECT_EQ(runSync(ClienteModulo::leerComo(objetos, &leerNumero)), esperados);

    // Two bad objects far apart in the list: the earlier one's failure.
    objetos[static_cast<std::size_t>(cuantos - 3)]["mal"] = "tarde";
    objetos[ClienteModulo::kListaLarga / 2]["mal"] = "temprano";
    try {
        runSync(ClienteModulo::leerComo(objetos, &leerNumero));
        ADD_FAILURE() << "la lectura debía fallar";
    } catch (const Fallo& e) {
        EXPECT_EQ(e.texto(), QStringLiteral("Exception: temprano"));
    }
}
