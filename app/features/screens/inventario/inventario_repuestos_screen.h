#pragma once

#include "screens/inventario/cabecera_stock.h"
#include "screens/inventario/reglas_inventario.h"
#include "utils/tareas.h"
#include "widgets/lista_responsiva.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>


class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvan {

class InventarioProvider;
class UserProvider;

// The general stock of spare parts: every part of the stock holder in a table with its stock
// state, a search, a category filter and a stock filter, four counts over the whole list, and,
// for a user who may administer the stock, the new part, the edit and the deletion of a part. A
// technician gets a notice instead and nothing is loaded. After its first frame the screen loads
// the local table and then downloads the stock; it follows every change of the holder and of the
// signed-in user.
class InventarioRepuestosScreen : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<reglas_inventario::FilaRepuesto>;
    inline static const QString kSinResultados = QStringLiteral("No existen repuestos que coincidan con la búsqueda.");

    // The holders must outlive the screen.
    InventarioRepuestosScreen(InventarioProvider& inventario, UserProvider& usuarios, QWidget* padre = nullptr);

    // What the page shows; none of them while it shows the technicians' notice.
    Lista* lista() const { return _lista; }
    QLineEdit* busqueda() const { return _cabecera ? _cabecera->busqueda() : nullptr; }
    QComboBox* categorias() const { return _cabecera ? _cabecera->filtro() : nullptr; }
    TarjetaResumenStock* tarjeta(reglas_inventario::FiltroStock filtro) const {
        return _cabecera ? _cabecera->tarjetas()[static_cast<std::size_t>(filtro)] : nullptr;
    }
    QPushButton* botonNuevo() const { return _nuevo; }
    QWidget* sinResultados() const { return _sinResultados; }
    const reglas_inventario::CriterioRepuestos& criterio() const { return _criterio; }

    // The actions of the page: the new part, and a row's edit and deletion.
    void nuevoRepuesto();
    void editarRepuesto(const InventarioModel& parte);
    void eliminarRepuesto(const InventarioModel& parte);

protected:
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    struct Flujos;
    enum class Acceso { tecnico, lectura, administracion };
    Acceso accesoActual() const;
    bool puedeAdministrar() const;
    void construir();
    void construirLista(QVBoxLayout* cuerpo);
    CabeceraStock* construirCabecera();
    void alCambiarInventario();
    void alCambiarUsuarios();
    void alElegirCategoria(int indice);
    void mostrarCategorias();
    void elegirFiltroStock(reglas_inventario::FiltroStock filtro);
    void aplicarCriterio();
    void mostrarVacio();
    void disponer();
    void colocarBotonNuevo();

    QPointer<InventarioProvider> _inventario;
    QPointer<UserProvider> _usuarios;
    // Whether the signed-in user was a technician when the screen opened: nothing is loaded then.
    bool _tecnicoAlAbrir = false;
    bool _pintada = false;
    Acceso _acceso = Acceso::lectura;
    reglas_inventario::CriterioRepuestos _criterio;
    // Worked out once per list of the holder.
    QStringList _categoriasFiltro;
    QStringList _entradasCategorias;
    QIcon _iconoEditar, _iconoEliminar, _iconoVer;

    QVBoxLayout* _disposicion;
    QWidget* _pagina = nullptr;
    CabeceraStock* _cabecera = nullptr;
    Lista* _lista = nullptr;
    QWidget* _sinResultados = nullptr;
    QPushButton* _nuevo = nullptr;
};

}  // namespace korvan
