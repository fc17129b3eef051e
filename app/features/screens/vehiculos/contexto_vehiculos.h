#pragma once

// What the vehicle screens work with, found once by whoever opens them, and the rules they share.

#include "models/user_model.h"
#include "models/vehiculo_model.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace korvan {

class RaizApp;
class UserProvider;
class VehiculoProvider;

namespace plataforma {
class SelectorArchivos;
}

struct ContextoVehiculos {
    QPointer<VehiculoProvider> vehiculos;
    QPointer<UserProvider> usuarios;
    // The platform's file dialogs (the form's document picking); it outlives the screens.
    plataforma::SelectorArchivos* selector = nullptr;
    // Asks the push engine for a pass without waiting for it (none: nothing is asked).
    std::function<void()> pedirPasada{};

    // The application's holders of `raiz`, and its push engine's link.
    static ContextoVehiculos de(RaizApp& raiz);

    // The controls that change vehicles exist unless the current user is a `tecnico` (with no
    // current user they exist too).
    bool puedeEditar() const;
};

namespace reglas_vehiculos {

// How a document is opened, by its file name's lower-cased extension.
enum class VisorVehiculo { pdf, imagen, noVisible };
VisorVehiculo visorPorNombre(const std::optional<QString>& nombre);

// "Honda - XR 150", or the make alone when the model is none or empty.
QString marcaYModelo(const VehiculoModel& v, const QString& separador = QStringLiteral(" - "));
// The `nombre` of the first user for services whose id is the vehicle's technician; "Sin asignar"
// when none is.
QString nombreTecnico(const std::vector<UserModel>& usuariosParaServicios, const std::optional<QString>& tecnicoId);
// The title of a document card.
QString tituloDocumento(DocumentoVehiculo documento);
// dd/MM/yyyy.
QString textoFecha(const FechaHora& fecha);

}  // namespace reglas_vehiculos

}  // namespace korvan
