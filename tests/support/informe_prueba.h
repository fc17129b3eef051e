#pragma once

// What the report form of a started visit reads, for its screen tests and previews: company
// "emp-1" with its site, the receiving contact, the technician "t-1" signed in with his balances
// (a part of 1.9, one of 0, one of 3), a catalogue instrument and the visit "s1" (consecutive
// "SRV-0142", started) selected in the services' holder.

#include "models/servicio_tecnico_model.h"

#include <QString>
#include <QStringList>

namespace korvan::pruebas {

class MarcoPrueba;

ServicioTecnicoModel sembrarInformeDePrueba(MarcoPrueba& marco);

// `n` JPEG photos written as files into `carpeta` (each of another colour); their paths.
QStringList fotosEnCarpeta(const QString& carpeta, int n, const QString& prefijo = QStringLiteral("foto"));

}  // namespace korvan::pruebas
