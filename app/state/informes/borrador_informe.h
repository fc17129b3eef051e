#pragma once

// The values of the service report form and their draft: the JSON text of version 1 (keys in a
// fixed order, texts as typed) and its restore into the form's values.

#include "informes/bloque_equipo.h"
#include "models/repuesto_dado_de_baja_model.h"
#include "utils/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace korvan {

// Everything the form edits: the report-level texts and choices, the written-off parts and the
// equipment blocks in card order (a new form has one empty block).
struct ValoresInforme {
    QString trabajo{};
    QString diagnostico{};
    QString recomendaciones{};  // the text behind "Otros"
    QString observaciones{};
    QStringList recomendacionesSeleccionadas{};
    std::vector<RepuestoDadoDeBajaModel> repuestosDadosDeBaja{};
    std::vector<BloqueEquipo> bloques = std::vector<BloqueEquipo>(1);
};

// The draft's JSON text (compact, UTF-8): "version" 1, the report-level texts, the write-offs
// ("cantidad" a real, "fecha" ISO-8601 with its fraction), the report-level choices and one
// object per block, which also keeps the id reserved for its new catalogue instrument
// ("idEquipoNuevo"). A photo is written by its id ("fecha", "equipoIntervenidoId",
// "intervencionId", "id"), without its bytes: those are kept apart, once per photo.
QByteArray textoBorrador(const ValoresInforme& valores);

// What a restore fills in where the draft says nothing.
struct ContextoRestauracion {
    QString servicioId;
    QString tecnicoId;
};

// Puts the draft into `valores`, in the draft's order: report-level texts and choices, the
// write-offs, then for each block object (appending empty blocks until there are as many) its
// values over the block at the same position; blocks beyond the draft's keep theirs. A missing
// text is empty, a missing "estado" none, missing flags false. ErrorFormato at the first value
// that cannot be read (a block or photo that is no object, a quantity that is no number, bytes
// that are no Base64): what was put in before it stays. A photo written by an earlier version
// brings its bytes ("bytes", Base64) and gets an id when it had none; a photo written by its id
// alone comes without bytes (null), for the caller to put in.
void restaurarBorrador(const Json& borrador, ValoresInforme& valores, const ContextoRestauracion& contexto);

}  // namespace korvan
