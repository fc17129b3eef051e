#pragma once

// The receiver's signature at the end of a visit: the name and position of whoever receives the
// service at the client's site (filled from the contact scheduled to receive it while the
// same-person switch is on) and the handwritten signature. The dialog writes nothing: it gives
// the three values, or nothing when cancelled.

#include "models/contacto_model.h"
#include "widgets/capa_modal.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;

namespace korvan {

class CustomButton;
class PanelFirma;

// What the dialog gives: the trimmed name and position and the signature as PNG bytes, none of
// them empty.
struct FirmaRecepcion {
    QString nombreQuienFirma;
    QString cargoQuienFirma;
    QByteArray firmaQuienRecibe;
};

// The strokes of `panel` only, black on a transparent background with the pad's pen, cropped to
// the bounding box of their points with a margin of 3 on every side (width: rightmost minus
// leftmost point plus 6, height likewise, fractions cut off), as PNG bytes. Empty when nothing
// is drawn.
QByteArray exportarFirmaRecortada(const PanelFirma& panel);

class FirmaRecepcionDialog : public CapaModal {
    Q_OBJECT
public:
    // `contacto`: the contact scheduled to receive the visit, if any.
    FirmaRecepcionDialog(QWidget* contexto, std::optional<ContactoModel> contacto);

    // Opens the dialog and gives its result; none when cancelled (or when no window can show it).
    static QCoro::Task<std::optional<FirmaRecepcion>> ejecutar(QWidget* contexto, std::optional<ContactoModel> contacto);

    QLineEdit* campoNombre() const { return _nombre; }
    QLineEdit* campoCargo() const { return _cargo; }
    QCheckBox* mismaPersona() const { return _mismaPersona; }
    PanelFirma* panel() const { return _panel; }
    QPushButton* botonLimpiar() const { return _limpiar; }
    QPushButton* botonCancelar() const { return _cancelar; }
    CustomButton* botonGuardar() const { return _guardar; }
    bool guardando() const { return _guardando; }
    const std::optional<FirmaRecepcion>& resultado() const { return _resultado; }

    // Checks the name, the position and the drawing (in that order, each failure reported in the
    // error dialog), exports the signature and ends the dialog with the result. A failed export
    // reports "No fue posible guardar la firma: " and the failure, and the dialog stays as it was.
    QCoro::Task<> guardar();
    void limpiarFirma();
    // Replaces the export (tests make it fail).
    void establecerExportador(std::function<QByteArray(const PanelFirma&)> exportar) { _exportar = std::move(exportar); }

private:
    void alCambiarInterruptor(bool activo);
    void establecerGuardando(bool guardando);

    QString _nombreProgramado;
    QString _cargoProgramado;
    QLineEdit* _nombre;
    QLineEdit* _cargo;
    QCheckBox* _mismaPersona;
    PanelFirma* _panel;
    QPushButton* _limpiar;
    QPushButton* _cancelar;
    CustomButton* _guardar;
    bool _guardando = false;
    std::function<QByteArray(const PanelFirma&)> _exportar = exportarFirmaRecortada;
    std::optional<FirmaRecepcion> _resultado;
};

}  // namespace korvan
