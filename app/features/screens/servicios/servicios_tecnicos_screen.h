#pragma once

// The office's list of technical service visits: filters by search, state, technician and
// company (a technician sees only his own), a selection for the spreadsheet export kept across
// filters, and per row the detail, the equipment history and the service sheet.

#include "screens/servicios/reglas_servicios_tecnicos.h"
#include "widgets/lista_responsiva.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korvan {

class EmpresaProvider;
class EquipoProvider;
class ServicioTecnicoProvider;
class UbicacionProvider;
class UserProvider;

class ServiciosTecnicosScreen : public QWidget {
    Q_OBJECT
public:
    explicit ServiciosTecnicosScreen(QWidget* padre = nullptr);

    const QSet<QString>& seleccion() const { return _seleccion; }
    const FiltroServicios& filtro() const { return _filtro; }
    void establecerBusqueda(const QString& texto);
    // The date range of the filter (both or neither); `elegirRango` asks for one.
    void establecerRango(std::optional<QDate> desde, std::optional<QDate> hasta);
    void elegirRango();
    void alternarSeleccion(const QString& id);
    void seleccionarOQuitarTodos();
    std::vector<ServicioTecnicoModel> filasAExportar() const;
    BusquedasServicio busquedas() const;
    // Builds the workbook on the thread pool (from the list shown and copies of the holders'
    // lists; the "Excel" action busy meanwhile), then asks where to save it.
    void exportar();
    void dibujar();

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    using Lista = ListaResponsiva<ServicioTecnicoModel>;
    void _abrir(const ServicioTecnicoModel& servicio);
    void _informe(const ServicioTecnicoModel& servicio);
    void _llenarOpciones(QComboBox* combo, const QStringList& valores, const QStringList& textos, QString& filtro);

    QPointer<ServicioTecnicoProvider> _servicios;
    QPointer<UserProvider> _usuarios;
    QPointer<EmpresaProvider> _empresas;
    QPointer<EquipoProvider> _equipos;
    QPointer<UbicacionProvider> _ubicaciones;
    FiltroServicios _filtro;
    QSet<QString> _seleccion;
    // Replaced whole on every rebuild, never changed: an export reads the one it was given.
    std::shared_ptr<const std::vector<ServicioTecnicoModel>> _visibles = std::make_shared<std::vector<ServicioTecnicoModel>>();
    bool _puedeExportar = false;
    bool _pintada = false;
    QAction* _exportar = nullptr;
    QLineEdit* _busqueda = nullptr;
    QPushButton* _rango = nullptr;
    QToolButton* _quitarFechas = nullptr;
    QComboBox* _estado = nullptr;
    QComboBox* _tecnico = nullptr;
    QComboBox* _empresa = nullptr;
    QLabel* _conteo = nullptr;
    QPushButton* _todos = nullptr;
    Lista* _lista = nullptr;
    QWidget* _vacio = nullptr;
    QStackedWidget* _contenido = nullptr;
};

}  // namespace korvan
