#pragma once

// The life sheet of one client instrument, found by its serial: owner, current state, the
// technicians who worked on it, the timeline of everything that happened to it and the tables of
// its services, interventions, parts, laboratory admissions, certificates, accredited
// calibrations and deliveries, answered by the server or, when it cannot answer, by the last
// cached answer (with the offline banner). From it the user prints three history documents and
// opens the PDF of a listed certificate.

#include "services/consultas_service.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace korvan {

class ConsultasProvider;
struct FilaConsulta;

class HojaVidaScreen : public QWidget {
    Q_OBJECT
public:
    // With a non-empty `serial` the field starts with it and the search runs once after the
    // screen's first frame. The holder must outlive the screen.
    explicit HojaVidaScreen(ConsultasProvider& consultas, QString serial = {}, QWidget* padre = nullptr);

    QLineEdit* campoSerial() const { return _campo; }
    QPushButton* botonConsultar() const { return _consultar; }
    QProgressBar* barraCarga() const { return _barra; }
    QAction* accionDescargar() const { return _descargar; }
    const std::optional<ResultadoConsulta>& resultado() const { return _resultado; }

    // The search of the field's trimmed text (nothing when it is empty), as the button and the
    // field's Enter run it.
    void buscar();
    // Prints the document of `tipo` ("completa", "intervenciones", "documentos").
    void descargar(const QString& tipo);
    // Opens the PDF of a certificate row.
    void abrirCertificado(const FilaConsulta& certificado);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    struct Flujos;
    void alCambiarConsultas();
    void mostrar();
    void mostrarResultado(QVBoxLayout* columna, const Json& datos);
    void abrirMenuDescargas();

    QPointer<ConsultasProvider> _consultas;
    QString _serialInicial;
    bool _pintada = false;
    std::optional<ResultadoConsulta> _resultado;
    // What the content shows now, so that a change of the holder rebuilds it only when needed.
    enum class Vista { ninguna, inicial, error, resultado };
    Vista _vista = Vista::ninguna;
    QString _errorMostrado;

    QLineEdit* _campo;
    QPushButton* _consultar;
    QProgressBar* _barra;
    QAction* _descargar;
    QVBoxLayout* _columna = nullptr;
    QWidget* _contenido = nullptr;
};

}  // namespace korvan
