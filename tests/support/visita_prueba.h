#pragma once

// A visit as its saved report leaves it on the device, for the tests and previews of the service
// sheet: the company, the location, the technician (in the users' table) with his stored
// signature, the handled instruments with their parts and photos.

#include "models/servicio_tecnico_model.h"

#include <QByteArray>

namespace korvan {
class AppDatabase;
}

namespace korvan::pruebas {

struct OpcionesVisitaPrueba {
    int equipos = 3;
    // Photos of every instrument (JPEG); with `ultimaIlegible`, the last one of each is no image.
    int fotosPorEquipo = 0;
    bool ultimaIlegible = false;
};

// Stores company "emp-1", location "ubi-1", technician "tec-1" with his "FIRMA", and instruments
// "ei-1".."ei-n" of service "srv-1" (the visit itself is not stored: the sheet takes it as it
// is given). The visit lists the catalogue ids "cat-1", "cat-2": "ei-1" is "cat-2", "ei-2"
// "cat-1" (with two parts, 1.5 and 3 units) and "ei-3" "cat-9", which the visit does not list;
// "ei-3" has a blank magnitude and no make. The receiver signed as "María José Peña".
ServicioTecnicoModel sembrarVisitaDePrueba(AppDatabase& db, OpcionesVisitaPrueba opciones = {});

// A PNG of a signature stroke on a transparent background.
QByteArray firmaDePrueba();

}  // namespace korvan::pruebas
