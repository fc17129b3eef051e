#pragma once

#include "screens/inventario/reglas_inventario.h"
#include "utils/tareas.h"
#include "widgets/lista_responsiva.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <array>

class QBoxLayout;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvan {

class InventarioProvider;
class UserProvider;

// One of the four counts of the stock screen: a symbol, a small label and the count in large bold
// figures. A tap sets its stock filter; the card of the filter in force is raised and bordered in
// its colour.
class TarjetaResumenStock : public QAbstractButton {
    Q_OBJECT
public:
    TarjetaResumenStock(const QString& etiqueta, const QIcon& icono, const QColor& color, QWidget* padre = nullptr);

    // The chosen card tinted in its colour, with a bold label, its count in its colour and a check
    // mark at its end (the tools screen's cards).
    void destacarEleccion() { _destacar = true; }

    void establecerCantidad(int cantidad);
    int cantidad() const { return _cantidad; }
    const QString& etiqueta() const { return _etiqueta; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QString _etiqueta;
    QIcon _icono;
    QColor _color;
    int _cantidad = 0;
    bool _destacar = false;
};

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
    static constexpr int kAnchoAmplio = 600;
    inline static const QString kSinResultados = QStringLiteral("No existen repuestos que coincidan con la búsqueda.");

    // The holders must outlive the screen.
    InventarioRepuestosScreen(InventarioProvider& inventario, UserProvider& usuarios, QWidget* padre = nullptr);

    // What the page shows; none of them while it shows the technicians' notice.
    Lista* lista() const { return _lista; }
    QLineEdit* busqueda() const { return _busqueda; }
    QComboBox* categorias() const { return _categorias; }
    TarjetaResumenStock* tarjeta(reglas_inventario::FiltroStock filtro) const { return _tarjetas[static_cast<std::size_t>(filtro)]; }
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
    QWidget* barraBusquedaYFiltros();
    QWidget* resumenInventario();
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
    QBoxLayout* _barra = nullptr;
    QBoxLayout* _filaResumen = nullptr;
    QLineEdit* _busqueda = nullptr;
    QComboBox* _categorias = nullptr;
    std::array<TarjetaResumenStock*, 4> _tarjetas{};
    Lista* _lista = nullptr;
    QWidget* _sinResultados = nullptr;
    QPushButton* _nuevo = nullptr;
};

}  // namespace korvan
