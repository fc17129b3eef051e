#include "api_simulada.h"

#include <httplib.h>

#include <QByteArray>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace korvan::pruebas {

namespace {
std::string minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
std::string claveDe(const std::string& metodo, const std::string& ruta) { return metodo + " " + ruta; }

int puertoDe(const sockaddr_storage& direccion) {
    if (direccion.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(direccion).sin_port);
    if (direccion.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(direccion).sin6_port);
    return -1;
}

// Shuts the request's connection down without a byte of answer. The HTTP library does not hand
// its socket to the handler: it is found among the process's descriptors by its two ports.
// The descriptor stays open (the library closes it), so no other connection can take its number.
void cerrarConexionDe(const httplib::Request& req) {
    DIR* carpeta = opendir("/proc/self/fd");
    if (!carpeta) return;
    while (const dirent* entrada = readdir(carpeta)) {
        const int fd = std::atoi(entrada->d_name);
        if (fd <= 2) continue;
        sockaddr_storage local{}, remota{};
        socklen_t largoLocal = sizeof local, largoRemota = sizeof remota;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &largoLocal) != 0) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&remota), &largoRemota) != 0) continue;
        if (puertoDe(local) == req.local_port && puertoDe(remota) == req.remote_port) {
            shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    closedir(carpeta);
}
// "a=1&b=x+y" into the parameters, decoded as a form ("+" is a space).
void agregarCamposFormulario(const std::string& cuerpo, httplib::Params& parametros) {
    const auto decodificar = [](std::string texto) {
        std::replace(texto.begin(), texto.end(), '+', ' ');
        return QByteArray::fromPercentEncoding(QByteArray::fromStdString(texto)).toStdString();
    };
    std::size_t inicio = 0;
    while (inicio <= cuerpo.size()) {
        const std::size_t fin = std::min(cuerpo.find('&', inicio), cuerpo.size());
        const std::string par = cuerpo.substr(inicio, fin - inicio);
        if (!par.empty()) {
            const std::size_t igual = par.find('=');
            parametros.emplace(decodificar(par.substr(0, igual)),
                               igual == std::string::npos ? std::string() : decodificar(par.substr(igual + 1)));
        }
        inicio = fin + 1;
    }
}

}  // namespace

std::string PeticionRecibida::cabecera(const std::string& nombre) const {
    const auto it = cabeceras.find(minusculas(nombre));
    return it == cabeceras.end() ? std::string() : it->second;
}

bool PeticionRecibida::tieneCabecera(const std::string& nombre) const {
    return cabeceras.count(minusculas(nombre)) > 0;
}

const ParteRecibida* PeticionRecibida::parte(const std::string& nombre) const {
    for (const auto& p : partes) {
        if (p.nombre == nombre) return &p;
    }
    return nullptr;
}

std::string PeticionRecibida::parametro(const std::string& nombre) const {
    const auto it = consulta.find(nombre);
    return it == consulta.end() ? std::string() : it->second;
}

namespace {

// From this size on, a body is served without being copied.
constexpr std::size_t kCuerpoCompartido = 64 * 1024;

}  // namespace

ApiSimulada::ApiSimulada() : _servidor(std::make_unique<httplib::Server>()) {
    auto atender = [this](const httplib::Request& req, httplib::Response& res, std::vector<std::string> ordenPartes) {
        PeticionRecibida p;
        p.ordenPartes = std::move(ordenPartes);
        p.metodo = req.method;
        p.ruta = req.path;
        for (const auto& [k, v] : req.params) p.consulta.emplace(k, v);
        for (const auto& [k, v] : req.headers) p.cabeceras[minusculas(k)] = v;
        p.cuerpo = req.body;
        for (const auto& [nombre, archivo] : req.files) {
            p.partes.push_back({archivo.name, archivo.filename, archivo.content_type, archivo.content});
        }
        const std::shared_ptr<const RespuestaGuion> r = elegir(p);
        {
            std::lock_guard bloqueo(_mutex);
            _registro.push_back(std::move(p));
        }
        if (r->demora.count() > 0) std::this_thread::sleep_for(r->demora);
        if (r->esperarLiberacion) {
            std::unique_lock bloqueo(_mutex);
            _liberado.wait(bloqueo, [this] { return _libre; });
        }
        if (r->cerrarSinResponder) {
            cerrarConexionDe(req);
            return;
        }
        res.status = r->estado;
        for (const auto& [k, v] : r->cabeceras) res.set_header(k, v);
        if (r->cortarConexion) {
            // The provider refuses to write: the server drops the connection after the headers.
            res.set_content_provider(
                r->cuerpo.size() + 1, r->tipoContenido,
                [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        if (r->cuerpoAlResponder) {
            res.set_content(r->cuerpoAlResponder(), r->tipoContenido);
        } else if (r->cuerpo.size() >= kCuerpoCompartido) {
            // A large body is written from the answer itself: copied into the response, each
            // request would fill megabytes of fresh memory on this thread and slow whatever the
            // process runs beside it.
            res.set_content_provider(r->cuerpo.size(), r->tipoContenido,
                                     [r](size_t desde, size_t largo, httplib::DataSink& salida) {
                                         return salida.write(r->cuerpo.data() + desde, largo);
                                     });
        } else {
            res.set_content(r->cuerpo, r->tipoContenido);
        }
    };
    auto manejador = [atender](const httplib::Request& req, httplib::Response& res) { atender(req, res, {}); };
    // Bodies are read through the library's content reader: its plain reading refuses a form
    // body over 8 KB with 413 (a photo upload is far larger).
    auto conCuerpo = [atender](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& lector) {
        httplib::Request completa = req;
        std::vector<std::string> orden;
        if (req.is_multipart_form_data()) {
            std::vector<httplib::MultipartFormData> partes;
            lector(
                [&](const httplib::MultipartFormData& parte) {
                    partes.push_back(parte);
                    return true;
                },
                [&](const char* datos, size_t largo) {
                    partes.back().content.append(datos, largo);
                    return true;
                });
            for (auto& parte : partes) {
                orden.push_back(parte.name);
                completa.files.emplace(parte.name, std::move(parte));
            }
        } else {
            lector([&](const char* datos, size_t largo) {
                completa.body.append(datos, largo);
                return true;
            });
            // As the plain reading does: the fields of a form body join the query parameters.
            if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
                agregarCamposFormulario(completa.body, completa.params);
            }
        }
        atender(completa, res, std::move(orden));
    };
    const std::string todo = R"(.*)";
    _servidor->Get(todo, manejador);
    // A request without a body reaches the plain handler, one with a body the reading one.
    _servidor->Post(todo, manejador);
    _servidor->Put(todo, manejador);
    _servidor->Delete(todo, manejador);
    _servidor->Patch(todo, manejador);
    _servidor->Post(todo, conCuerpo);
    _servidor->Put(todo, conCuerpo);
    _servidor->Delete(todo, conCuerpo);
    _servidor->Patch(todo, conCuerpo);

    // Headers and body of an answer leave at once: without this the body waits for the client's
    // delayed acknowledgement of the headers (tens of milliseconds per request).
    _servidor->set_tcp_nodelay(true);
    // One request per connection ("Connection: close" on every answer). A kept-alive connection
    // is closed by the library after 5 idle seconds, and a slow test (sanitizers, busy cores)
    // could send its next request on it just as it closes: the client never repeats a request,
    // so that request would fail as "no connection".
    _servidor->set_keep_alive_max_count(1);
    // Writing the answer to a connection the script closed must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    _puerto = _servidor->bind_to_any_port("127.0.0.1");
    if (_puerto <= 0) throw std::runtime_error("la API simulada no pudo abrir un puerto");
    _hilo = std::thread([this] { _servidor->listen_after_bind(); });
    while (!_servidor->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ApiSimulada::~ApiSimulada() {
    liberar();
    _servidor->stop();
    if (_hilo.joinable()) _hilo.join();
}

QString ApiSimulada::urlBase() const { return QStringLiteral("http://127.0.0.1:%1").arg(_puerto); }

void ApiSimulada::responder(const std::string& metodo, const std::string& ruta, RespuestaGuion respuesta) {
    std::lock_guard bloqueo(_mutex);
    _fijas[claveDe(metodo, ruta)] = std::make_shared<const RespuestaGuion>(std::move(respuesta));
}

void ApiSimulada::responderUnaVez(const std::string& metodo, const std::string& ruta, RespuestaGuion respuesta) {
    std::lock_guard bloqueo(_mutex);
    _unaVez[claveDe(metodo, ruta)].push_back(std::move(respuesta));
}

void ApiSimulada::liberar() {
    {
        std::lock_guard bloqueo(_mutex);
        _libre = true;
    }
    _liberado.notify_all();
}

void ApiSimulada::retener() {
    std::lock_guard bloqueo(_mutex);
    _libre = false;
}

void ApiSimulada::responderCon(const std::string& metodo, const std::string& ruta,
                               std::function<RespuestaGuion(const PeticionRecibida&)> guion) {
    std::lock_guard bloqueo(_mutex);
    _guiones[claveDe(metodo, ruta)] = std::move(guion);
}

std::shared_ptr<const RespuestaGuion> ApiSimulada::elegir(const PeticionRecibida& peticion) {
    std::function<RespuestaGuion(const PeticionRecibida&)> guion;
    {
        std::lock_guard bloqueo(_mutex);
        const std::string clave = claveDe(peticion.metodo, peticion.ruta);
        auto cola = _unaVez.find(clave);
        if (cola != _unaVez.end() && !cola->second.empty()) {
            auto r = std::make_shared<const RespuestaGuion>(std::move(cola->second.front()));
            cola->second.pop_front();
            return r;
        }
        if (const auto g = _guiones.find(clave); g != _guiones.end()) {
            guion = g->second;
        } else if (const auto fija = _fijas.find(clave); fija != _fijas.end()) {
            return fija->second;
        } else {
            return std::make_shared<const RespuestaGuion>(
                RespuestaGuion::json(404, R"({"status":"error","message":"Ruta sin respuesta en la prueba."})"));
        }
    }
    // Outside the lock: the script may ask the stand-in what it received.
    return std::make_shared<const RespuestaGuion>(guion(peticion));
}

std::vector<PeticionRecibida> ApiSimulada::peticiones() const {
    std::lock_guard bloqueo(_mutex);
    return _registro;
}

std::vector<PeticionRecibida> ApiSimulada::peticionesA(const std::string& ruta) const {
    std::lock_guard bloqueo(_mutex);
    std::vector<PeticionRecibida> salida;
    for (const auto& p : _registro) {
        if (p.ruta == ruta) salida.push_back(p);
    }
    return salida;
}

std::size_t ApiSimulada::cuantas() const {
    std::lock_guard bloqueo(_mutex);
    return _registro.size();
}

void ApiSimulada::olvidarPeticiones() {
    std::lock_guard bloqueo(_mutex);
    _registro.clear();
}

}  // namespace korvan::pruebas
