#pragma once

// The consolidated view of what the company has done for each client, answered by the server or,
// when it cannot answer, by the last cached answer (with the offline banner):
// `EmpresasHistorialScreen`, the searchable list of client companies with their totals, and
// `EmpresaHistorialScreen`, the history of one company with its figures and nine sections, which
// it prints.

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

class EmpresasHistorialScreen : public QWidget {
    Q_OBJECT
public:
    // The holder must outlive the screen. The whole list is asked for after the first frame.
    explicit EmpresasHistorialScreen(ConsultasProvider& consultas, QWidget* padre = nullptr);

    // The fields, in order: name, NIT, location, branch.
    QLineEdit* campo(int indice) const { return _campos.value(indice); }
    QPushButton* botonBuscar() const { return _buscar; }
    const std::optional<ResultadoConsulta>& resultado() const { return _resultado; }
    QWidget* lista() const { return _lista; }

    // The search with the four trimmed fields; its answer (none after a failure) replaces the
    // last one.
    void buscar();
    // Opens the history of a listed company.
    void abrir(const FilaConsulta& fila);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    struct Flujos;
    void alCambiarConsultas();
    void mostrar();

    QPointer<ConsultasProvider> _consultas;
    bool _pintada = false;
    std::optional<ResultadoConsulta> _resultado;
    std::optional<QString> _errorMostrado;
    bool _conResultadoMostrado = false;
    QList<QLineEdit*> _campos;
    QPushButton* _buscar;
    QProgressBar* _barra;
    QVBoxLayout* _cuerpo;
    QWidget* _contenido = nullptr;
    QWidget* _lista = nullptr;
};

class EmpresaHistorialScreen : public QWidget {
    Q_OBJECT
public:
    // The holder must outlive the screen. The company's history is asked for after the first
    // frame.
    EmpresaHistorialScreen(ConsultasProvider& consultas, QString empresaId, QString nombre, QWidget* padre = nullptr);

    const std::optional<ResultadoConsulta>& resultado() const { return _resultado; }
    QAction* accionPdf() const { return _pdf; }
    const QString& empresaId() const { return _empresaId; }

    // Prints the history ("Historial empresarial") through the preview page.
    void imprimir();
    // A row of a section: the instrument's life sheet when the section opens it and the row has
    // a serial.
    void tocarFila(const QString& seccion, const FilaConsulta& fila);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    struct Flujos;
    void mostrar();

    QPointer<ConsultasProvider> _consultas;
    QString _empresaId;
    QString _nombre;
    bool _pintada = false;
    std::optional<ResultadoConsulta> _resultado;
    QAction* _pdf;
    QVBoxLayout* _cuerpo;
    QWidget* _contenido = nullptr;
};

}  // namespace korvan
