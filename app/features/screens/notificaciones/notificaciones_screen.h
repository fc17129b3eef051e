#pragma once

// The current user's in-app notifications with counters and filters; administrative roles get a
// second tab with the e-mails sent to clients.

#include "models/notificacion_model.h"
#include "models/user_model.h"
#include "screens/notificaciones/clase_notificacion.h"
#include "widgets/lista_responsiva.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QStackedWidget;
class QPushButton;
class QTabBar;
class QToolButton;

namespace korvan {

class CorreosClienteTab;
class NotificacionProvider;
class UserProvider;

class NotificacionesScreen : public QWidget {
    Q_OBJECT
public:
    // Both holders must outlive the screen.
    NotificacionesScreen(NotificacionProvider& notificaciones, UserProvider& usuarios, QWidget* padre = nullptr);

    // Whether the current user's role gets the e-mail tab.
    static bool conCorreos(const std::optional<UserModel>& usuario);

    const FiltrosNotificaciones& filtros() const { return _filtros; }
    void establecerFiltros(const FiltrosNotificaciones& filtros);
    // The user's notifications, newest first, and those the filters leave.
    const std::vector<NotificacionModel>& notificacionesUsuario() const { return _todas; }
    const std::vector<NotificacionModel>& filtradas() const { return _filtradas; }
    // Distinct modules and types of the user's notifications, in order of first appearance.
    QStringList modulos() const;
    QStringList tipos() const;
    // Opens the date-range dialog; cancelling it clears the date filter.
    void elegirFechas();
    // A tap on a notification's card: marks it read; when it names a service of the services'
    // holder's list (and the screen is still shown), selects it and opens its detail on top.
    void tocar(const NotificacionModel& notificacion);

    QTabBar* pestanas() const { return _pestanas; }
    CorreosClienteTab* correos() const;
    ListaResponsiva<NotificacionModel>* lista() const { return _lista; }

private:
    void _reconstruir();
    void _rehacerContadores(int noLeidas);
    void _rehacerMenus();
    void _aplicarFiltros();
    void _actualizarPestanas();

    NotificacionProvider& _notificaciones;
    UserProvider& _usuarios;
    FiltrosNotificaciones _filtros;
    std::vector<NotificacionModel> _todas;
    std::vector<NotificacionModel> _filtradas;

    QTabBar* _pestanas;
    QStackedWidget* _paginas;
    QWidget* _panelApp;
    QPointer<CorreosClienteTab> _correos;
    QWidget* _contadores;
    QList<QPushButton*> _chipsLectura;
    QPushButton* _chipModulo;
    QPushButton* _chipTipo;
    QPushButton* _chipFecha;
    QPushButton* _marcarTodas;
    QStackedWidget* _cuerpo;
    ListaResponsiva<NotificacionModel>* _lista;
    QWidget* _vacio;
};

}  // namespace korvan
