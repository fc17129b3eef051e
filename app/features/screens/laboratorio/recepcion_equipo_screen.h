#pragma once

#include "models/equipo_model.h"
#include "screens/laboratorio/reglas_recepcion_individual.h"
#include "utils/tareas.h"
#include "utils/temporizadores.h"
#include "widgets/iconos.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace korvan {

class AppDatabase;
class CadenaEscrituras;
class CustomButton;
class EquipoEnServicioProvider;
class EquipoProvider;
class UserProvider;
namespace plataforma {
class SelectorArchivos;
}

// "Recepción de Equipo": admits a client instrument that arrives without an admission request.
// The user picks the instrument from the catalogue, fills in the client, report and instrument
// data, answers the twenty inspection questions, lists the accessories and notes, may take a
// photo and saves: one laboratory item "ES-<milliseconds>" in "Ingresado al laboratorio".
// The form is kept as the signed-in user's draft 700 ms after the last change (writes queued one
// after another) and restored after the first frame. A save runs once at a time and keeps the
// item id it built first; the item and the removal of the draft are one transaction, so a save
// cut off anywhere leaves either both (the screen reopened starts empty) or neither.
class RecepcionEquipoScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kEsperaAutoguardado{700};

    explicit RecepcionEquipoScreen(FuenteTemporizadores& temporizadores = temporizadoresDelSistema(), QWidget* padre = nullptr);
    ~RecepcionEquipoScreen() override;

    // The form's parts.
    QWidget* campo(int n) const { return _campos[static_cast<std::size_t>(n)]; }
    QString textoCampo(int n) const;
    void escribirCampo(int n, const QString& texto);
    // The field's error shown now ("Campo obligatorio"), empty when none.
    QString errorCampo(int n) const;
    QCheckBox* casillaSi(int pregunta) const { return _si[static_cast<std::size_t>(pregunta)]; }
    QCheckBox* casillaNo(int pregunta) const { return _no[static_cast<std::size_t>(pregunta)]; }
    // Whether the hint "Seleccione una respuesta" shows under the question.
    bool pideRespuesta(int pregunta) const;
    QComboBox* estadoRecepcion() const { return _estado; }
    QPushButton* botonEquipo() const;
    QPushButton* botonFoto() const { return _botonFoto; }
    CustomButton* botonGuardar() const { return _guardar; }
    const std::optional<EquipoModel>& equipoElegido() const { return _equipoElegido; }
    bool guardando() const { return _guardando; }
    bool restaurando() const { return _restaurando; }
    CadenaEscrituras& cadena() const { return *_cadena; }
    // The item id the first save built (kept for the screen's life).
    const std::optional<QString>& idConstruido() const { return _idConstruido; }

    // What the form holds now.
    reglas_recepcion_individual::FormularioRecepcion formulario() const;
    // The draft id of the signed-in user, computed now.
    QString _idBorrador() const;

    void _restaurarBorrador();
    void _programarAutoguardado();
    // Writes the draft now through the chain; completes with its write.
    QCoro::Task<> _guardarBorradorAhora();
    // Chooses `equipo` as the catalogue's answer would.
    void elegirEquipo(const EquipoModel& equipo);
    // The buttons' flows, started without waiting.
    void _seleccionarEquipo();
    void _tomarFotoEquipo();
    void _guardarRecepcion();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    struct Flujos;
    void construir();
    QWidget* nuevoCampo(int n);
    QWidget* filaCampos(std::initializer_list<int> posiciones);
    QWidget* seccion(const QString& titulo, Icono cual, const std::function<void(QVBoxLayout*)>& llenar);
    QWidget* preguntasDeGrupo(const char* grupo);
    QWidget* cajaEquipo();
    QWidget* tarjetaFotografia();
    void responder(int pregunta, const std::optional<QString>& respuesta);
    void mostrarRespuesta(int pregunta);
    void mostrarEquipo();
    void mostrarFoto();
    void aplicarFormulario(const reglas_recepcion_individual::FormularioRecepcion& formulario);
    void establecerGuardando(bool guardando);

    QPointer<EquipoEnServicioProvider> _equipos;
    QPointer<AppDatabase> _db;
    QPointer<EquipoProvider> _catalogo;
    QPointer<UserProvider> _usuarios;
    plataforma::SelectorArchivos* _selector = nullptr;
    FuenteTemporizadores& _temporizadores;
    std::unique_ptr<Temporizador> _autoguardado;
    CadenaEscrituras* _cadena;
    bool _restaurando = false;
    bool _mostrada = false;
    bool _guardando = false;
    std::optional<QString> _idConstruido;

    std::optional<EquipoModel> _equipoElegido;
    QString _estadoRecepcion;
    std::array<std::optional<QString>, reglas_recepcion_individual::kPreguntas> _respuestas{};
    std::optional<QByteArray> _foto;

    std::array<QWidget*, reglas_recepcion_individual::kCampos> _campos{};
    std::array<QCheckBox*, reglas_recepcion_individual::kPreguntas> _si{};
    std::array<QCheckBox*, reglas_recepcion_individual::kPreguntas> _no{};
    std::array<QLabel*, reglas_recepcion_individual::kPreguntas> _avisos{};
    QComboBox* _estado = nullptr;
    QStackedLayout* _paginasEquipo = nullptr;
    QPushButton* _seleccionar = nullptr;
    QPushButton* _cambiar = nullptr;
    QLabel* _nombreEquipo = nullptr;
    QLabel* _lineaEquipo = nullptr;
    QLabel* _imagen = nullptr;
    QPushButton* _botonFoto = nullptr;
    CustomButton* _guardar = nullptr;
};

}  // namespace korvan
