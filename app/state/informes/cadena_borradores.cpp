#include "informes/cadena_borradores.h"

#include "database/app_database.h"
#include "repositories/borrador_informe_general_repository.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

namespace korvan {

CadenaBorradores::CadenaBorradores(AppDatabase& db, QString servicioId) : _db(&db), _servicioId(std::move(servicioId)) {}

void CadenaBorradores::encolar(ValoresInforme valores) {
    if (_cerrada) return;
    _pendientes.push_back({++_pedidos, std::move(valores)});
    if (_corriendo) return;
    _corriendo = true;
    lanzarSinEsperarDelProceso(_correr(shared_from_this()), QStringLiteral("ERROR GUARDANDO BORRADOR LOCAL: "));
}

void CadenaBorradores::escribirAhora(const ValoresInforme& valores) {
    if (_cerrada) return;
    const std::uint64_t numero = ++_pedidos;
    _pendientes.clear();
    try {
        _escribir(numero, textoBorrador(valores));
    } catch (const std::exception& e) {
        diagnostico::error(diagnostico::categoria::informes(), QStringLiteral("ERROR GUARDANDO BORRADOR LOCAL: "), QString(), e);
    }
}

void CadenaBorradores::_escribir(std::uint64_t numero, const QByteArray& texto) {
    if (_cerrada || numero <= _ultimaEscrita || !_db) return;
    try {
        BorradorInformeGeneralRepository(*_db).guardar(_servicioId, texto);
        _ultimaEscrita = numero;
    } catch (const std::exception& e) {
        diagnostico::error(diagnostico::categoria::informes(), QStringLiteral("ERROR GUARDANDO BORRADOR LOCAL: "), QString(), e);
    }
}

QCoro::Task<> CadenaBorradores::esperar(std::shared_ptr<CadenaBorradores> cadena) {
    while (cadena->_corriendo) {
        auto vaciada = qCoro(cadena.get(), &CadenaBorradores::vaciada);
        co_await std::move(vaciada);
    }
}

QCoro::Task<> CadenaBorradores::_correr(std::shared_ptr<CadenaBorradores> cadena) {
    while (!cadena->_pendientes.empty()) {
        Pendiente pendiente = std::move(cadena->_pendientes.front());
        cadena->_pendientes.pop_front();
        if (cadena->_cerrada || pendiente.numero <= cadena->_ultimaEscrita) continue;
        try {
            QFuture<QByteArray> construccion =
                QtConcurrent::run([valores = std::move(pendiente.valores)] { return textoBorrador(valores); });
            const QByteArray texto = co_await std::move(construccion);
            cadena->_escribir(pendiente.numero, texto);
        } catch (const std::exception& e) {
            diagnostico::error(diagnostico::categoria::informes(), QStringLiteral("ERROR GUARDANDO BORRADOR LOCAL: "), QString(), e);
        }
    }
    cadena->_corriendo = false;
    emit cadena->vaciada();
}

}  // namespace korvan
