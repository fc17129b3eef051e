#pragma once

#include "models/empresa_model.h"
#include "models/ubicacion_model.h"
#include "screens/clientes/contexto_clientes.h"
#include "widgets/lista_responsiva.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace korvan {

// One client company: its name and NIT, its active main location and its active branches. A
// branch can be added once the company has an active main location, and any location shown can
// be edited. Works on local data only.
class EmpresaDetalleScreen : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<UbicacionModel>;

    EmpresaDetalleScreen(ContextoClientes clientes, EmpresaModel empresa, QWidget* padre = nullptr);

    // The active locations of the last load, main locations first.
    const std::vector<UbicacionModel>& ubicaciones() const { return _ubicaciones; }
    Lista* listaPrincipal() const { return _principal; }
    Lista* listaSedes() const { return _sedes; }
    QPushButton* botonAgregarSede() const { return _agregarSede; }

    // Loads the company's locations again from the local table.
    void cargarUbicaciones();
    // Opens the location dialog for this company; reloads when something was saved.
    QCoro::Task<> abrirDialogoUbicacion(QString tipo, std::optional<UbicacionModel> ubicacionEditar = std::nullopt);

private:
    Lista* nuevaLista(bool principal);

    ContextoClientes _clientes;
    EmpresaModel _empresa;
    std::vector<UbicacionModel> _ubicaciones;
    QWidget* _error;
    QWidget* _cargadas;
    QPushButton* _agregarSede;
    QWidget* _aviso;
    QWidget* _tituloPrincipal;
    QWidget* _tituloSedes;
    Lista* _principal;
    Lista* _sedes;
};

}  // namespace korvan
