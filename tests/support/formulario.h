#pragma once

// Decoding of a form-encoded body or query as the server reads it ("+" is a blank, %XX a byte).

#include <string>
#include <utility>
#include <vector>

namespace korvan::pruebas {

using CamposFormulario = std::vector<std::pair<std::string, std::string>>;

inline std::string decodificarComponente(const std::string& texto) {
    std::string r;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '+') {
            r += ' ';
        } else if (texto[i] == '%' && i + 2 < texto.size()) {
            r += static_cast<char>(std::stoi(texto.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            r += texto[i];
        }
    }
    return r;
}

// The fields in the order they were sent.
inline CamposFormulario camposFormulario(const std::string& cuerpo) {
    CamposFormulario campos;
    std::size_t inicio = 0;
    while (inicio < cuerpo.size()) {
        std::size_t fin = cuerpo.find('&', inicio);
        if (fin == std::string::npos) fin = cuerpo.size();
        const std::string par = cuerpo.substr(inicio, fin - inicio);
        const std::size_t igual = par.find('=');
        campos.emplace_back(decodificarComponente(par.substr(0, igual)),
                            igual == std::string::npos ? std::string() : decodificarComponente(par.substr(igual + 1)));
        inicio = fin + 1;
    }
    return campos;
}

}  // namespace korvan::pruebas
