#pragma once

// What the two stock reports (monthly consumption and the movement log) work with, found once by
// whoever opens them.

#include "models/empresa_model.h"
#include "models/informe_general_model.h"
#include "widgets/accion_pantalla.h"

#include <QDate>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace korvan {

class DisposicionFlujo;
class Tarjeta;

class ConsumoMensualProvider;
class EmpresaProvider;
class InformeGeneralProvider;
class InventarioProvider;
class MovimientosInventarioProvider;
class RaizApp;
class RepuestoDadoDeBajaProvider;
class UserProvider;

struct ContextoReportesInventario {
    QPointer<MovimientosInventarioProvider> movimientos;
    QPointer<ConsumoMensualProvider> consumos;
    QPointer<RepuestoDadoDeBajaProvider> bajas;
    QPointer<InventarioProvider> inventario;
    QPointer<UserProvider> usuarios;
    QPointer<InformeGeneralProvider> informes;
    QPointer<EmpresaProvider> empresas;
    // The reads of the consumption report's related data, one service at a time: the stored
    // report of a service (without the report holder's notification) and a company by id
    // (through the company holder). None: nothing is found.
    std::function<std::optional<InformeGeneralModel>(const QString& servicioId)> leerInforme{};
    std::function<std::optional<EmpresaModel>(const QString& empresaId)> leerEmpresa{};

    // The application's holders of `raiz`, with the reads below through them.
    static ContextoReportesInventario de(RaizApp& raiz);
    // `leerInforme` and `leerEmpresa` through the report and company holders held here.
    void leerPorLosTitulares();
};

// Rows of a report made in slices of a few milliseconds of the GUI thread, with a turn of the
// event loop between them: `tramo(pantalla, desde, hasta, filas)` appends the rows of the
// positions [desde, hasta) of `total`. After each turn the flow stops if the screen went away
// (TareaAbandonada), and gives none when `vigente(pantalla)` no longer holds (what the rows are
// made of changed meanwhile, and a newer making took over).
template <typename Fila, typename Pantalla, typename Tramo, typename Vigente>
QCoro::Task<std::optional<std::vector<Fila>>> filasPorTramos(Dueno<Pantalla> yo, std::size_t total, Tramo tramo, Vigente vigente) {
    constexpr qint64 kMsPorTramo = 8;
    constexpr std::size_t kFilasEntreMedidas = 256;
    std::vector<Fila> filas;
    filas.reserve(total);
    std::size_t hecho = 0;
    while (true) {
        QElapsedTimer reloj;
        reloj.start();
        Pantalla& pantalla = yo.objeto();
        while (hecho < total && reloj.elapsed() < kMsPorTramo) {
            const std::size_t fin = std::min(total, hecho + kFilasEntreMedidas);
            tramo(pantalla, hecho, fin, filas);
            hecho = fin;
        }
        if (hecho >= total) break;
        auto turno = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(turno);
        exigirMostrada(yo);
        if (!vigente(yo.objeto())) co_return std::nullopt;
    }
    // A local named in co_return is copied unless moved: 100,000 rows copied in one turn.
    co_return std::move(filas);
}

// A day for a report's filter: the date picker over `pantalla`, limited to 1 January 2020 .. 1
// January 2100, opening on `actual` or today. None when cancelled.
QCoro::Task<std::optional<QDate>> elegirDiaDeReporte(QWidget* pantalla, std::optional<QDate> actual, QString titulo);

// A bound of a report's filter picked with that picker: the day picked goes to `elegir` of the
// screen, still shown; cancelling keeps the choice.
template <typename Pantalla>
QCoro::Task<> elegirLimiteDeReporte(Dueno<Pantalla> yo, std::optional<QDate> actual, QString titulo,
                                    void (Pantalla::*elegir)(std::optional<QDate>)) {
    auto eleccion = elegirDiaDeReporte(&yo.objeto(), actual, std::move(titulo));
    const std::optional<QDate> dia = co_await std::move(eleccion);
    exigirMostrada(yo);
    if (!dia) co_return;
    (yo.objeto().*elegir)(dia);
}

// Has `boton` open that picker for a bound of `pantalla`'s filter, on the day `actual` holds.
template <typename Pantalla>
void elegirLimiteAlPulsar(QPushButton* boton, Pantalla* pantalla, std::optional<QDate> Pantalla::*actual, QString titulo,
                          void (Pantalla::*elegir)(std::optional<QDate>), QString prefijoRegistro) {
    QObject::connect(boton, &QPushButton::clicked, pantalla, [=] {
        lanzarSinEsperar(
            pantalla, [=](Dueno<Pantalla> yo) { return elegirLimiteDeReporte(yo, yo.objeto().*actual, titulo, elegir); },
            prefijoRegistro);
    });
}

// The filter card of a report: its controls flow inside the card's own layout.
struct TarjetaFiltros {
    Tarjeta* tarjeta = nullptr;
    DisposicionFlujo* flujo = nullptr;
};
TarjetaFiltros tarjetaFiltros(const QString& nombre);

}  // namespace korvan
