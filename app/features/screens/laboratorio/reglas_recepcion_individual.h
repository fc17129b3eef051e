#pragma once

// The rules of the walk-in reception (an instrument that arrives without an admission request),
// without widgets: its 31 text fields, its twenty questions with their draft keys, its four
// reception states, its draft object and the item a save builds.

#include "models/equipo_en_servicio_model.h"
#include "models/equipo_model.h"
#include "models/user_model.h"
#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace korvan::reglas_recepcion_individual {

inline constexpr int kCampos = 31;
inline constexpr int kPreguntas = 20;

enum class SeccionCampo { cliente, informe, equipo, accesorios, generales, carcasa, componentes, funcionalidad };
enum class EntradaCampo { texto, numero, telefono, correo, lineas };

struct CampoRecepcion {
    const char* etiqueta;
    SeccionCampo seccion;
    bool obligatorio;
    EntradaCampo entrada;
};
// The fields in their fixed order (position n: the draft key "campo_" + n).
const std::array<CampoRecepcion, kCampos>& campos();

// Positions used by name.
namespace campo {
inline constexpr int fechaSolicitud = 0, nombreCliente = 1, aNombreDe = 8, tipoEquipo = 14, serial = 15,
                     servicioRequerido = 16, marca = 17, modelo = 18, intervalo = 19, ubicacion = 20, accesorio1 = 21,
                     generales = 27, carcasa = 28, componentes = 29, funcionalidad = 30;
}

struct PreguntaIndividual {
    const char* grupo;
    const char* clave;  // its key in the draft
    const char* texto;
    std::optional<bool> EquipoEnServicioModel::* campo;
};
// The twenty questions, in the order shown.
const std::array<PreguntaIndividual, kPreguntas>& preguntas();
// The three groups of questions, in their order.
const std::array<const char*, 3>& gruposPreguntas();

// The reception states of this screen, in the drop-down's order; the first is the starting one.
const QStringList& estadosRecepcion();

inline const QString kSi = QStringLiteral("Sí");
inline const QString kNo = QStringLiteral("No");
inline const QString kSeleccioneRespuesta = QStringLiteral("Seleccione una respuesta");
inline const QString kCampoObligatorio = QStringLiteral("Campo obligatorio");
inline const QString kFaltanRespuestas = QStringLiteral("Debe responder todas las preguntas de inspección antes de guardar.");
inline const QString kSinEquipo =
    QStringLiteral("Debe seleccionar un equipo registrado antes de recibirlo como equipo en servicio.");
inline const QString kCatalogoVacio =
    QStringLiteral("No hay equipos registrados. Primero cree el equipo desde el Informe General.");
inline const QString kIngresadoLaboratorio = QStringLiteral("Ingresado al laboratorio");

// Everything the form holds.
struct FormularioRecepcion {
    std::array<QString, kCampos> textos{};
    std::optional<QString> equipoId{};  // the chosen catalogue instrument
    QString estadoRecepcion = QStringLiteral("Conforme");
    std::array<std::optional<QString>, kPreguntas> respuestas{};  // "Sí", "No" or none
    std::optional<QByteArray> foto{};

    bool operator==(const FormularioRecepcion&) const = default;
};

// "RECEPCION_INDIVIDUAL_" + the user's id, or + "SIN_USUARIO" with nobody signed in.
QString idBorrador(const std::optional<UserModel>& usuario);
// The draft object: "equipoId", "campo_0" ... "campo_30" (untrimmed), "estadoRecepcion", the
// twenty answer keys and "fotoEquipo" (standard base64), none as null.
Json borradorDe(const FormularioRecepcion& formulario);
// Applies a draft over `formulario` in the order the screen restores it: the texts (missing or
// null: empty), the state (missing: "Conforme"), the answers, the photo (when a non-empty text)
// and the instrument id (when a non-empty text, else none). A value of another kind than the
// draft writes raises ErrorFormato; what was applied before it stays in `formulario`.
void aplicarBorrador(const Json& borrador, FormularioRecepcion& formulario);

// true for "Sí", false for "No", none for anything else.
std::optional<bool> respuestaComoBool(const std::optional<QString>& respuesta);
// Whether every question is answered.
bool respuestasCompletas(const FormularioRecepcion& formulario);
// The positions of the required fields that are blank.
QList<int> camposObligatoriosVacios(const FormularioRecepcion& formulario);

// Whether a catalogue instrument matches the dialog's search (lower-case search contained in
// its name, internal code, serial, brand or model; an empty search matches every one).
bool coincideCatalogo(const EquipoModel& equipo, const QString& busqueda);
// The form after choosing `equipo`: the instrument selected and its type, serial, brand, model
// and notes (as "Ubicación") written into their five fields; nothing else changes.
void aplicarEquipoCatalogo(const EquipoModel& equipo, FormularioRecepcion& formulario);
// "Código: <code> | Serial: <serial or Sin serial>", the line under the chosen instrument.
QString lineaEquipoElegido(const EquipoModel& equipo);

// The item a save builds, every text trimmed: id and consecutive "ES-" + `milisegundos`, the
// chosen instrument, admitted at `ahora`, "Ingresado al laboratorio", the form's data, the
// answers, the non-blank accessories in order and the photo.
EquipoEnServicioModel construirEquipo(const FormularioRecepcion& formulario, const QString& equipoId, const FechaHora& ahora,
                                      std::int64_t milisegundos);

}  // namespace korvan::reglas_recepcion_individual
