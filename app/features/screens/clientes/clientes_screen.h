#pragma once

#include "models/empresa_model.h"
#include "screens/clientes/contexto_clientes.h"
#include "widgets/lista_responsiva.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

class QPushButton;
class QStackedWidget;

namespace korvan {

class AppTextField;

// The client companies stored on this device ("Empresas"): a list that follows the companies'
// holder, filtered as the user types; a tap opens the company. Three roles may delete a company
// for good from its row.
class ClientesScreen : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<EmpresaModel>;

    explicit ClientesScreen(ContextoClientes clientes, QWidget* padre = nullptr);

    Lista* lista() const { return _lista; }
    AppTextField* buscador() const { return _buscador; }
    // Whether the rows offer the deletion (the current user's role may delete).
    bool conEliminacion() const { return _conEliminacion; }

    // Asks for confirmation, deletes the company (server first) and reports the outcome.
    QCoro::Task<> eliminar(EmpresaModel empresa);

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void construirLista();
    void mostrarEmpresas();
    void abrirDetalle(const EmpresaModel& empresa);

    ContextoClientes _clientes;
    QStackedWidget* _cuerpo;
    QWidget* _vacio;
    Lista* _lista = nullptr;
    AppTextField* _buscador;
    QPushButton* _agregar;
    bool _conEliminacion = false;
};

}  // namespace korvan
