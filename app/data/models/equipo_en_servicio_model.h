#pragma once

// An item held by the laboratory: one client instrument, either a line of an admission request
// or a walk-in reception. Its stored fields are listed once (`camposEquipoEnServicio`): the
// store, the queued payload and the server's reader all walk that list.

#include "utils/fecha_hora.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <variant>

namespace korvan {

// What a copy of an item may replace besides its state; a none keeps the current value, so a
// copy never clears a field.
struct CambiosEquipoEnServicio {
    std::optional<QString> responsableId{};  // the technician (`tecnicoId`)
    std::optional<QString> estadoRecepcion{};
    std::optional<QString> fotoEquipo{};
    std::optional<QString> observacionesGenerales{};
    std::optional<QString> intervaloMedicion{};
    std::optional<QStringList> accesorios{};
    std::optional<bool> presentaGolpes{}, presentaFisuras{}, presentaDeformaciones{}, tienePiezasSueltas{},
        presentaCorrosion{}, presentaDefectosEtiquetas{}, presentaFaltantesTornilleria{};
    std::optional<QString> observacionesCarcasa{};
    std::optional<bool> pantallaBuenEstado{}, botonesCompletos{}, perillasCompletas{}, conectoresBuenEstado{},
        cablesBuenEstado{}, terminalAlimentacionBuenEstado{};
    std::optional<QString> observacionesComponentes{};
    std::optional<bool> equipoEnciende{}, presentaMensajesError{}, displayFunciona{}, controlesResponden{},
        indicadoresFuncionan{}, conectoresResponden{}, permitePruebaFuncional{};
    std::optional<QString> observacionesFuncionalidad{};
};

struct EquipoEnServicioModel {
    // Identity, request link and state.
    std::optional<QString> id{};           // absent only while a record is being built
    std::optional<QString> solicitudId{};  // stored as "" for a walk-in item
    std::optional<QString> empresaId{};    // memory only
    std::optional<QString> ubicacionId{};  // memory only
    std::optional<QString> contactoId{};   // memory only
    std::optional<QString> equipoId{};
    QString consecutivo{};
    FechaHora fechaIngreso{};
    std::optional<QString> tecnicoId{};
    QString estado{};
    // Client data, memory only.
    std::optional<QString> cliente{}, direccion{}, nit{}, centroCostos{}, ciudad{}, correoFacturacion{},
        observacionesFacturacion{};
    // Addressee of the laboratory report.
    std::optional<QString> aNombreDe{}, nombreRecibeInforme{}, direccionInforme{}, ciudadInforme{}, telefonoInforme{},
        correoInforme{};
    // The instrument.
    std::optional<QString> tipoEquipo{}, serial{}, servicioRequerido{}, marca{}, modelo{}, intervaloMedicion{},
        ubicacionEquipo{}, observacionesSolicitud{}, serialInterno{};
    // Who hands it in.
    std::optional<QString> nombreEntrega{}, celularEntrega{}, correoEntrega{}, firmaEntrega{}, cargoEntrega{},
        telefonoEntrega{};
    // Reception inspection: casing, components, function, each closed by a note.
    std::optional<bool> presentaGolpes{}, presentaFisuras{}, presentaDeformaciones{}, tienePiezasSueltas{},
        presentaCorrosion{}, presentaDefectosEtiquetas{}, presentaFaltantesTornilleria{};
    std::optional<QString> observacionesCarcasa{};
    std::optional<bool> pantallaBuenEstado{}, botonesCompletos{}, perillasCompletas{}, conectoresBuenEstado{},
        cablesBuenEstado{}, terminalAlimentacionBuenEstado{};
    std::optional<QString> observacionesComponentes{};
    std::optional<bool> equipoEnciende{}, presentaMensajesError{}, displayFunciona{}, controlesResponden{},
        indicadoresFuncionan{}, conectoresResponden{}, permitePruebaFuncional{};
    std::optional<QString> observacionesFuncionalidad{};
    // Reception and delivery.
    std::optional<QString> fotoEquipo{};
    QStringList accesorios{};
    std::optional<QString> observacionesGenerales{};
    QString estadoRecepcion{};
    std::optional<QString> estadoEntrega{};
    std::optional<FechaHora> fechaEntregaCliente{};
    std::optional<QString> nombreRecibeLuxandrivo{}, cargoRecibeLuxandrivo{}, telefonoRecibeLuxandrivo{},
        firmaRecibeLuxandrivo{};
    std::optional<QString> nombreRecibeCliente{}, cargoRecibeCliente{}, telefonoRecibeCliente{}, firmaRecibeCliente{};

    // False for a record read from a list: its four image texts (photo and signatures, possibly
    // megabytes each) were not read and are absent here, and a store keeps the stored ones.
    // Whoever needs them reads the item by id.
    bool imagenesLeidas = true;

    EquipoEnServicioModel copyWith(QString nuevoEstado, const CambiosEquipoEnServicio& cambios = {}) const;

    bool operator==(const EquipoEnServicioModel&) const = default;
};

// One stored field of an item: its key in the queued payload (camelCase), its column in
// equipos_en_servicio and in the server's answers (snake_case) and its member.
struct CampoEquipoEnServicio {
    using Miembro = std::variant<std::optional<QString> EquipoEnServicioModel::*, QString EquipoEnServicioModel::*,
                                 std::optional<bool> EquipoEnServicioModel::*,
                                 std::optional<FechaHora> EquipoEnServicioModel::*, FechaHora EquipoEnServicioModel::*,
                                 QStringList EquipoEnServicioModel::*>;
    const char* clave;
    const char* columna;
    Miembro miembro;
    bool imagen = false;  // one of the four image texts
};

// Every stored field but the id, in the order of the queued payload.
std::span<const CampoEquipoEnServicio> camposEquipoEnServicio();

}  // namespace korvan
