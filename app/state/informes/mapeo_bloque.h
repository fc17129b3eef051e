#pragma once

// What the final save of a service report makes of the form: the report record, and for each
// equipment block the handled instrument and the catalogue instrument (new, or an update of the
// linked one). Plain functions; every text of a block is trimmed first, the choices are taken as
// offered.

#include "informes/borrador_informe.h"
#include "models/equipo_intervenido_model.h"
#include "models/equipo_model.h"
#include "models/informe_general_model.h"
#include "models/servicio_tecnico_model.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace korvan::mapeo_bloque {

inline const QString noAplica = QStringLiteral("No aplica");

// A choice list as one text: none for an empty list; otherwise its entries but "Otro", then
// "Otro: " + `otro` (trimmed) when "Otro" is chosen and that text is not blank, joined with
// ", " (so "Otro" alone with a blank text gives the empty text).
std::optional<QString> listaConOtro(const QStringList& elegidas, const QString& otro);
// The activities: one line per chosen one but "Otro" and "Otros", then "Otro: " + the other
// activity, then "Otros: " + the block's work text (each only when chosen and not blank); none
// when nothing is left.
std::optional<QString> trabajoRealizado(const BloqueEquipo& bloque);
// The recommendations: one line per chosen one but "Otros", then "Otros: " + the free text when
// "Otros" is chosen and the text is not blank; none when nothing is left.
std::optional<QString> recomendaciones(const BloqueEquipo& bloque);
// "No aplica" when a serial is given, else the internal serial (trimmed).
QString serialInterno(const BloqueEquipo& bloque);
// The block's state, "Operativo" when it has none (or a blank one).
QString estado(const BloqueEquipo& bloque);

// The handled instrument of a block for `servicio`, with its id and the catalogue instrument's.
EquipoIntervenidoModel equipoIntervenido(const BloqueEquipo& bloque, const ServicioTecnicoModel& servicio, const QString& id,
                                         const QString& equipoId);
// A new catalogue instrument of the service's company and location, id `id`, internal code
// "EQ-" + the id's last six characters, kind "Equipo".
EquipoModel equipoNuevo(const BloqueEquipo& bloque, const ServicioTecnicoModel& servicio, const QString& id);
// The linked instrument with the block's internal serial, name, make and model; its serial and
// capacity only when the block's are not blank; everything else as it was.
EquipoModel equipoActualizado(const BloqueEquipo& bloque, EquipoModel existente);

// The report-level recommendations: the chosen ones but "Otros", then "Otros: " + the free text
// when "Otros" is chosen and the text is not blank, one per line, the whole trimmed; none when
// empty.
std::optional<QString> recomendacionesInforme(const ValoresInforme& valores);
// The report of `servicio` with the form's report-level texts (trimmed, kept even when empty),
// state "En Proceso", not sent, no photos.
InformeGeneralModel informe(const ValoresInforme& valores, const ServicioTecnicoModel& servicio, const QString& id);

}  // namespace korvan::mapeo_bloque
