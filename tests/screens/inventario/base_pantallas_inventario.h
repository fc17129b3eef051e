#pragma once

// What the stock screens' tests share: the application frame against the API stand-in (a GET of
// `endpoint` answered with an empty list before the frame is made), the log kept, the dialog on
// top, the result message and its acceptance, and readings of the tables and the queue.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "korvan_app.h"
#include "utils/diagnostico.h"
#include "widgets/capa_modal.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace korvan::pruebas {

class BasePantallasInventario : public ::testing::Test {
protected:
    explicit BasePantallasInventario(const char* endpoint) : _endpoint(endpoint) {}

    void SetUp() override {
        diagnostico::establecerSalida([this](const QString& linea) { registro << linea; });
        api.responder("GET", _endpoint, RespuestaGuion::json(200, R"({"status":"ok","data":[]})"));
        marco = std::make_unique<MarcoPrueba>();
    }
    void TearDown() override {
        marco.reset();
        diagnostico::restablecer();
    }

    KorvanApp& raiz() { return marco->raiz(); }
    AppDatabase& db() { return marco->db(); }

    bool registrado(const QString& texto) const {
        return std::any_of(registro.begin(), registro.end(), [&](const QString& l) { return l.contains(texto); });
    }
    template <class D = CapaModal>
    D* dialogo() {
        procesarEventos();
        return qobject_cast<D*>(CapaModal::superior(&marco->ventana()));
    }
    // The text of the result dialog open now ("" when none), and its closing.
    QString mensaje() {
        (void)QTest::qWaitFor([this] { return DialogoMensaje::abierto(&marco->ventana()) != nullptr; }, 10000);
        DialogoMensaje* m = DialogoMensaje::abierto(&marco->ventana());
        if (!m) return {};
        return m->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto();
    }
    void aceptar() {
        DialogoMensaje* m = DialogoMensaje::abierto(&marco->ventana());
        ASSERT_NE(m, nullptr);
        m->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
        procesarEventos(4);
    }

    // One value of a row of `tabla`, as text ("NULL" for a null, "-" without the row).
    QString valorEn(const QString& tabla, const QString& columna, const QString& id) {
        const auto f = db().consultar(QStringLiteral("SELECT %1 AS v FROM %2 WHERE id = ?").arg(columna, tabla), {id});
        return f.empty() ? QStringLiteral("-") : f.front().texto(u"v").value_or(QStringLiteral("NULL"));
    }
    // "endpoint operation" of every queued row, by endpoint.
    QStringList cola() {
        QStringList r;
        for (const FilaSql& f : db().consultar(QStringLiteral("SELECT endpoint || ' ' || operacion AS v FROM sync_pendientes ORDER BY endpoint"))) {
            r << f.texto(u"v").value_or(QString());
        }
        return r;
    }

    EntornoApi entorno;
    ApiSimulada& api = entorno.api;
    QStringList registro;
    std::unique_ptr<MarcoPrueba> marco;

private:
    const char* _endpoint;
};

}  // namespace korvan::pruebas
