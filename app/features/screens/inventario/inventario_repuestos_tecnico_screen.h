#pragma once

#include "screens/inventario/contexto_inventario_tecnico.h"
#include "screens/inventario/reglas_inventario_tecnico.h"
#include "widgets/lista_responsiva.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <vector>

class QAction;
class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QStackedLayout;

namespace korvan {

class Tarjeta;

// One person's spare parts: the header with the name and position the screen was opened with, the
// tiles "Repuestos" and "Unidades", and the card "INVENTARIO ASIGNADO" with the table of the
// person's balances (each with its part found in the screen's copy of the general stock and its
// state against that part's minimum). For a user who may administer the inventory the card carries
// "Agregar repuesto" (the assignment of a part of the general stock) and "Dañados" (the reception
// of the damaged parts the person wrote off). The screen loads after its first frame, on
// "Actualizar" and after an assignment, and keeps its own copy of the balances and of the stock
// from its last load; the holders' announcements do not change it.
class InventarioRepuestosTecnicoScreen : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<reglas_inventario_tecnico::FilaSaldo>;
    static constexpr int kAnchoLado = 600;

    // The person's id, name and position (those of the tapped directory entry).
    InventarioRepuestosTecnicoScreen(ContextoInventarioTecnico contexto, QString tecnicoId, QString nombre, QString cargo,
                                     QWidget* padre = nullptr);

    bool cargando() const { return _cargando; }
    QAction* accionActualizar() const { return _actualizar; }
    Lista* lista() const { return _lista; }
    // The two buttons of the card, hidden for a user who may not administer the inventory.
    QPushButton* botonAgregar() const { return _agregar; }
    QPushButton* botonDaniados() const { return _daniados; }
    // The tiles' figures as shown.
    QString repuestos() const;
    QString unidades() const;
    // The person whose balances the screen shows (`_obtenerTecnicoIdActual`).
    std::optional<QString> persona() const;

    // The load (also "Actualizar"); the assignment; the damaged parts pending reception.
    void cargarDatos();
    void agregarRepuesto();
    void mostrarDaniadosPendientes();

protected:
    void paintEvent(QPaintEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    struct Flujos;
    QWidget* construirContenido();
    QWidget* tarjetaInventario();
    void mostrarEstado();
    void mostrarDatos();
    void mostrarBotones();
    void disponerCabeceraTabla();
    bool puedeAdministrar() const;

    ContextoInventarioTecnico _contexto;
    QString _tecnicoId, _nombre, _cargo;
    bool _cargando = true;
    bool _pintada = false;
    // Each load's number: only the latest one's result is taken.
    int _serieCarga = 0;
    std::vector<InventarioTecnicoModel> _saldos;
    reglas_inventario_tecnico::IndiceRepuestos _indice;

    QAction* _actualizar;
    QStackedLayout* _paginas;
    QWidget* _pagCargando;
    QWidget* _pagContenido;
    QHBoxLayout* _filaResumen = nullptr;
    QWidget* _tarjetaRepuestos = nullptr;
    QWidget* _tarjetaUnidades = nullptr;
    Tarjeta* _tarjetaTabla = nullptr;
    QBoxLayout* _cabeceraTabla = nullptr;
    QWidget* _botones = nullptr;
    QPushButton* _agregar = nullptr;
    QPushButton* _daniados = nullptr;
    Lista* _lista = nullptr;
};

}  // namespace korvan
