#pragma once

#include "screens/dashboard/tarjeta_tablero.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace korvan {

class FuenteTablero;
class MenuLateral;
class EquipoEnServicioProvider;
class NotificacionProvider;
class ServicioTecnicoProvider;
class UserProvider;

// What the dashboard's header shows.
struct DashboardHeader {
    QString nombre;
    QString cargo;
    int noLeidas = 0;
};

// The home screen: a greeting with the user's name and position, the unread notifications on a
// bell, six counter cards (technicians at work, services today, items in the laboratory, services
// needing a report, services needing a certificate, parts in the general stock) and the side menu,
// opened by the menu button of its header. Every figure is read again whenever its source changes.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    // Below this window width the cards are compact, in two columns.
    static constexpr int kAnchoCompacto = 600;

    explicit DashboardScreen(QWidget* padre = nullptr);
    ~DashboardScreen() override;

    const QList<DashboardCard*>& tarjetas() const { return _tarjetas; }
    const DashboardHeader& cabecera() const { return _cabecera; }
    QString saludo() const;
    CampanaNotificaciones* campana() const { return _campana; }
    QToolButton* botonMenu() const { return _botonMenu; }
    int columnas() const { return _rejilla->columnas(); }
    MenuLateral* menu() const { return _menu; }
    void abrirMenu();
    // The bell: opens the notifications screen above the dashboard.
    void abrirNotificaciones();
    // The tap on "Servicios hoy": the agenda.
    void abrirAgenda();
    void abrirInventario();
    // Pushes a screen a counter card opens.
    void abrirPantallaTablero(QWidget* pantalla);

protected:
    void resizeEvent(QResizeEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    void _redibujar();

    QPointer<UserProvider> _usuarios;
    QPointer<NotificacionProvider> _notificaciones;
    QPointer<ServicioTecnicoProvider> _servicios;
    QPointer<EquipoEnServicioProvider> _equiposServicio;
    FuenteTablero* _fuente = nullptr;
    DashboardHeader _cabecera;
    QLabel* _saludo;
    QLabel* _nombre;
    QLabel* _cargo;
    QToolButton* _botonMenu;
    CampanaNotificaciones* _campana;
    DisposicionTablero* _rejilla;
    QList<DashboardCard*> _tarjetas;
    MenuLateral* _menu;
    bool _mostrada = false;
};

}  // namespace korvan
