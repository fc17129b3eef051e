/*
 * Builds the stock reports' context from the application root and binds its two per-service reads
 * to the report and company holders it found. It also supplies the day picker and the filter card
 * that the report screens share.
 */
#include "screens/inventario/contexto_reportes_inventario.h"

#include "providers/consumo_mensual_provider.h"
#include "providers/empresa_provider.h"
#include "providers/informe_general_provider.h"
#include "providers/inventario_provider.h"
#include "providers/movimientos_inventario_provider.h"
#include "providers/repuesto_dado_de_baja_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "widgets/disposiciones.h"
#include "widgets/selector_fecha.h"
#include "widgets/tarjeta.h"

#include <QLayout>

namespace korvan {

ContextoReportesInventario ContextoReportesInventario::de(RaizApp& raiz) {
    ContextoReportesInventario c{.movimientos = &raiz.buscar<MovimientosInventarioProvider>(),
                                 .consumos = &raiz.buscar<ConsumoMensualProvider>(),
                                 .bajas = &raiz.buscar<RepuestoDadoDeBajaProvider>(),
                                 .inventario = &raiz.buscar<InventarioProvider>(),
                                 .usuarios = &raiz.buscar<UserProvider>(),
                                 .informes = &raiz.buscar<InformeGeneralProvider>(),
                                 .empresas = &raiz.buscar<EmpresaProvider>()};
    // The reads are bound only after every pointer is set, because each lambda captures its
    // QPointer by value at that moment.
    c.leerPorLosTitulares();
    return c;
}

void ContextoReportesInventario::leerPorLosTitulares() {
    // The lambda holds its own copy of the QPointer, so a destroyed report holder makes the read
    // give none instead of reaching a dangling object.
    leerInforme = [informes = informes](const QString& servicioId) -> std::optional<InformeGeneralModel> {
        if (!informes) return std::nullopt;
        return informes->leerPorServicio(servicioId);
    };
    // Works the same way for companies: no holder, no company.
    leerEmpresa = [empresas = empresas](const QString& empresaId) -> std::optional<EmpresaModel> {
        if (!empresas) return std::nullopt;
        return empresas->buscarPorId(empresaId);
    };
}

QCoro::Task<std::optional<QDate>> elegirDiaDeReporte(QWidget* pantalla, std::optional<QDate> actual, QString titulo) {
    // With no current choice, the picker opens on today, inside the fixed bounds passed here.
    return elegirFecha(pantalla, actual.value_or(QDate::currentDate()), QDate(2020, 1, 1), QDate(2100, 1, 1), std::move(titulo));
}

TarjetaFiltros tarjetaFiltros(const QString& nombre) {
    // The card's own layout gets a plain widget for the controls, and the left-aligned flow layout
    // is built on that widget. Its margins are zeroed, so only the card frames the controls.
    TarjetaFiltros t{.tarjeta = new Tarjeta};
    t.tarjeta->setObjectName(nombre);
    auto* controles = new QWidget;
    t.tarjeta->layout()->addWidget(controles);
    t.flujo = new DisposicionFlujo(Qt::AlignLeft, 12, controles);
    t.flujo->setContentsMargins(0, 0, 0, 0);
    return t;
}

}  // namespace korvan
