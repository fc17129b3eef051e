#pragma once

// The figures of the dashboard, computed from the lists they count.

#include "database/app_database.h"
#include "models/user_model.h"
#include "utils/fecha_hora.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

// What the dashboard reads of a technical service.
struct ServicioTablero {
    QString tecnicoId;
    QString estado;
    FechaHora fecha;
    bool requiereInforme = false;
    bool requiereCertificado = false;
};

// Distinct technician ids, as stored, among the services exactly "En proceso" whose technician id
// is not blank.
int tecnicosTrabajando(const std::vector<ServicioTablero>& servicios);
// Services whose date has the year, month and day of `hoy` (each date's own fields).
int serviciosDelDia(const std::vector<ServicioTablero>& servicios, const FechaHora& hoy);
int serviciosConInforme(const std::vector<ServicioTablero>& servicios);
int serviciosConCertificado(const std::vector<ServicioTablero>& servicios);

// "Buenos días" before 12, "Buenas tardes" from 12 to 17, "Buenas noches" from 18.
QString saludoParaHora(int hora);

}  // namespace korvan
