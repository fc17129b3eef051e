#pragma once

// The rules of the general laboratory report form without widgets: its option lists, how a
// stored selection reads back onto its boxes and how a selection is written, the choice of the
// company, site and contact ids, the save's checks and the report a save stores.

#include "models/equipo_en_servicio_model.h"
#include "models/informe_laboratorio_model.h"
#include "models/solicitud_ingreso_model.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string_view>

namespace korvan::reglas_informe_lab {

// One selection of the form: its card title, its options in display order, its "other" box and
// that box's field hint, and the keys of `contenido` it is written under.
struct Seleccion {
    QString titulo;
    QStringList opciones;
    QString otro;  // "Otro", or "Otros" for the recommendations
    QString pistaOtro;
    std::string_view clave;
    std::string_view claveOtro;
};

enum IndiceSeleccion { kMagnitudes = 0, kTiposServicio = 1, kActividades = 2, kRecomendaciones = 3 };

// Magnitudes, service types, activities and recommendations, in that order.
const std::array<Seleccion, 4>& selecciones();
// The four states of the instrument; the first is the default.
const QStringList& estadosEquipo();

// A stored selection value as its lines: a JSON array gives the text form of each element; a
// text its lines, each trimmed, the empty ones dropped; anything else none.
QStringList lista(const Json& valor);

// A selection as the form holds it: its entries in the order added (option texts exactly as
// written, the "other" word while its box is ticked, and lines that match nothing) and the text
// of its "other" field.
struct EstadoSeleccion {
    QStringList entradas;
    QString otroTexto;
};

// Stored lines read back onto the boxes of `s`: a line that is an option once both are trimmed
// ticks that option (the entry is the option's own text); "Otro: x" or "Otros: x" (or the word
// alone) ticks the "other" box and gives its field x; only a line that matches nothing stays an
// entry of its own. An entry is never taken twice.
EstadoSeleccion leerSeleccion(const Seleccion& s, const QStringList& lineas);

// The stored value of a selection: the entries other than the "other" word in the order added,
// then, when that word is ticked and the other text is not blank, the word, ": " and the trimmed
// text; joined by line feeds.
QString textoSeleccionado(const QStringList& entradas, const QString& palabra, const QString& otroTexto);

// The item's own id when it holds a character other than blanks, else the request's under the
// same test, else none.
std::optional<QString> resolver(const std::optional<QString>& delEquipo, const std::optional<QString>& deSolicitud);

// Everything the form holds when it is saved.
struct Formulario {
    QString ots, trabajoRealizado, diagnostico, observaciones, sello, repuestos;
    std::array<EstadoSeleccion, 4> selecciones;
    QStringList fotosBase64;
    QString estadoEquipo;
};

// The first failed check of a save (after the form's own field check), in order: the item's id,
// its request, the company, site and technician, the two photos; none when it may save. The
// contact is taken when the item or its request names one and left blank otherwise.
std::optional<QString> comprobarGuardado(const EquipoEnServicioModel& equipo, const std::optional<SolicitudIngresoModel>& solicitud,
                                         int fotos);

// The report a save stores: the stored one's id, consecutive, date, state and sending data kept
// (a first save: `idNuevo`, the item's consecutive and admission date, "En Proceso", not sent);
// `contenido` starts from the stored object, so keys the form does not know survive.
InformeLaboratorioModel informeDe(const EquipoEnServicioModel& equipo, const std::optional<SolicitudIngresoModel>& solicitud,
                                  const std::optional<InformeLaboratorioModel>& guardado, const Formulario& f, const QString& idNuevo);

}  // namespace korvan::reglas_informe_lab
