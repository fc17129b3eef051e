#pragma once

#include "screens/calibracion/calibraciones_screen.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace korvan {

class BarraTitulo;

// One request for accredited calibration with its instruments: the request's data and state, and
// per instrument its stage, its data and files, the buttons of its next stages, the hand-over to
// logistics of a returned instrument and its history. It keeps only the request id: every change
// of the holder or of the user directory redraws it in place from the holder's copy (an open stage
// dialog is left alone).
class CalibracionDetalleScreen : public QWidget {
    Q_OBJECT
public:
    CalibracionDetalleScreen(ContextoCalibracion contexto, QString id, QWidget* padre = nullptr);

    const QString& id() const { return _id; }
    QString titulo() const;
    // The parts of the current drawing, by their names (tests and previews).
    QPushButton* botonEtapa(const QString& equipoId, const QString& etapa) const;
    QPushButton* botonEntrega(const QString& equipoId) const;
    QPushButton* botonHojaVida(const QString& equipoId) const;
    QWidget* contenido() const { return _contenido; }

    // The actions of an item's buttons.
    void abrirEtapa(const QString& equipoId, const QString& etapa);
    void enviarALogistica(const QString& equipoId);
    void abrirHojaVida(const QString& serial);

private:
    struct Flujos;
    void reconstruir();
    QWidget* tarjetaSolicitud(const CalibracionAcreditadaModel& s);
    QWidget* tarjetaEquipo(const CalibracionAcreditadaModel& s, const CalibracionEquipoModel& e);

    ContextoCalibracion _ctx;
    QString _id;
    QVBoxLayout* _pagina;
    BarraTitulo* _barra = nullptr;
    QScrollArea* _desplazable = nullptr;
    QWidget* _contenido = nullptr;
};

}  // namespace korvan
