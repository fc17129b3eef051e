#pragma once

// The certificate of an instrument handled on a visit, opened from the report form.

#include "models/servicio_tecnico_model.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace korvan {

// Looks the catalogue instrument up on the device ("El equipo no está registrado en el
// dispositivo." in the error dialog when it is not there), then the service's company and
// location for the certificate's origin. The certificates' template selector is not part of the
// application yet: nothing opens after the lookups (a log line says so).
QCoro::Task<> abrirCertificadoServicio(QWidget* contexto, ServicioTecnicoModel servicio, QString equipoId);

}  // namespace korvan
