#pragma once

// The certificate of an instrument handled on a visit, opened from the report form.

#include "models/servicio_tecnico_model.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace korvan {

// Looks the catalogue instrument up on the device ("El equipo no está registrado en el
// dispositivo." in the error dialog when it is not there), then the service's company and
// location, and opens the template selector for the origin made of them (kind "servicio").
// Completes when the selector, and any form opened from it, has closed.
QCoro::Task<> abrirCertificadoServicio(QWidget* contexto, ServicioTecnicoModel servicio, QString equipoId);

}  // namespace korvan
