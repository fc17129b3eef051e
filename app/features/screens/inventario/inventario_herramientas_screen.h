#pragma once

#include "screens/inventario/cabecera_stock.h"
#include "screens/inventario/reglas_herramientas.h"
#include "utils/tareas.h"
#include "widgets/lista_responsiva.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvan {

class InventarioHerramientaProvider;
class UserProvider;

// The tools register: every tool of the holder in a table with its state pill, a search over
// code, name, brand, model and serial, a state filter, four counts over the whole register, and,
// for a user who may administer the inventory, the new tool, the edit and the (soft) deletion.
// After its first frame the screen reads the local table again; it follows every change of the
// holder and of the user directory. A failed load shows the error content with "Reintentar"; a
// failed write shows its own error in the error dialog and the list stays.
class InventarioHerramientasScreen : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<reglas_herramientas::FilaHerramienta>;
    // What the content area shows, by the first rule that holds.
    enum class Contenido { cargando, error, tabla, sinResultados, vacio };
    // The count cards, in their order.
    enum class Tarjeta { total, disponibles, asignadas, mantenimiento };

    // The holders must outlive the screen.
    InventarioHerramientasScreen(InventarioHerramientaProvider& herramientas, UserProvider& usuarios, QWidget* padre = nullptr);

    Lista* lista() const { return _lista; }
    QLineEdit* busqueda() const { return _cabecera ? _cabecera->busqueda() : nullptr; }
    QComboBox* estados() const { return _cabecera ? _cabecera->filtro() : nullptr; }
    TarjetaResumenStock* tarjeta(Tarjeta cual) const {
        return _cabecera ? _cabecera->tarjetas()[static_cast<std::size_t>(cual)] : nullptr;
    }
    QPushButton* botonNuevo() const { return _nuevo; }
    QPushButton* botonReintentar() const { return _reintentar; }
    QPushButton* botonLimpiarFiltros() const { return _limpiar; }
    Contenido contenido() const;
    const reglas_herramientas::Criterio& criterio() const { return _criterio; }
    // How many times the counts and the rows were worked out (once per list of the holder).
    int recuentos() const { return _recuentos; }

    // The actions of the page: the new tool, and a row's edit and deletion.
    void nuevaHerramienta();
    void editarHerramienta(const InventarioHerramientaModel& herramienta);
    void eliminarHerramienta(const InventarioHerramientaModel& herramienta);

protected:
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    struct Flujos;
    bool puedeAdministrar() const;
    void construir();
    CabeceraStock* construirCabecera();
    QWidget* construirContenido();
    void alCambiarHerramientas();
    void alCambiarUsuarios();
    void rehacerFilas();
    void elegirEstado(std::optional<QString> estado);
    void aplicarCriterio();
    void mostrarContenido();
    void disponer();

    QPointer<InventarioHerramientaProvider> _herramientas;
    QPointer<UserProvider> _usuarios;
    bool _administra = false;
    bool _pintada = false;
    std::uint64_t _versionMostrada = 0;
    bool _conFilas = false;
    int _recuentos = 0;
    reglas_herramientas::Criterio _criterio;
    std::shared_ptr<const reglas_herramientas::FilaHerramienta::Nombres> _nombres;
    QIcon _iconoEditar, _iconoEliminar, _iconoVer;

    QVBoxLayout* _disposicion;
    QWidget* _pagina = nullptr;
    CabeceraStock* _cabecera = nullptr;
    QStackedWidget* _contenido = nullptr;
    Lista* _lista = nullptr;
    QPushButton* _reintentar = nullptr;
    QPushButton* _limpiar = nullptr;
    QPushButton* _nuevo = nullptr;
};

}  // namespace korvan
