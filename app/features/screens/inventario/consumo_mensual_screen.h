#pragma once

#include "repositories/consumo_mensual_repository.h"
#include "screens/inventario/contexto_reportes_inventario.h"
#include "screens/inventario/reglas_reportes_inventario.h"
#include "widgets/lista_responsiva.h"

#include <QDate>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedLayout;

namespace korvan {

// The monthly consumption report ("Consumo Mensual"): the filter card (technician, start and end
// day, "Consultar", "Limpiar"), the parts consumed in technical services of the last query and
// every part written off as damaged, both with the service number and the company of their
// service, read from the stored reports one service at a time in slices. The technician and the
// days filter the write-offs at once and the consumption only after "Consultar".
class ConsumoMensualScreen : public QWidget {
    Q_OBJECT
public:
    using Fila = reglas_reportes_inventario::FilaReporte;
    using Lista = ListaResponsiva<Fila>;

    explicit ConsumoMensualScreen(ContextoReportesInventario contexto, QWidget* padre = nullptr);

    Lista* listaConsumos() const { return _consumos; }
    Lista* listaBajas() const { return _bajas; }
    QWidget* sinConsumos() const { return _sinConsumos; }
    QWidget* sinBajas() const { return _sinBajas; }
    QLabel* cuentaConsumos() const { return _cuentaConsumos; }
    QLabel* cuentaBajas() const { return _cuentaBajas; }
    QComboBox* filtroTecnico() const { return _tecnico; }
    QPushButton* botonDesde() const { return _botonDesde; }
    QPushButton* botonHasta() const { return _botonHasta; }
    QPushButton* botonConsultar() const { return _consultar; }
    QPushButton* botonLimpiar() const { return _limpiar; }
    const reglas_reportes_inventario::DatosServicios& datosServicios() const { return _datos; }
    // Whether an action (opening, "Consultar", "Limpiar") still runs one of its steps, or the
    // consumption rows are still being made.
    bool ocupada() const { return _accionesEnCurso > 0 || _filasEnCurso > 0; }

    // A day picked for a bound (the date buttons' pickers end here).
    void elegirDesde(std::optional<QDate> dia);
    void elegirHasta(std::optional<QDate> dia);
    // "Consultar" and "Limpiar".
    void consultar();
    void limpiarFiltros();

private:
    struct Flujos;
    QWidget* construirFiltros();
    QWidget* seccion(const QString& titulo, QLabel*& cuenta, QWidget* contenido);
    void alCambiarConsumos();
    void alCambiarUsuarios();
    void alCambiarInventario();
    void llenarTecnicos();
    void mostrarConsumos();
    void mostrarBajas();
    void aplicarFiltroBajas();
    void contarBajas();
    void actualizarBotonesFecha();
    void ejecutar(std::optional<FiltroConsumo> filtro);

    ContextoReportesInventario _contexto;
    QHash<QString, QString> _nombres;
    reglas_reportes_inventario::IndicePartes _partes;
    reglas_reportes_inventario::DatosServicios _datos;
    // Services whose report was read by the running action, found or not.
    QSet<QString> _leidos;
    std::vector<RepuestoDadoDeBajaModel> _todasLasBajas;
    QString _tecnicoElegido;
    std::optional<QDate> _desde, _hasta;
    reglas_reportes_inventario::RangoDias _dias;
    int _generacion = 0;
    int _accionesEnCurso = 0;
    // The consumption rows are made in slices; a newer making stops an older one.
    int _generacionConsumos = 0;
    int _filasEnCurso = 0;
    QComboBox* _tecnico = nullptr;
    QPushButton* _botonDesde = nullptr;
    QPushButton* _botonHasta = nullptr;
    QPushButton* _consultar = nullptr;
    QPushButton* _limpiar = nullptr;
    QLabel* _cuentaConsumos = nullptr;
    QLabel* _cuentaBajas = nullptr;
    QStackedLayout* _cuerpoConsumos = nullptr;
    QStackedLayout* _cuerpoBajas = nullptr;
    Lista* _consumos = nullptr;
    Lista* _bajas = nullptr;
    QWidget* _sinConsumos = nullptr;
    QWidget* _sinBajas = nullptr;
};

}  // namespace korvan
