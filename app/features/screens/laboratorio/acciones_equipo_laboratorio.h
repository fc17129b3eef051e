#pragma once

// The row of per-item actions beside every laboratory item: the item's report, its certificates
// (with their count as a badge), the release to logistics (or the mark of the open process) and
// the instrument's life sheet. The row keeps no state: each drawing asks the holders (the
// signed-in user, `LogisticaProvider::activoPara`, `CertificadoProvider::delOrigen`, answered
// from their maps) and gives list buttons, which the lists' delegates draw with their hit areas
// and tooltips; one item outside a list shows them with `FilaAccionesLaboratorio`.

#include "models/equipo_en_servicio_model.h"
#include "models/servicio_tecnico_model.h"
#include "screens/laboratorio/reglas_trabajo_laboratorio.h"
#include "widgets/modelo_lista.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QHBoxLayout;

namespace korvan {

class RaizApp;

class AccionesEquipoLaboratorio {
public:
    AccionesEquipoLaboratorio() = delete;

    // What the row shows for the item now.
    static reglas_trabajo_lab::BotonesEquipo estado(RaizApp& raiz, const EquipoEnServicioModel& equipo);
    // The item carrying its client (`conCliente`): its own, else its admission request's (the
    // loaded request, else the stored one). Items read back from the table carry none.
    static EquipoEnServicioModel equipoConCliente(RaizApp& raiz, EquipoEnServicioModel equipo);
    // The row's buttons for the item, acting over `pantalla` (the screen that shows the row).
    static QList<AccionFila> acciones(QWidget* pantalla, const EquipoEnServicioModel& equipo,
                                      const std::optional<ServicioTecnicoModel>& servicio);

    // The flows behind the buttons.
    static void abrirInforme(QWidget* pantalla, const EquipoEnServicioModel& equipo, const std::optional<ServicioTecnicoModel>& servicio);
    // The item's certificate selector; a failure shows "No se pudo abrir el certificado: " + its text.
    static void abrirCertificado(QWidget* pantalla, const EquipoEnServicioModel& equipo);
    static void pulsarLogistica(QWidget* pantalla, const EquipoEnServicioModel& equipo);
    static void abrirHojaVida(QWidget* pantalla, const QString& serial);
    // The release dialog and `LogisticaProvider::liberar`.
    static QCoro::Task<> liberar(QWidget* pantalla, EquipoEnServicioModel equipo, std::optional<QString> referencia);
};

// The row of one item outside a list: one tool button per list button, rebuilt by `establecer`.
class FilaAccionesLaboratorio : public QWidget {
    Q_OBJECT
public:
    explicit FilaAccionesLaboratorio(QWidget* padre = nullptr);
    void establecer(const QList<AccionFila>& acciones);
    const QList<AccionFila>& acciones() const { return _acciones; }

private:
    QHBoxLayout* _fila;
    QList<AccionFila> _acciones;
};

}  // namespace korvan
