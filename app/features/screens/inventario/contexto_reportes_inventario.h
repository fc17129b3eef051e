#pragma once

// What the two stock reports (monthly consumption and the movement log) work with, found once by
// whoever opens them.

#include "models/empresa_model.h"
#include "models/informe_general_model.h"

#include <QDate>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace korvan {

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

// A day for a report's filter: the date picker over `pantalla`, limited to 1 January 2020 .. 1
// January 2100, opening on `actual` or today. None when cancelled.
QCoro::Task<std::optional<QDate>> elegirDiaDeReporte(QWidget* pantalla, std::optional<QDate> actual, QString titulo);

}  // namespace korvan
