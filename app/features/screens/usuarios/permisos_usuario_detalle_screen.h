#pragma once

#include "screens/usuarios/permisos_edicion.h"
#include "services/api/api_client.h"
#include "services/modulo_api_service.h"
#include "utils/tareas.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvan {

class ListaAgrupada;
class UserProvider;

// One user's permissions grouped by module, with the history of changes. Each permission can be
// left to the role, granted with a scope or revoked; the changes stay pending until "Guardar",
// and "Restablecer al rol" drops every adjustment. Online only; for a superAdministrador only.
class PermisosUsuarioDetalleScreen : public QWidget {
    Q_OBJECT
public:
    // The holder must outlive the screen; the API client works on `sesion` (the frame's).
    PermisosUsuarioDetalleScreen(UserProvider& usuarios, SesionActual& sesion, QString usuarioId, LimitesApi limites = {},
                                 QWidget* padre = nullptr);

    // None before the detail is loaded and on the page for other roles.
    ListaAgrupada* lista() const { return _lista; }
    QPushButton* botonGuardar() const { return _guardar; }
    QAction* accionRestablecer() const { return _restablecer; }
    const permisos_edicion::CambiosPendientes& cambios() const { return _cambios; }
    const std::optional<permisos_edicion::DetallePermisos>& detalle() const { return _detalle; }

    // Makes `valor` the choice of the permission: pending unless it is its saved value.
    void elegir(const QString& codigo, const QString& valor);
    // The options of a permission; the grants disabled for a blocked one. Deletes itself when
    // closed.
    QMenu* menuOpciones(const QString& codigo);
    // Sends the pending changes ("guardar"), or with `restablecer` resets the user to the role
    // (the screen's own flow, tied to it).
    void enviar(bool restablecer);

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    // The flows, tied to the screen as their owner (see utils/tareas.h).
    struct Flujos;
    void mostrarDetalle();
    void actualizarFilas();
    void actualizarBotones();
    void colocarBotonGuardar();
    void ponerTitulo(const QString& titulo);

    QPointer<UserProvider> _usuarios;
    QString _usuarioId;
    ApiClient _api;
    ModuloApiService _modulo{_api};
    std::optional<permisos_edicion::DetallePermisos> _detalle;
    permisos_edicion::CambiosPendientes _cambios;
    bool _guardando = false;

    QVBoxLayout* _cajaTitulo = nullptr;
    QWidget* _barra = nullptr;
    QAction* _restablecer = nullptr;
    QStackedWidget* _estados = nullptr;
    QVBoxLayout* _cuerpo = nullptr;
    QWidget* _error = nullptr;
    QWidget* _rol = nullptr;
    QLineEdit* _motivo = nullptr;
    ListaAgrupada* _lista = nullptr;
    QPushButton* _guardar = nullptr;
};

}  // namespace korvan
