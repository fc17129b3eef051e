#pragma once

#include "screens/clientes/dialogos/steps/horario_bloques.h"
#include "models/ubicacion_model.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <map>
#include <vector>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace korvan {

// The opening hours of every location of a new client, set as blocks of hours on chosen days.
// One location is shown at a time; each starts with one block, 07:00 to 17:00 Monday to Friday.
// Nothing is checked while editing: `validarHorario` tests every location when asked.
class HorarioStep : public QWidget {
    Q_OBJECT
public:
    // The locations as entered (the main one first, then the branches), known by position.
    explicit HorarioStep(std::vector<UbicacionModel> ubicaciones, QWidget* padre = nullptr);

    bool validarHorario() const { return horarioValido(_bloques); }
    // Position -> one entry per block and selected day.
    std::map<int, std::vector<HorarioEmpresaModel>> obtenerTodosLosHorarios() const { return expandirBloques(_bloques); }

    // The location shown and its blocks.
    int posicionActual() const { return _actual; }
    const std::vector<HorarioBloque>& bloquesActuales() const;
    void mostrarUbicacion(int posicion);

    // Changes to the blocks of the location shown; each redraws the step.
    void agregarBloque();
    void eliminarBloque(int bloque);
    void cambiarDia(int bloque, int dia, bool seleccionado);
    // Opens the time picker at the block's start (or end); a picked time replaces it.
    QCoro::Task<> seleccionarHora(int bloque, bool inicio);

    // "Ubicación principal" for the main location, else the trimmed name, else "Sede " and the
    // position counted from 1.
    static QString nombreUbicacion(const UbicacionModel& ubicacion, int posicion);

private:
    void redibujar();
    QWidget* tarjetaBloque(int indice);

    std::vector<UbicacionModel> _ubicaciones;
    std::vector<std::vector<HorarioBloque>> _bloques;
    int _actual = 0;
    QLabel* _nombre = nullptr;
    QLabel* _insignia = nullptr;
    QLabel* _direccion = nullptr;
    QComboBox* _selector = nullptr;
    QVBoxLayout* _listaBloques = nullptr;
};

}  // namespace korvan
