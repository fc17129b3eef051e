#pragma once

#include "models/calibracion_acreditada_model.h"
#include "services/calibracion_acreditada_service.h"
#include "widgets/capa_modal.h"

#include <QHash>
#include <QPointer>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvan {

class CalibracionAcreditadaProvider;
struct CampoEtapa;

// The dialog of one stage of one instrument: the stage's inputs prefilled from the item's data,
// the magnitude and type detail when sending to the laboratory, one button per attachment
// category, "Cancelar" and "Guardar". "Guardar" moves the item through the holder; it is off while
// its save runs; a refusal is shown over the dialog, which stays open with what was entered. A
// save closes the dialog (`guardado()` true).
class DialogoEtapaCalibracion : public CapaModal {
    Q_OBJECT
public:
    DialogoEtapaCalibracion(QWidget* contexto, CalibracionAcreditadaProvider& calibraciones, CalibracionAcreditadaModel solicitud,
                            CalibracionEquipoModel equipo, QString etapa, const QString& nombreUsuario);

    const Json& trabajo() const { return _trabajo; }
    // The input of a field (a QComboBox, QCheckBox, QLineEdit or the date's button) by its key.
    QWidget* control(const QString& clave) const { return _controles.value(clave); }
    QPushButton* botonCategoria(const QString& categoria) const { return _botonesCategoria.value(categoria); }
    QLineEdit* magnitud() const { return _magnitud; }
    QLineEdit* detalleTipo() const { return _detalleTipo; }
    QPushButton* botonGuardar() const { return boton(1); }
    bool guardado() const { return _guardado; }

    // The actions of the dialog's buttons (what a tap runs).
    void elegirFecha(const QString& clave);
    void adjuntar(const QString& categoria);
    void guardar();

    // Opens it and completes when it closes: whether the stage was saved.
    static QCoro::Task<bool> abrirEtapa(QWidget* contexto, CalibracionAcreditadaProvider& calibraciones,
                                   CalibracionAcreditadaModel solicitud, CalibracionEquipoModel equipo, QString etapa,
                                   QString nombreUsuario);

private:
    QWidget* construirCuerpo();
    QWidget* controlDe(const CampoEtapa& campo);
    void refrescarCategoria(const QString& categoria);
    struct Flujos;

    QPointer<CalibracionAcreditadaProvider> _calibraciones;
    CalibracionAcreditadaModel _solicitud;
    CalibracionEquipoModel _equipo;
    QString _etapa;
    Json _trabajo;
    AdjuntosPorCategoria _nuevos;
    QHash<QString, QWidget*> _controles;
    QHash<QString, QPushButton*> _fechas;
    QHash<QString, QPushButton*> _botonesCategoria;
    QLineEdit* _magnitud = nullptr;
    QLineEdit* _detalleTipo = nullptr;
    bool _guardando = false;
    bool _guardado = false;
};

}  // namespace korvan
