#pragma once

// A database with the queue hooks of the queue tests, the API stand-in and the helpers the
// tests of users and of the master data share.

#include "../sync/base_cola.h"
#include "entorno_api.h"
#include "formulario.h"

#include "ajustes.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"

#include <QRegularExpression>
#include <QStringList>

#include <functional>

namespace korvan::pruebas {

class BaseUsuarios : public BaseCola {
protected:
    static inline const QString kSesion = QStringLiteral("sesion-usuarios-0123456789");

    void SetUp() override {
        BaseCola::SetUp();
        sesion.establecerTokenSesionActual(kSesion);
        diagnostico::establecerSalida([this](const QString& l) { lineas << l; });
    }
    void TearDown() override {
        diagnostico::restablecer();
        BaseCola::TearDown();
    }

    void responder(const std::string& metodo, const std::string& ruta, const Json& respuesta, int estado = 200) {
        api.responder(metodo, ruta, RespuestaGuion::json(estado, respuesta.dump()));
    }

    // The log so far.
    const QStringList& registro() {
        diagnostico::vaciar();
        return lineas;
    }

    // The steps the log reports as ended (completed or failed), in order.
    QStringList pasosRegistrados() {
        static const QRegularExpression paso(QStringLiteral("^DESCARGA CENTRAL: (.+) (?:completado en|falló después de) \\d+ ms"));
        QStringList r;
        for (const QString& linea : registro()) {
            if (const auto m = paso.match(linea); m.hasMatch()) r << m.captured(1);
        }
        return r;
    }

    static std::string token(const char* modulo) { return ajustes::tokenModulo(QString::fromLatin1(modulo)).toStdString(); }

    // The text form of what the task raises; "" when it completes.
    template <class T>
    static QString errorDe(QCoro::Task<T> tarea) {
        try {
            runSync(std::move(tarea));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    EntornoApi entorno;
    ApiSimulada& api = entorno.api;
    // The session of the database: the holders, the push engine and the tests' own clients use it.
    SesionActual& sesion = SesionActual::de(db);
    QStringList lineas;
};

}  // namespace korvan::pruebas
