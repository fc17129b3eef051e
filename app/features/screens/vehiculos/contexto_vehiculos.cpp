/*
 * Gathers from the application root the providers, the file picker and the push request that the
 * vehicle screens share, and holds small pure rules that turn vehicle data into display text or a
 * choice of viewer. The context keeps only pointers and a callback, so copying it is cheap.
 */
#include "screens/vehiculos/contexto_vehiculos.h"

#include "plataforma/servicios_plataforma.h"
#include "providers/user_provider.h"
#include "providers/vehiculo_provider.h"
#include "raiz_app.h"

namespace korvan {

ContextoVehiculos ContextoVehiculos::de(RaizApp& raiz) {
    return {.vehiculos = &raiz.buscar<VehiculoProvider>(),
            .usuarios = &raiz.buscar<UserProvider>(),
            .selector = &raiz.serviciosPlataforma().selectorArchivos(),
            .pedirPasada = [raiz = QPointer<RaizApp>(&raiz)] {
                // The lambda holds the root through a QPointer, so a call after the root is gone
                // does nothing. It also does nothing when the root's sync links have no
                // pending-push callback set.
                if (raiz && raiz->enlacesSincronizacion().sincronizarPendientes) raiz->enlacesSincronizacion().sincronizarPendientes();
            }};
}

bool ContextoVehiculos::puedeEditar() const {
    if (!usuarios || !usuarios->usuarioActual()) return true;
    return usuarios->usuarioActual()->rol != UserRole::tecnico;
}

namespace reglas_vehiculos {

VisorVehiculo visorPorNombre(const std::optional<QString>& nombre) {
    // A missing name becomes an empty string, which matches no extension and gives noVisible. For
    // example, "Factura.PDF" lower-cases to "factura.pdf" and gives pdf.
    const QString n = nombre.value_or(QString()).toLower();
    if (n.endsWith(QLatin1String(".pdf"))) return VisorVehiculo::pdf;
    for (const char* extension : {".jpg", ".jpeg", ".png"}) {
        if (n.endsWith(QLatin1String(extension))) return VisorVehiculo::imagen;
    }
    return VisorVehiculo::noVisible;
}

QString marcaYModelo(const VehiculoModel& v, const QString& separador) {
    if (!v.modelo || v.modelo->isEmpty()) return v.marca;
    return v.marca + separador + *v.modelo;
}

QString nombreTecnico(const std::vector<UserModel>& usuariosParaServicios, const std::optional<QString>& tecnicoId) {
    if (tecnicoId) {
        for (const UserModel& u : usuariosParaServicios) {
            if (u.id == *tecnicoId) return u.nombre;
        }
    }
    return QStringLiteral("Sin asignar");
}

QString tituloDocumento(DocumentoVehiculo documento) {
    switch (documento) {
    case DocumentoVehiculo::tarjetaPropiedad: return QStringLiteral("Tarjeta de Propiedad");
    case DocumentoVehiculo::soat: return QStringLiteral("SOAT");
    // This case breaks out so that the final return also covers any value outside the listed
    // cases.
    case DocumentoVehiculo::tecnomecanica: break;
    }
    return QStringLiteral("Tecnomecánica");
}

QString textoFecha(const FechaHora& fecha) {
    const FechaHora f = fecha.aLocal();
    return QStringLiteral("%1/%2/%3").arg(f.dia(), 2, 10, QLatin1Char('0')).arg(f.mes(), 2, 10, QLatin1Char('0')).arg(f.anio(), 4, 10, QLatin1Char('0'));
}

}  // namespace reglas_vehiculos

}  // namespace korvan
