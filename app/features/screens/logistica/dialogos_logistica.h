#pragma once

// The three steps of a logistics process as dialogs: accept the reception, register the dispatch,
// close the delivery. Each has "Cancelar" and a confirm button that runs its step through
// `LogisticaProvider` on the holder's current copy of the process; the button is off while the
// step runs, so one confirmation runs one step. A refusal is shown over the dialog, which stays
// open with what was entered; a step that went through closes it (`hecho()` true).

#include "models/proceso_logistica_model.h"
#include "services/logistica_service.h"
#include "utils/adjunto.h"
#include "utils/fecha_hora.h"
#include "widgets/capa_modal.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korvan {

class LogisticaProvider;
namespace plataforma {
class SelectorArchivos;
}

class DialogoPasoLogistica : public CapaModal {
    Q_OBJECT
public:
    const ProcesoLogisticaModel& proceso() const { return _proceso; }
    QPushButton* botonConfirmar() const { return boton(1); }
    bool hecho() const { return _hecho; }
    bool ejecutando() const { return _ejecutando; }
    const std::vector<Adjunto>& fotos() const { return _fotos; }
    // What the success dialog says once the step went through.
    virtual QString textoExito() const = 0;

    // The confirm button's action (one step at a time).
    void confirmar();

    // Opens the dialog of the process's next action over `contexto` and completes when it closes:
    // the success text when the step went through. None for a state without next action.
    static QCoro::Task<std::optional<QString>> abrirPaso(QWidget* contexto, LogisticaProvider& logistica, ProcesoLogisticaModel proceso,
                                                         QString nombreUsuario, plataforma::SelectorArchivos* selector);

protected:
    DialogoPasoLogistica(QWidget* contexto, LogisticaProvider& logistica, ProcesoLogisticaModel proceso, const QString& titulo,
                         const QString& textoConfirmar, const QString& nombreBoton,
                         plataforma::SelectorArchivos* selector = nullptr);
    // Starts the step on `actual` with the dialog's inputs as they are now.
    virtual QCoro::Task<ProcesoLogisticaModel> paso(LogisticaProvider& logistica, ProcesoLogisticaModel actual) = 0;
    // The bold line "<equipment> · Serial <serial>".
    QWidget* lineaEquipo() const;
    // Shows a refused pick (its text form) over the dialog.
    void mostrarFalloSeleccion(std::exception_ptr error);
    // One attachment picked through the platform's selector with `eleccion`, handed to `tomar`
    // with the dialog (still open), then a redraw; a refused pick is shown over the dialog, a
    // cancelled one does nothing.
    using EleccionAdjunto = std::function<QCoro::Task<std::optional<Adjunto>>(plataforma::SelectorArchivos&)>;
    void elegirAdjunto(EleccionAdjunto eleccion, std::function<void(DialogoPasoLogistica&, Adjunto)> tomar);
    // Adds one photo picked through the platform (the camera's or the gallery's), then redraws.
    void elegirFoto(bool camara);
    // Redraws what depends on the dialog's inputs.
    virtual void refrescar() {}

    plataforma::SelectorArchivos* _selector;
    std::vector<Adjunto> _fotos;

private:
    struct Flujos;
    QPointer<LogisticaProvider> _logistica;
    ProcesoLogisticaModel _proceso;
    bool _ejecutando = false;
    bool _hecho = false;
};

// "Aceptar recepción en Logística".
class DialogoRecepcionLogistica : public DialogoPasoLogistica {
    Q_OBJECT
public:
    DialogoRecepcionLogistica(QWidget* contexto, LogisticaProvider& logistica, ProcesoLogisticaModel proceso, const QString& nombreUsuario);
    QLineEdit* persona() const { return _persona; }
    QPlainTextEdit* observaciones() const { return _observaciones; }
    QString textoExito() const override { return QStringLiteral("Recepción registrada."); }

protected:
    QCoro::Task<ProcesoLogisticaModel> paso(LogisticaProvider& logistica, ProcesoLogisticaModel actual) override;

private:
    QLineEdit* _persona;
    QPlainTextEdit* _observaciones;
};

// "Registrar envío": the modality, date and time, the courier or the carrier with its waybill,
// the photos and the observation; what was typed under one modality stays when the other is
// chosen.
class DialogoEnvioLogistica : public DialogoPasoLogistica {
    Q_OBJECT
public:
    static inline const QString kDirecta = QStringLiteral("mensajeria_directa");
    static inline const QString kTransportadora = QStringLiteral("transportadora");

    DialogoEnvioLogistica(QWidget* contexto, LogisticaProvider& logistica, ProcesoLogisticaModel proceso,
                          plataforma::SelectorArchivos* selector);
    QString textoExito() const override { return QStringLiteral("Envío registrado."); }

    const QString& modalidad() const { return _modalidad; }
    void elegirModalidad(const QString& modalidad);
    const FechaHora& fecha() const { return _fecha; }
    void establecerFecha(const FechaHora& fecha);
    const std::optional<Adjunto>& guia() const { return _guia; }
    QPushButton* botonModalidad(const QString& modalidad) const;
    QPushButton* botonFecha() const { return _botonFecha; }
    QLineEdit* mensajero() const { return _mensajero; }
    QLineEdit* transportadora() const { return _transportadora; }
    QLineEdit* numeroGuia() const { return _numeroGuia; }
    QPushButton* botonGuia() const { return _botonGuia; }
    QPushButton* botonCamara() const { return _botonCamara; }
    QPushButton* botonGaleria() const { return _botonGaleria; }
    QPlainTextEdit* observaciones() const { return _observaciones; }

    // The buttons' actions.
    void elegirFechaHora();
    void adjuntarGuia();
    void agregarFoto(bool camara);

protected:
    QCoro::Task<ProcesoLogisticaModel> paso(LogisticaProvider& logistica, ProcesoLogisticaModel actual) override;

private:
    struct Flujos;
    void refrescar() override;

    QString _modalidad = kDirecta;
    FechaHora _fecha;
    std::optional<Adjunto> _guia;
    QPushButton* _directa;
    QPushButton* _empresa;
    QPushButton* _botonFecha;
    QWidget* _camposDirecta;
    QWidget* _camposTransportadora;
    QLineEdit* _mensajero;
    QLineEdit* _transportadora;
    QLineEdit* _numeroGuia;
    QPushButton* _botonGuia;
    QPushButton* _botonCamara;
    QPushButton* _botonGaleria;
    QPlainTextEdit* _observaciones;
};

// "Finalizar entrega": the delivery date, who received it, the observation and photos.
class DialogoFinalizacionLogistica : public DialogoPasoLogistica {
    Q_OBJECT
public:
    DialogoFinalizacionLogistica(QWidget* contexto, LogisticaProvider& logistica, ProcesoLogisticaModel proceso,
                                 plataforma::SelectorArchivos* selector);
    QString textoExito() const override { return QStringLiteral("Entrega finalizada. El equipo queda como entregado."); }

    const FechaHora& fecha() const { return _fecha; }
    void establecerFecha(const FechaHora& fecha);
    QPushButton* botonFecha() const { return _botonFecha; }
    QLineEdit* recibidoPor() const { return _recibidoPor; }
    QPlainTextEdit* observaciones() const { return _observaciones; }
    QPushButton* botonCamara() const { return _botonCamara; }

    void elegirDia();
    void agregarFoto();

protected:
    QCoro::Task<ProcesoLogisticaModel> paso(LogisticaProvider& logistica, ProcesoLogisticaModel actual) override;

private:
    struct Flujos;
    void refrescar() override;

    FechaHora _fecha;
    QPushButton* _botonFecha;
    QLineEdit* _recibidoPor;
    QPlainTextEdit* _observaciones;
    QPushButton* _botonCamara;
};

}  // namespace korvan
