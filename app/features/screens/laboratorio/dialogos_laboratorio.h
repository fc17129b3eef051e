#pragma once

// The dialogs of the laboratory's work: the technicians of an item's intervention, the
// registration of one update on an item, and the update registered on every ticked item of a
// mass request.

#include "screens/laboratorio/reglas_trabajo_laboratorio.h"
#include "utils/adjunto.h"
#include "utils/fecha_hora.h"
#include "widgets/capa_modal.h"

#include <QSet>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;

namespace korvan {

namespace plataforma {
class SelectorArchivos;
}

// "Técnicos de la intervención": one tick row per candidate (name, position under it); the
// selection starts with `seleccion`. "Guardar" (index 1) confirms.
class DialogoTecnicosIntervencion : public CapaModal {
    Q_OBJECT
public:
    static constexpr int kGuardar = 1;
    DialogoTecnicosIntervencion(QWidget* contexto, const std::vector<UserModel>& candidatos, QSet<QString> seleccion);

    const QSet<QString>& seleccion() const { return _seleccion; }
    QListView* lista() const { return _lista; }
    // Ticks or unticks the candidate at `fila`, as a tap does.
    void alternar(int fila);

private:
    QSet<QString> _seleccion;
    QStandardItemModel* _modelo;
    QListView* _lista;
};

// What the registration dialog collects.
struct DatosRegistroLaboratorio {
    QString tipo, tecnicoId, tecnicoNombre, diagnostico, trabajo, observaciones;
    FechaHora fecha;
    std::vector<Adjunto> fotos;
};

// "Registrar actualización". "Guardar" hands the values to `guardar`, which answers the refusal
// or failure to show (the dialog then stays open with its values) or none (the dialog closes).
class DialogoRegistroLaboratorio : public CapaModal {
    Q_OBJECT
public:
    static constexpr int kGuardar = 1;
    using Guardar = std::function<std::optional<QString>(const DatosRegistroLaboratorio&)>;

    DialogoRegistroLaboratorio(QWidget* contexto, QString tipo, const std::vector<reglas_trabajo_lab::Tecnico>& opciones,
                               const QString& tecnico, FechaHora fecha, plataforma::SelectorArchivos* selector, Guardar guardar);

    DatosRegistroLaboratorio datos() const;
    QComboBox* campoTipo() const { return _tipo; }
    QComboBox* campoTecnico() const { return _tecnico; }
    QPlainTextEdit* campoDiagnostico() const { return _diagnostico; }
    QPlainTextEdit* campoTrabajo() const { return _trabajo; }
    QPlainTextEdit* campoObservaciones() const { return _observaciones; }
    QPushButton* botonFecha() const { return _botonFecha; }
    QPushButton* botonFotos() const { return _botonFotos; }
    // Sets the date-time shown (what the pickers do).
    void establecerFecha(const FechaHora& fecha);
    void agregarFoto(Adjunto foto);

private:
    bool pulsar(int boton);
    void elegirFechaHora();
    void tomarFoto();

    QComboBox* _tipo;
    QComboBox* _tecnico;
    QPlainTextEdit* _diagnostico;
    QPlainTextEdit* _trabajo;
    QPlainTextEdit* _observaciones;
    QPushButton* _botonFecha;
    QPushButton* _botonFotos;
    FechaHora _fecha;
    std::vector<Adjunto> _fotos;
    plataforma::SelectorArchivos* _selector;
    Guardar _guardar;
};

// What the mass dialog gives.
struct DatosIntervencionMasiva {
    QString tipo, diagnostico, trabajo, observaciones;
    FechaHora fecha;
    std::vector<Adjunto> fotos;
};
// The same update: equal type, texts and date, and the same photos (names and bytes) in order.
bool operator==(const DatosIntervencionMasiva& a, const DatosIntervencionMasiva& b);

// "Intervención masiva de laboratorio"; not ended by a tap outside it. "Registrar en
// seleccionados" (index 1) checks the texts first. With `previos` (an earlier run of the request
// that did not store every item) it opens with their type, texts, date and photos.
class DialogoIntervencionMasiva : public CapaModal {
    Q_OBJECT
public:
    static constexpr int kRegistrar = 1;
    DialogoIntervencionMasiva(QWidget* contexto, FechaHora fecha, plataforma::SelectorArchivos* selector,
                              const std::optional<DatosIntervencionMasiva>& previos = std::nullopt);

    DatosIntervencionMasiva datos() const;
    QComboBox* campoTipo() const { return _tipo; }
    QPlainTextEdit* campoDiagnostico() const { return _diagnostico; }
    QPlainTextEdit* campoTrabajo() const { return _trabajo; }
    QPlainTextEdit* campoObservaciones() const { return _observaciones; }
    QPushButton* botonFotos() const { return _botonFotos; }
    void agregarFoto(Adjunto foto);

private:
    bool pulsar(int boton);
    void tomarFoto();

    QComboBox* _tipo;
    QPlainTextEdit* _diagnostico;
    QPlainTextEdit* _trabajo;
    QPlainTextEdit* _observaciones;
    QPushButton* _botonFotos;
    FechaHora _fecha;
    std::vector<Adjunto> _fotos;
    plataforma::SelectorArchivos* _selector;
};

}  // namespace korvan
