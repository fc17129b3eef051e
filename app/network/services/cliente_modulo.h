#pragma once

#include "cola/modulos_api.h"
#include "services/api/api_client.h"
#include "utils/json.h"
#include "utils/segundo_plano.h"

#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>
#include <iterator>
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
    // The same list, each object read by `leer` (a plain function of the object); a long list is
    // read off the GUI thread.
    template <class T>
    QCoro::Task<std::vector<T>> listarComo(QString mensajeSinLista, T (*leer)(const Json&)) {
        auto consulta = listar(std::move(mensajeSinLista));
        std::vector<Json> objetos = co_await std::move(consulta);
        auto lectura = leerComo(std::move(objetos), leer);
        co_return co_await std::move(lectura);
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
    // thread); from kListaLarga records on, off the GUI thread, in parts read at once on the
    // thread pool (one per core it has, each part in order). A failure is the one the first
    // failing object in the list's order gives, as in a reading one by one.
    template <class T>
    static QCoro::Task<std::vector<T>> leerComo(std::vector<Json> objetos, T (*leer)(const Json&)) {
        if (objetos.size() < kListaLarga) {
            std::vector<T> registros;
            registros.reserve(objetos.size());
            for (const Json& objeto : objetos) registros.push_back(leer(objeto));
            co_return registros;
        }
        auto lista = std::make_shared<const std::vector<Json>>(std::move(objetos));
        const std::size_t total = lista->size();
        const std::size_t partes = std::clamp<std::size_t>(static_cast<std::size_t>(QThreadPool::globalInstance()->maxThreadCount()), 1,
                                                           std::max<std::size_t>(1, total / (kListaLarga / 2)));
        std::vector<QCoro::Task<std::vector<T>>> lecturas;
        lecturas.reserve(partes);
        for (std::size_t p = 0; p < partes; ++p) {
            lecturas.push_back(enSegundoPlano([lista, leer, desde = total * p / partes, hasta = total * (p + 1) / partes] {
                std::vector<T> registros;
                registros.reserve(hasta - desde);
                for (std::size_t i = desde; i < hasta; ++i) registros.push_back(leer((*lista)[i]));
                return registros;
            }));
        }
        std::vector<T> registros;
        registros.reserve(total);
        std::exception_ptr fallo;
        // Every part is waited for, also after a failure (each holds the list).
        for (auto& lectura : lecturas) {
            try {
                std::vector<T> parte = co_await std::move(lectura);
                if (!fallo) std::move(parte.begin(), parte.end(), std::back_inserter(registros));
            } catch (...) {
                if (!fallo) fallo = std::current_exception();
            }
        }
        // The objects are released off the GUI thread too.
        soltarEnSegundoPlano(std::move(lista));
        if (fallo) std::rethrow_exception(fallo);
        co_return registros;
    }
    // From this many records on, `listarComo` reads them off the GUI thread.
    static constexpr std::size_t kListaLarga = 2000;

    // Session calls of the same client (session headers only).
    QCoro::Task<Json> postSesion(QString endpoint, Json formulario);

    void dispose() { _api.dispose(); }

private:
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
