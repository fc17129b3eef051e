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
    _pendientes.push_back(std::move(valores));
    if (_corriendo) return;
    _corriendo = true;
    lanzarSinEsperarDelProceso(_correr(shared_from_this()), QStringLiteral("ERROR GUARDANDO BORRADOR LOCAL: "));
}

QCoro::Task<> CadenaBorradores::esperar(std::shared_ptr<CadenaBorradores> cadena) {
    while (cadena->_corriendo) {
        auto vaciada = qCoro(cadena.get(), &CadenaBorradores::vaciada);
        co_await std::move(vaciada);
    }
}

QCoro::Task<> CadenaBorradores::_correr(std::shared_ptr<CadenaBorradores> cadena) {
    while (!cadena->_pendientes.empty()) {
        ValoresInforme valores = std::move(cadena->_pendientes.front());
        cadena->_pendientes.pop_front();
        if (cadena->_cerrada) continue;
        try {
            QFuture<QByteArray> construccion = QtConcurrent::run([valores = std::move(valores)] { return textoBorrador(valores); });
            const QByteArray texto = co_await std::move(construccion);
            if (cadena->_cerrada || !cadena->_db) continue;
            BorradorInformeGeneralRepository(*cadena->_db).guardar(cadena->_servicioId, texto);
        } catch (const std::exception& e) {
            diagnostico::error(diagnostico::categoria::informes(), QStringLiteral("ERROR GUARDANDO BORRADOR LOCAL: "), QString(), e);
        }
    }
    cadena->_corriendo = false;
    emit cadena->vaciada();
}

}  // namespace korvan
