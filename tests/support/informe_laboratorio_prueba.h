#pragma once

// An item held in the laboratory with its admission request, company, site, contact and
// technician (with his stored "FIRMA"), and optionally its saved general report, for the tests
// and previews of the report form and its PDF.

#include "models/equipo_en_servicio_model.h"
#include "models/informe_laboratorio_model.h"
#include "models/solicitud_ingreso_model.h"

#include <QByteArray>

#include <optional>

namespace korvan {
class AppDatabase;
}

namespace korvan::pruebas {

struct OpcionesInformeLab {
    // Photos of the saved report (JPEGs); with `fotoRota`, one more element that is no image.
    int fotos = 2;
    bool fotoRota = false;
    // Store the report (otherwise only the records around it).
    bool guardarInforme = true;
    // The item's own company, site and contact ids (otherwise blank: the request's are used).
    bool idsPropios = false;
    // The request names no contact, as one made on this device (its form has no contact field).
    bool sinContacto = false;
};

struct EscenaInformeLab {
    EquipoEnServicioModel equipo;          // "eq-1", consecutive "LAB-125.3", not stored
    SolicitudIngresoModel solicitud;       // "sol-1", consecutive "LAB-125", stored
    std::optional<InformeLaboratorioModel> informe;
};

// Stores company "emp-1", site "ubi-1", contact "con-1", technician "tec-1" with his signature,
// the request and (as asked) the report made on 7 March 2025.
EscenaInformeLab sembrarInformeLaboratorio(AppDatabase& db, OpcionesInformeLab opciones = {});
// A photo of `ancho` x `alto` with noise and a band of the colour of `tono` (0-359), as JPEG.
QByteArray fotoLaboratorioDePrueba(int ancho, int alto, int tono);

}  // namespace korvan::pruebas
