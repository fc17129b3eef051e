#pragma once

#include "models/user_model.h"
#include "screens/usuarios/reglas_usuarios.h"
#include "utils/tareas.h"
#include "widgets/lista_responsiva.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace korvan {

class UserProvider;

// User management: the directory with a summary, a search and two filters. Everybody whose role
// may see users gets the list read-only; a superAdministrador also creates users, edits them,
// deactivates and reactivates them and sets their passwords. Every change goes to the server
// first (UserProvider); the page follows each change of the directory.
class UsuariosScreen : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<UserModel>;

    // The holder must outlive the screen.
    explicit UsuariosScreen(UserProvider& usuarios, QWidget* padre = nullptr);

    // The list of the page; none while the page only says that the user may not see users.
    Lista* lista() const { return _lista; }
    // The options menu of a user's row (for a superAdministrador): "Editar", then "Asignar o
    // restablecer contraseña" and "Desactivar" for an active user or "Reactivar" for an inactive
    // one. The menu deletes itself when closed.
    QMenu* menuDe(const UserModel& usuario);

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    // The flows, tied to the screen as their owner (see utils/tareas.h).
    struct Flujos;
    enum class Acceso { ninguno, lectura, administracion };
    Acceso accesoActual() const;
    void construir();
    void alCambiarUsuarios();
    void actualizarFilas();
    void colocarBotonNuevo();


    QPointer<UserProvider> _usuarios;
    Acceso _acceso = Acceso::ninguno;
    reglas_usuarios::FiltroUsuarios _filtro;
    QVBoxLayout* _disposicion;
    QWidget* _pagina = nullptr;
    QWidget* _resumen = nullptr;
    QVBoxLayout* _cajaResumen = nullptr;
    reglas_usuarios::Resumen _ultimoResumen{-1, -1, -1};
    Lista* _lista = nullptr;
    QWidget* _sinResultados = nullptr;
    QWidget* _ocupado = nullptr;
    QAction* _sincronizar = nullptr;
    QPushButton* _nuevo = nullptr;
};

}  // namespace korvan
