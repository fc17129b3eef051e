#pragma once

#include "models/user_model.h"
#include "screens/inventario/contexto_inventario_tecnico.h"
#include "widgets/lista_responsiva.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class QAction;
class QStackedLayout;
class QVBoxLayout;

namespace korvan {

// The people who hold spare parts ("Inventario de Técnicos"): one card per person the signed-in
// user may see (the own entry for a technician or a junior engineer; every active technician,
// engineer, director and supervisor for the others), a tap opening that person's balances. A user
// who may see neither the own inventory nor the technicians' gets only a notice. After its first
// frame, and on "Actualizar inventarios", the screen reloads the balances and the general stock
// from the local tables and then downloads the balances; one reload at a time, shown by the title
// bar's busy arc. The people follow the user directory while it is open.
class InventariosTecnicosScreen : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<UserModel>;
    inline static const QString kSinPermiso = QStringLiteral("No tiene permisos para consultar estos inventarios.");
    inline static const QString kSinPersonas = QStringLiteral("No existen técnicos registrados.");

    explicit InventariosTecnicosScreen(ContextoInventarioTecnico contexto, QWidget* padre = nullptr);

    // Whether a reload runs now.
    bool ocupada() const { return _ocupada; }
    // What the page shows; none of them while it shows the notice.
    QAction* accionActualizar() const { return _conAcceso ? _actualizar : nullptr; }
    Lista* lista() const { return _lista; }
    QWidget* sinPersonas() const { return _sinPersonas; }

    // "Actualizar inventarios" (`_refrescar`): the reload, then the page drawn again; nothing
    // while a reload runs.
    void refrescar();
    // Opens the balances of `persona`.
    void abrirPersona(const UserModel& persona);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    struct Flujos;
    bool puedeConsultar() const;
    void construir();
    void alCambiarUsuarios();
    void mostrarPersonas();
    void establecerOcupada(bool ocupada);

    ContextoInventarioTecnico _contexto;
    bool _ocupada = false;
    bool _pintada = false;
    bool _conAcceso = false;
    QVBoxLayout* _disposicion;
    QWidget* _pagina = nullptr;
    QAction* _actualizar = nullptr;
    QStackedLayout* _cuerpo = nullptr;
    Lista* _lista = nullptr;
    QWidget* _sinPersonas = nullptr;
};

}  // namespace korvan
