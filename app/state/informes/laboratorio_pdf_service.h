#pragma once

// The laboratory reports of client instruments: the individual report of one item (its
// identification, technicians, latest diagnosis and work, the history of its laboratory updates
// and two signature lines) and the mass report of an admission request (one row per item). Both
// take records the caller has loaded and read nothing else but the logo; every variable text goes
// through `CertificadoPdfService::t`. Pure: they may run on any thread.

#include "models/equipo_en_servicio_model.h"
#include "pdf/logo_pdf.h"
#include "utils/json.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace korvan {

class LaboratorioProvider;

class LaboratorioPdfService {
public:
    static inline const QString kAutor = QStringLiteral("Luxandrivo S.A.S.");

    // Whether an admission request of `cantidadEquipos` items gets the mass report: more than 4.
    static bool esMasivo(int cantidadEquipos) { return cantidadEquipos > 4; }
    // The request part of an item's consecutive: up to, not including, its last "."; the whole
    // text when it has no "." or its last "." is its first character.
    static QString consecutivoGeneral(const QString& consecutivo);

    // The item's report: US Letter upright, 28-point margins, the header (logo when the loader
    // gives one, the legal name, the title and "No. " + the consecutive) and "Página n de m" on
    // every page; titled "Informe " + consecutive, author Luxandrivo S.A.S. `documento` is the
    // item's laboratory document (an empty object is allowed).
    static QByteArray individual(const EquipoEnServicioModel& equipo, const Json& documento,
                                 const pdf::CargadorLogo& cargarLogo = pdf::cargarLogoEmpaquetado);
    // The request's report: US Letter landscape, 24-point margins, the client line and one row per
    // item in the given order, its document looked up by the item's id in `documentos` (none:
    // empty); titled "Informe general " + `consecutivo`.
    static QByteArray masivo(const QString& consecutivo, const std::vector<EquipoEnServicioModel>& items,
                             const std::map<QString, Json>& documentos,
                             const pdf::CargadorLogo& cargarLogo = pdf::cargarLogoEmpaquetado);

    // The request's mass report: its items' documents pulled through the laboratory holder
    // (`cargarSolicitud`), then the PDF of `items` in their order built on the thread pool, titled
    // by the request part of `consecutivoEquipo`. ErrorEstado when the holder is gone.
    static QCoro::Task<QByteArray> masivoDeSolicitud(QPointer<LaboratorioProvider> laboratorio, QString solicitudId,
                                                     std::vector<EquipoEnServicioModel> items, QString consecutivoEquipo);

private:
    // "dd/MM/yyyy HH:mm" of a date-time, or of a text read as ISO-8601, from the value's own
    // fields (nothing converted); the empty text for none or a text that does not read.
    static QString _f(const std::variant<std::monostate, FechaHora, QString>& valor);
};

}  // namespace korvan
