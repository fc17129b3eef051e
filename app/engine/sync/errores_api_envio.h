#pragma once

// What an API call of a push handler gave: its answer, or its API error to be handled after the
// catch block (a coroutine cannot await inside one). Other failures pass unchanged.

#include "services/api/api_exception.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <type_traits>
#include <utility>

namespace korvan::despacho {

template <class T>
struct ResultadoApi {
    std::optional<T> valor;
    std::optional<ApiException> error;
};

template <class T>
QCoro::Task<ResultadoApi<T>> resultadoApiDe(QCoro::Task<T> tarea) {
    ResultadoApi<T> resultado;
    try {
        resultado.valor.emplace(co_await std::move(tarea));
    } catch (const ApiException& e) {
        resultado.error = e;
    }
    co_return resultado;
}

// The API error of a call whose answer is not needed; none when it completed.
template <class Tarea>
QCoro::Task<std::optional<ApiException>> errorApiDe(Tarea tarea) {
    try {
        co_await std::move(tarea);
    } catch (const ApiException& e) {
        co_return ApiException(e);
    }
    co_return std::nullopt;
}

}  // namespace korvan::despacho
