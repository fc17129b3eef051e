#pragma once

#include "database/app_database.h"
#include "database/tablas/sync_pendientes.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListView;

namespace korvan {

class ConsultaVigilada;
class EntradaMenu;
template <typename Fila>
class ModeloLista;

// The vehicles' synchronisation panel of the side menu: the queued operations of "vehiculos.php",
// oldest first, followed live from the queue. Closed it shows the state (green: nothing queued;
// orange: queued; red: some failed) with "Todo sincronizado" or "N pendiente(s) · E con error"
// and a pill with the number of rows; opened, one line per row, and the retry entry, which asks
// the push engine for a pass without waiting for it.
class PanelSincronizacionVehiculos : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitulo = "Sincronización de vehículos";

    explicit PanelSincronizacionVehiculos(QWidget* padre = nullptr);
    ~PanelSincronizacionVehiculos() override;

    bool abierto() const { return _abierto; }
    void alternar();

    // What is shown now.
    const std::vector<SyncPendiente>& filas() const { return _filas; }
    int conError() const;
    QColor colorEstado() const;
    QString subtitulo() const;
    // The line shown instead of rows ("No hay cambios pendientes." or the read error), empty when
    // rows are shown.
    QString aviso() const;
    QListView* vista() const { return _vista; }
    EntradaMenu* reintentar() const { return _reintentar; }

protected:
    void showEvent(QShowEvent* evento) override;

private:
    class Cabecera;
    void _recibir(const std::vector<SyncPendiente>& filas);
    void _fallar(std::exception_ptr error);
    void _actualizar();

    std::unique_ptr<ConsultaVigilada> _consulta;
    std::vector<SyncPendiente> _filas;
    std::optional<QString> _error;
    bool _abierto = false;
    Cabecera* _cabecera;
    QWidget* _cuerpo;
    QLabel* _aviso;
    QLabel* _detalleError;
    ModeloLista<SyncPendiente>* _modelo;
    QListView* _vista;
    EntradaMenu* _reintentar = nullptr;
};

}  // namespace korvan
