#pragma once

#include "models/equipo_model.h"
#include "models/solicitud_ingreso_model.h"
#include "navegador.h"
#include "screens/laboratorio/guardado_ingreso.h"
#include "utils/temporizadores.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QTableView;

namespace korvan {

class CustomButton;
class ModeloEquiposMasivos;
class TarjetaEquipoIngreso;

// The second step of an admission request: what identifies each instrument of the request, one
// form card per instrument for an individual request, one row of a table per instrument
// otherwise. What is typed for an instrument is kept as its draft 500 ms after the last change
// (and given back when the request is opened again); "Crear solicitud de ingreso" checks the
// entries and saves the request with one laboratory item per instrument, all on this device,
// with the push engine held meanwhile (`ingreso::guardarSolicitud`). Leaving by the back button
// writes every draft first (not after a successful save, which deleted them); while a save runs
// the screen cannot be left. Once the request is saved (or found saved) the screen says so with
// `solicitudGuardada` and drafts nothing more: another save of it is refused.
class DetalleEquipoServicioScreen : public QWidget, public SalidaControlada {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kEsperaAutoguardado{500};

    // The holders must outlive the screen; the autosave's timers come from `temporizadores`.
    DetalleEquipoServicioScreen(ContextoIngreso contexto, SolicitudIngresoModel solicitud,
                                FuenteTemporizadores& temporizadores = temporizadoresDelSistema(), QWidget* padre = nullptr);
    ~DetalleEquipoServicioScreen() override;

    const SolicitudIngresoModel& solicitud() const { return _solicitud; }
    bool esIndividual() const;
    const std::vector<reglas_ingreso::EntradaEquipo>& entradas() const { return _entradas; }
    bool guardando() const { return _guardando; }
    bool restaurando() const { return _restaurando; }
    bool restaurados() const { return _restaurados; }
    bool salidaPermitida() const { return _salidaPermitida; }

    // The parts: the cards (individual requests), the mass table and its model, the save button.
    TarjetaEquipoIngreso* tarjeta(int indice) const;
    QTableView* tablaMasiva() const { return _tabla; }
    ModeloEquiposMasivos* modeloMasivo() const { return _modelo; }
    CustomButton* botonCrear() const { return _crear; }

    // What the cards, the table and the dialog change. `cambiarEntrada` applies `cambio` to the
    // entry of instrument `indice`, shows it again and schedules its draft.
    void cambiarEntrada(int indice, const std::function<void(reglas_ingreso::EntradaEquipo&)>& cambio);
    // (Re)starts the 500 ms autosave of one instrument; nothing while restoring or once closed.
    void programarAutoguardado(int indice);
    // The catalogue suggestions of an item card for the serial typed.
    void buscarEquiposMientrasEscribe(int indice, const QString& texto);
    // Fills an instrument from a catalogue suggestion.
    void cargarEquipoExistente(int indice, const EquipoModel& equipo);
    // The services dialog of a mass row.
    void mostrarServiciosMasivos(int indice);

    // Gives the entries back from the request's drafts (also run after the first frame).
    void restaurarBorradores();
    // The first refusal among the entries, or none.
    std::optional<QString> validarEquipos() const;
    // Writes every draft (cancelling the pending autosaves); a failure is only logged.
    QCoro::Task<> guardarTodosLosBorradores();
    // "Crear solicitud de ingreso": nothing while a save runs.
    void guardarSolicitud();

    bool solicitarSalida() override;

signals:
    // The request is stored with all its items: its id is used up.
    void solicitudGuardada(const QString& solicitudId);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    struct Flujos;
    void construir();
    QWidget* cabecera();
    QWidget* cuerpoIndividual();
    QWidget* cuerpoMasivo();
    void mostrarEntradas();
    void mostrarEntrada(int indice);
    void guardarBorradorEquipo(int indice);
    void detenerAutoguardados();
    void mostrarGuardando();

    ContextoIngreso _contexto;
    SolicitudIngresoModel _solicitud;
    FuenteTemporizadores& _temporizadores;
    std::vector<reglas_ingreso::EntradaEquipo> _entradas;
    std::vector<std::unique_ptr<Temporizador>> _autoguardados;
    bool _guardando = false;
    bool _restaurando = false;
    bool _restaurados = false;
    bool _salidaPermitida = false;
    bool _saliendo = false;
    bool _guardadaConExito = false;
    bool _pintada = false;
    bool _cerrada = false;

    std::vector<TarjetaEquipoIngreso*> _tarjetas;
    QTableView* _tabla = nullptr;
    ModeloEquiposMasivos* _modelo = nullptr;
    CustomButton* _crear = nullptr;
};

}  // namespace korvan
