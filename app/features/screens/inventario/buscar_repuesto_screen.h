#pragma once

// "Buscar repuesto": picks one part of the general stock by name or code and hands it back to
// the screen that opened it. It lists the parts it was given when opened (loads nothing).

#include "models/inventario_model.h"
#include "widgets/lista_responsiva.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QLineEdit;

namespace korvan {

class Navegador;

// The parts whose lower-cased name or code contains the lower-cased text (untrimmed), in order;
// the empty text keeps every part.
std::vector<InventarioModel> filtrarRepuestos(const std::vector<InventarioModel>& repuestos, const QString& texto);

class BuscarRepuestoScreen : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<InventarioModel>;

    // `resultado` receives the tapped part before the screen goes back.
    BuscarRepuestoScreen(std::vector<InventarioModel> repuestos, std::shared_ptr<std::optional<InventarioModel>> resultado,
                         QWidget* padre = nullptr);

    // Pushes the screen on `navegador` and completes once it is gone: the part chosen, or none
    // when the user went back without choosing.
    static QCoro::Task<std::optional<InventarioModel>> elegir(Navegador& navegador, std::vector<InventarioModel> repuestos);

    QLineEdit* buscador() const { return _buscador; }
    Lista* lista() const { return _lista; }
    const std::vector<InventarioModel>& resultados() const { return _resultados; }
    void buscar(const QString& texto);

private:
    std::vector<InventarioModel> _repuestos;
    std::vector<InventarioModel> _resultados;
    std::shared_ptr<std::optional<InventarioModel>> _resultado;
    QLineEdit* _buscador;
    Lista* _lista;
};

}  // namespace korvan
