#pragma once

#include "screens/inventario/contexto_reportes_inventario.h"
#include "screens/inventario/reglas_reportes_inventario.h"
#include "widgets/lista_responsiva.h"

#include <QDate>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedLayout;

namespace korvan {

// The movement log ("Movimientos de Inventario"): every stock movement of the holder's list,
// newest first, filtered at once by kind, person and whole days, with the part, the people and
// the service resolved through indexes rebuilt when their holder changes. After its first frame
// it has the holder load the log in slices; while that runs only a progress bar shows, and a
// failed load shows the holder's error with "Reintentar". The rows are made in slices with turns of
// the event loop between them (the progress stays until a new list's rows are made). The screen
// writes nothing.
class MovimientosInventarioScreen : public QWidget {
    Q_OBJECT
public:
    using Fila = reglas_reportes_inventario::FilaMovimiento;
    using Lista = ListaResponsiva<Fila>;
    inline static const QString kSinMovimientos =
        QStringLiteral("No hay movimientos de inventario para los filtros seleccionados.");

    explicit MovimientosInventarioScreen(ContextoReportesInventario contexto, QWidget* padre = nullptr);

    enum class Vista { cargando, error, contenido };
    Vista vista() const;
    Lista* lista() const { return _lista; }
    QWidget* sinMovimientos() const { return _sinMovimientos; }
    QLabel* textoError() const { return _textoError; }
    QPushButton* reintentar() const { return _reintentar; }
    QComboBox* filtroTipo() const { return _tipo; }
    QComboBox* filtroPersona() const { return _persona; }
    QPushButton* botonDesde() const { return _botonDesde; }
    QPushButton* botonHasta() const { return _botonHasta; }
    QPushButton* botonLimpiar() const { return _limpiar; }
    const reglas_reportes_inventario::FiltroMovimientos& filtro() const { return _filtro; }

    // The holder's load, read in slices (the first frame and "Reintentar" run it).
    void cargar();
    // A day picked for a bound (the date buttons' pickers end here).
    void elegirDesde(std::optional<QDate> dia);
    void elegirHasta(std::optional<QDate> dia);
    // "Limpiar": the four filters back to none.
    void limpiarFiltros();

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    struct Flujos;
    QWidget* construirContenido();
    QWidget* construirFiltros();
    void alCambiarMovimientos();
    void alCambiarUsuarios();
    void alCambiarInventario();
    void alCambiarInformes();
    void llenarPersonas();
    void mostrarFilas();
    void mostrarCuerpo();
    void aplicarFiltro();
    void actualizarBotonesFecha();

    ContextoReportesInventario _contexto;
    reglas_reportes_inventario::ReferenciasMovimientos _referencias;
    reglas_reportes_inventario::FiltroMovimientos _filtro;
    std::optional<QDate> _desde, _hasta;
    bool _pintada = false;
    // Counts the makings of the rows: one that sees it changed after a turn stops.
    int _generacionFilas = 0;
    QStackedLayout* _paginas = nullptr;
    QWidget* _cargando = nullptr;
    QWidget* _error = nullptr;
    QWidget* _contenido = nullptr;
    QLabel* _textoError = nullptr;
    QPushButton* _reintentar = nullptr;
    QComboBox* _tipo = nullptr;
    QComboBox* _persona = nullptr;
    QPushButton* _botonDesde = nullptr;
    QPushButton* _botonHasta = nullptr;
    QPushButton* _limpiar = nullptr;
    QStackedLayout* _cuerpoTabla = nullptr;
    Lista* _lista = nullptr;
    QWidget* _sinMovimientos = nullptr;
};

}  // namespace korvan
