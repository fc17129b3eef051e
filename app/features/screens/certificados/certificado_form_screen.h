#pragma once

// The data-entry form of one certificate: the common field blocks, the template's own fields and
// measurement tables, a summary card (number, key results, conformity, what is missing) that
// follows every keystroke, and the issue or the new version with its reason, followed by the PDF.
// A keystroke stores its text and updates the calculated cells, the number and the summary in
// place; no input is rebuilt, so focus, cursor and undo stay. Removing a row rebuilds that table
// from the stored values.

#include "certificados/motor_certificados.h"
#include "certificados/plantillas_certificado.h"
#include "certificados/valores_certificado.h"
#include "models/certificado_emitido_model.h"
#include "models/certificado_origen.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvan {

class BarraTitulo;
class RaizApp;

// Which calculated row belongs to form row `indice`: none when the row holds no non-blank value,
// else the calculated row counted among the non-blank rows up to it, when there is one.
std::optional<std::size_t> filaCalculadaDe(const std::vector<MapaTextos>& filas, std::size_t indice, std::size_t calculadas);
// Fields per line for a window `ancho` logical pixels wide: 3 above 1000, 2 above 640, else 1.
int columnasPorAncho(int ancho);

class CertificadoFormScreen : public QWidget {
    Q_OBJECT
public:
    // A new certificate when `emitido` is none; an issued one otherwise (a model of the listed
    // fields has its document read by id when the form opens).
    CertificadoFormScreen(PlantillaCertificado plantilla, CertificadoOrigen origen,
                          std::optional<CertificadoEmitidoModel> emitido = std::nullopt, QWidget* padre = nullptr);
    ~CertificadoFormScreen() override;

    const PlantillaCertificado& plantilla() const { return _p; }
    bool soloLectura() const { return _soloLectura; }
    bool guardando() const { return _guardando; }
    bool esEmitido() const { return _emitido.has_value(); }
    const MapaTextos& general() const { return _general; }
    const TablasTexto& filas() const { return _filas; }
    const ResultadoCertificado& resultado() const { return _resultado; }
    int generacion() const { return _generacion; }

    // The save ("Emitir certificado" / "Guardar nueva versión"), started as the screen's action.
    void guardar();
    // The PDF of the certificate issued when the form opened ("Ver PDF").
    void verPdf();

    // Every calculated cell, summary item and row button is found by its object name in tests:
    // see the source for the names.

protected:
    void resizeEvent(QResizeEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    struct Flujos;
    struct Partes;

    void _construir();
    void _recalcular();
    void _reconstruirTabla(const QString& clave);
    void _recolocar();

    PlantillaCertificado _p;
    CertificadoOrigen _origen;
    std::optional<CertificadoEmitidoModel> _emitido;
    MapaTextos _general;
    TablasTexto _filas;
    ResultadoCertificado _resultado;
    int _decimales = 3;
    bool _soloLectura = true;
    bool _guardando = false;
    int _generacion = 0;
    int _columnas = 0;

    Partes* _partes = nullptr;
};

}  // namespace korvan
