#pragma once

// "Seleccionar equipo registrado": the client instrument catalogue on the shared list, filtered on
// every keystroke of its search; a tapped instrument ends the dialog with it, "Cancelar" with none.

#include "models/equipo_model.h"
#include "widgets/capa_modal.h"
#include "widgets/lista_responsiva.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLineEdit;

namespace korvan {

class DialogoCatalogoRecepcion : public CapaModal {
    Q_OBJECT
public:
    DialogoCatalogoRecepcion(QWidget* contexto, std::vector<EquipoModel> catalogo);

    QLineEdit* busqueda() const { return _busqueda; }
    ListaResponsiva<EquipoModel>* lista() const { return _lista; }
    // Whether "No se encontraron equipos." shows in place of the list.
    bool sinResultados() const;
    const std::optional<EquipoModel>& elegido() const { return _elegido; }

    // Opens the dialog over `contexto` and gives the instrument chosen, none when cancelled.
    static QCoro::Task<std::optional<EquipoModel>> elegir(QWidget* contexto, std::vector<EquipoModel> catalogo);

private:
    void filtrar();

    QLineEdit* _busqueda = nullptr;
    ListaResponsiva<EquipoModel>* _lista = nullptr;
    QWidget* _vacio = nullptr;
    QString _texto;
    std::optional<EquipoModel> _elegido;
};

}  // namespace korvan
