#pragma once

// The technician's service report of one visit: the service, company and contact cards, one
// card per instrument handled, the damaged parts of the technician's own stock and the button
// that saves everything (the save itself lives without widgets in `guardarInformeGeneral`).
// Everything typed is kept as a draft by the form's state. Shown on a page of its own or inside
// the report tab of the service detail.

#include "informes/estado_informe_general.h"
#include "informes/guardado_informe.h"
#include "informes/reglas_informe.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvan {

class EquipoProvider;
class FuenteTemporizadores;
class InventarioProvider;
class RaizApp;
class SeccionDanados;
class TarjetaEquipoInforme;

namespace plataforma {
class SelectorArchivos;
}

// What the form reads from, out of the root's registry.
FuentesInforme fuentesInformeDe(RaizApp& raiz, FuenteTemporizadores* temporizadores = nullptr);

struct OpcionesInformeGeneral {
    // The save's stores and dialogs; the root's holders and the form's own dialogs when none.
    std::shared_ptr<ColaboradoresGuardado> colaboradores{};
    std::shared_ptr<DialogosGuardado> dialogos{};
    FuenteTemporizadores* temporizadores = nullptr;
};

class InformeGeneralScreen : public QWidget {
    Q_OBJECT
public:
    using Opciones = OpcionesInformeGeneral;

    explicit InformeGeneralScreen(ServicioTecnicoModel servicio, Opciones opciones = {}, QWidget* padre = nullptr);
    ~InformeGeneralScreen() override;

    EstadoInformeGeneral& estado() const { return *_estado; }
    QString titulo() const;
    // The general stock as the stock holder holds it now.
    const std::vector<InventarioModel>& inventario() const;
    // The catalogue's serials, worked out again after the catalogue changed.
    const reglas_informe::IndiceSeriales& indiceSeriales();

    int tarjetas() const { return static_cast<int>(_tarjetas.size()); }
    TarjetaEquipoInforme* tarjeta(int indice) const { return _tarjetas.at(static_cast<std::size_t>(indice)); }
    SeccionDanados* seccionDanados() const { return _danados; }
    QPushButton* botonGuardar() const { return _guardar; }

    // As the save button: starts the save (nothing while one runs).
    void guardar();
    // A card's photo from the camera (one) and from the gallery (several), and its certificate.
    void tomarFoto(std::size_t indice);
    void elegirDeGaleria(std::size_t indice);
    void abrirCertificado(std::size_t indice);
    // An error of a card's control, in the error dialog.
    void mostrarError(const QString& texto);

private:
    struct Flujos;
    void _alCambiar();
    void _construirFormulario();
    QWidget* _tarjetaServicio();
    QWidget* _tarjetaEmpresa();
    QWidget* _tarjetaContacto();

    RaizApp& _raiz;
    FuentesInforme _fuentes;
    std::unique_ptr<EstadoInformeGeneral> _estado;
    std::shared_ptr<ColaboradoresGuardado> _colaboradores;
    std::shared_ptr<DialogosGuardado> _dialogos;
    EquipoProvider& _catalogo;
    InventarioProvider& _inventario;
    std::unique_ptr<reglas_informe::IndiceSeriales> _indice;
    QVBoxLayout* _disposicion;
    QStackedWidget* _paginas;
    QWidget* _cargando;
    QWidget* _fallo = nullptr;
    QWidget* _formulario = nullptr;
    QVBoxLayout* _columna = nullptr;
    std::vector<TarjetaEquipoInforme*> _tarjetas;
    SeccionDanados* _danados = nullptr;
    QPushButton* _guardar = nullptr;
};

}  // namespace korvan
