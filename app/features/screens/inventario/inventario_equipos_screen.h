#pragma once

#include "models/inventario_equipo_model.h"
#include "widgets/lista_responsiva.h"

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvan {

class InventarioEquipoProvider;
class UserProvider;

// The register of the company's own measuring equipment: a search, category chips and the
// filtered records as a table from 900 px of width or as cards below it, each with its
// responsible user, state and calibration. Who may see the general inventory sees it; who may
// administer it creates and edits; only a superAdministrador deletes. Each gate is read when the
// page is built and again when its action runs. On opening it shows the local rows, then
// downloads (a failed download is not shown).
class InventarioEquiposScreen : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<InventarioEquipoModel>;
    static constexpr int kAnchoTabla = 900;

    // The holders must outlive the screen.
    InventarioEquiposScreen(InventarioEquipoProvider& equipos, UserProvider& usuarios, QWidget* padre = nullptr);

    // The gates, for the current user now.
    bool puedeVer() const;
    bool puedeAdministrar() const;
    bool puedeEliminar() const;

    Lista* lista() const { return _lista; }
    QLineEdit* busqueda() const { return _busqueda; }
    QPushButton* botonNuevo() const { return _nuevo; }
    QButtonGroup* categorias() const { return _categorias; }
    // Whether the empty text shows in place of the list.
    bool vacia() const;
    const QString& categoria() const { return _categoria; }
    void elegirCategoria(const QString& categoria);

    // The page's actions (each checks its gate again).
    void actualizar();
    void nuevoEquipo();
    void editarEquipo(const InventarioEquipoModel& equipo);
    void eliminarEquipo(const InventarioEquipoModel& equipo);

protected:
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    struct Flujos;
    void construir();
    QWidget* construirLista();
    void alCambiarEquipos();
    void aplicarFiltro();

    QPointer<InventarioEquipoProvider> _equipos;
    QPointer<UserProvider> _usuarios;
    bool _administra = false;
    bool _elimina = false;
    bool _pintada = false;
    QString _categoria = QStringLiteral("Todas");
    QString _textoBusqueda;

    QVBoxLayout* _disposicion;
    QWidget* _pagina = nullptr;
    QLineEdit* _busqueda = nullptr;
    QButtonGroup* _categorias = nullptr;
    QStackedWidget* _contenido = nullptr;
    Lista* _lista = nullptr;
    QPushButton* _nuevo = nullptr;
};

}  // namespace korvan
