#pragma once

#include "cola/modulos_api.h"
#include "services/api/api_client.h"
#include "utils/json.h"
#include "utils/segundo_plano.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <vector>

namespace korvan {

// One endpoint family reached by module calls: an API client, the family's endpoint and its
// token (read from the build settings at each call). The services of the users, their
// documents and the client master data are built on it. It must outlive its calls.
class ClienteModulo {
public:
    // Over an API client of its own on `sesion`, with those time limits.
    ClienteModulo(SesionActual& sesion, const ModuloApi& modulo, LimitesApi limites = {});
    // Over a client that someone else owns, which must outlive this object.
    ClienteModulo(ApiClient& api, const ModuloApi& modulo);

    const QString& endpoint() const { return _modulo.endpoint; }
    QString token() const;

    QCoro::Task<Json> get(ParametrosApi query = {});
    QCoro::Task<Json> post(Json formulario);
    QCoro::Task<Json> put(Json formulario);
    QCoro::Task<Json> delete_(ParametrosApi query);
    // Multipart POST of the text fields and files, with the query.
    QCoro::Task<Json> postMultipart(QList<ArchivoMultipart> archivos, ParametrosApi campos, ParametrosApi query);
    // GET: the objects of the answer's "data" list (other elements are skipped); ApiException
    // `mensajeSinLista` with the answer as body when "data" is not a list.
    QCoro::Task<std::vector<Json>> listar(QString mensajeSinLista);
    // The same list, each object read by `leer` (a plain function of the object, which may run
    // on any thread), as `leerComo` reads it. A long list is read off the GUI thread: an answer
    // decoded there has its objects read as they are parsed (ApiClient::getLista), without the
    // whole list ever held as JSON.
    template <class T>
    QCoro::Task<std::vector<T>> listarComo(QString mensajeSinLista, T (*leer)(const Json&)) {
        auto lectura = std::make_shared<LecturaAlDecodificar<T>>();
        auto lector = std::make_shared<LectorLista>();
        lector->alElemento = [lectura, leer](Json& objeto) { lectura->leer(objeto, leer); };
        auto consulta = _api.getLista(_modulo.endpoint, token(), lector);
        Json respuesta = co_await std::move(consulta);
        std::vector<Json> objetos = objetosDeLista(respuesta, mensajeSinLista);
        if (lector->entregada) {
            if (lectura->fallo) std::rethrow_exception(lectura->fallo);
            co_return std::move(lectura->registros);
        }
        auto conversion = leerComo(std::move(objetos), leer);
        co_return co_await std::move(conversion);
    }
    // GET with `query`: the objects of the answer's "data" list (other elements are skipped);
    // an empty list when "data" is not a list.
    QCoro::Task<std::vector<Json>> listarSiHay(ParametrosApi query = {});
    // That list, each object read by `leer` as `listarComo` does: no records when "data" is not a
    // list.
    template <class T>
    QCoro::Task<std::vector<T>> listarComoSiHay(T (*leer)(const Json&)) {
        auto consulta = listarSiHay();
        std::vector<Json> objetos = co_await std::move(consulta);
        auto lectura = leerComo(std::move(objetos), leer);
        co_return co_await std::move(lectura);
    }
    // Objects read into records by `leer` (a plain function of the object, which may run on any
    // thread), in the list's order; from kListaLarga records on, off the GUI thread, in one
    // reading on one worker of the thread pool, which also releases the objects. A failure is the
    // one the first failing object in the list's order gives.
    //
    // One reading, not parts read at once: the process keeps one malloc arena (see
    // memoria_proceso.h) and readers that allocate a field at a time contend for its lock; parts
    // read at once took several times longer than one reading, and slowed what ran beside them.
    template <class T>
    static QCoro::Task<std::vector<T>> leerComo(std::vector<Json> objetos, T (*leer)(const Json&)) {
        if (objetos.size() < kListaLarga) co_return leerTodos(objetos, leer);
        auto lectura = enSegundoPlano([lista = std::move(objetos), leer]() mutable {
            std::vector<T> registros = leerTodos(lista, leer);
            // Released here, before the records are handed over, not beside the GUI thread's
            // next work.
            std::vector<Json>().swap(lista);
            return registros;
        });
        co_return co_await std::move(lectura);
    }
    // From this many records on, `listarComo` reads them off the GUI thread.
    static constexpr std::size_t kListaLarga = 2000;

    // Session calls of the same client (session headers only).
    QCoro::Task<Json> postSesion(QString endpoint, Json formulario);

    void dispose() { _api.dispose(); }

private:
    // The records read while an answer is decoded: in the list's order up to the first object
    // that fails, and that failure.
    template <class T>
    struct LecturaAlDecodificar {
        std::vector<T> registros;
        std::exception_ptr fallo;
        void leer(const Json& objeto, T (*leerUno)(const Json&)) {
            if (fallo) return;
            try {
                registros.push_back(leerUno(objeto));
            } catch (...) {
                fallo = std::current_exception();
            }
        }
    };
    // The objects of the answer's "data" list (other elements are skipped), moved out of it;
    // ApiException `mensajeSinLista` with the answer as body when "data" is not a list.
    static std::vector<Json> objetosDeLista(Json& respuesta, const QString& mensajeSinLista);

    template <class T>
    static std::vector<T> leerTodos(const std::vector<Json>& objetos, T (*leer)(const Json&)) {
        std::vector<T> registros;
        registros.reserve(objetos.size());
        for (const Json& objeto : objetos) registros.push_back(leer(objeto));
        return registros;
    }

    std::unique_ptr<ApiClient> _propio;
    ApiClient& _api;
    ModuloApi _modulo;
};

// True when the answer's "status" is exactly the text "ok".
bool estadoOk(const Json& respuesta);
// True when the text form of the answer's "status", in lower case, is "ok".
bool estadoOkEnMinusculas(const Json& respuesta);
// The answer's "message" (its text form), or the whole answer as JSON text when it has none.
QString mensajeORespuesta(const Json& respuesta);

}  // namespace korvan
