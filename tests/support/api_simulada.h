#pragma once

// Loopback stand-in of the web API for tests: an HTTP server on 127.0.0.1 (any free port) that
// answers each method and path as the test scripts it and keeps a log of every request.

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace korvan::pruebas {

struct RespuestaGuion {
    int estado = 200;
    std::string cuerpo = R"({"status":"ok"})";
    std::string tipoContenido = "application/json; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> cabeceras;
    std::chrono::milliseconds demora{0};
    // Holds the answer until `liberar` (or the end of the stand-in).
    bool esperarLiberacion = false;
    // Sends the status line and headers, then closes the connection without a body.
    bool cortarConexion = false;
    // Reads the whole request, logs it, then closes the connection without sending a byte.
    bool cerrarSinResponder = false;
    // When set, gives the body at the moment of answering (after a held answer is let go), on
    // the stand-in's thread: for an answer that echoes what the test learns meanwhile.
    std::function<std::string()> cuerpoAlResponder{};

    static RespuestaGuion json(int estado, std::string cuerpo) {
        RespuestaGuion r;
        r.estado = estado;
        r.cuerpo = std::move(cuerpo);
        return r;
    }
    static RespuestaGuion cerrada() {
        RespuestaGuion r;
        r.cerrarSinResponder = true;
        return r;
    }
    static RespuestaGuion texto(int estado, std::string cuerpo, std::string tipo = "text/html; charset=utf-8") {
        RespuestaGuion r;
        r.estado = estado;
        r.cuerpo = std::move(cuerpo);
        r.tipoContenido = std::move(tipo);
        return r;
    }
};

struct ParteRecibida {
    std::string nombre;
    std::string nombreArchivo;
    std::string tipoContenido;
    std::string contenido;
};

struct PeticionRecibida {
    std::string metodo;
    std::string ruta;
    std::multimap<std::string, std::string> consulta;
    std::map<std::string, std::string> cabeceras;  // names in lower case
    std::string cuerpo;                           // empty for multipart: see `partes`
    std::vector<ParteRecibida> partes;            // ordered by part name
    std::vector<std::string> ordenPartes;         // the parts' names in the order they came

    const ParteRecibida* parte(const std::string& nombre) const;

    std::string cabecera(const std::string& nombre) const;
    bool tieneCabecera(const std::string& nombre) const;
    std::string parametro(const std::string& nombre) const;
};

class ApiSimulada {
public:
    ApiSimulada();
    ~ApiSimulada();
    ApiSimulada(const ApiSimulada&) = delete;
    ApiSimulada& operator=(const ApiSimulada&) = delete;

    int puerto() const { return _puerto; }
    // "http://127.0.0.1:<port>"
    QString urlBase() const;

    // Every request of `metodo` to `ruta` (e.g. "POST", "/auth_login.php") gets this answer.
    void responder(const std::string& metodo, const std::string& ruta, RespuestaGuion respuesta);
    // The next request only; several calls queue answers that are used in order before the
    // standing answer of `responder`.
    void responderUnaVez(const std::string& metodo, const std::string& ruta, RespuestaGuion respuesta);
    // Every request of `metodo` to `ruta` gets the answer `guion` makes of it, on the stand-in's
    // thread (a server whose answers follow what it was sent); one-time answers still go first.
    void responderCon(const std::string& metodo, const std::string& ruta,
                      std::function<RespuestaGuion(const PeticionRecibida&)> guion);
    // Lets every answer held by `esperarLiberacion` go.
    void liberar();
    // Holds the answers of `esperarLiberacion` again (those that come from now on).
    void retener();

    std::vector<PeticionRecibida> peticiones() const;
    std::vector<PeticionRecibida> peticionesA(const std::string& ruta) const;
    std::size_t cuantas() const;
    void olvidarPeticiones();

private:
    // The answer for a request. A standing answer is shared, not copied: a list of thousands of
    // records is served straight from it.
    std::shared_ptr<const RespuestaGuion> elegir(const PeticionRecibida& peticion);

    std::unique_ptr<httplib::Server> _servidor;
    std::thread _hilo;
    int _puerto = 0;

    mutable std::mutex _mutex;
    std::condition_variable _liberado;
    bool _libre = false;
    std::map<std::string, std::shared_ptr<const RespuestaGuion>> _fijas;
    std::map<std::string, std::deque<RespuestaGuion>> _unaVez;
    std::map<std::string, std::function<RespuestaGuion(const PeticionRecibida&)>> _guiones;
    std::vector<PeticionRecibida> _registro;
};

}  // namespace korvan::pruebas
