#pragma once

// The services of the client master data on the server, each one `ServicioModulo` over its
// family's description: companies, locations, contacts and opening hours (sent by the push
// engine, the first three also downloaded) and the instrument catalogue (downloaded only: its
// changes travel through the queue's generic handler).

#include "cola/modulos_api.h"
#include "models/contacto_model.h"
#include "models/empresa_model.h"
#include "models/equipo_model.h"
#include "models/horario_empresa_model.h"
#include "models/ubicacion_model.h"
#include "services/servicio_modulo.h"

#include <QString>

namespace korvan {

// A company as the server sent it, and whether its creation time came with it (without one the
// record carries the time it was read).
struct EmpresaRecibida {
    EmpresaModel empresa;
    bool conFechaCreacion = true;
};

// "empresas.php": an unreadable company is ErrorFormato (`EmpresaModel::fromMap`).
struct EmpresasEnServidor {
    using Registro = EmpresaRecibida;
    static inline const ModuloApi& modulo = modulos::empresas;
    static EmpresaRecibida leer(const Json& mapa);
    static inline const QString sinLista = QStringLiteral("La API no devolvió una lista de empresas.");
    static inline const QString sinId = QStringLiteral("El ID de la empresa es obligatorio.");
    // Whether a failed deletion says that the server has no such company, so that it is gone
    // there already: a 404 answered by the script itself (a JSON object) whose code names a
    // missing record ("empresa_no_encontrada", "not_found", ...) or whose message says that the
    // company or record does not exist. Any other 404 (a missing script, a router's page, a
    // JSON that says nothing about the record) is a failure.
    static bool diceEmpresaInexistente(const ApiException& error);
};
using EmpresaService = ServicioModulo<EmpresasEnServidor>;

// "ubicaciones.php" (`UbicacionModel::desdeApi`); the list is not asked for without a token.
struct UbicacionesEnServidor {
    using Registro = UbicacionModel;
    static inline const ModuloApi& modulo = modulos::ubicaciones;
    static UbicacionModel leer(const Json& mapa) { return UbicacionModel::desdeApi(mapa); }
    static inline const QString sinLista = QStringLiteral("La API no devolvió una lista de ubicaciones.");
    static inline const QString sinToken = QStringLiteral("No se puede consultar ubicaciones sin un token de sesión.");
};
using UbicacionService = ServicioModulo<UbicacionesEnServidor>;

// "contactos.php" (`ContactoModel::desdeApi`).
struct ContactosEnServidor {
    using Registro = ContactoModel;
    static inline const ModuloApi& modulo = modulos::contactos;
    static ContactoModel leer(const Json& mapa) { return ContactoModel::desdeApi(mapa); }
    static inline const QString sinLista = QStringLiteral("La API no devolvió una lista de contactos.");
};
using ContactoService = ServicioModulo<ContactosEnServidor>;

// "horarios_empresas.php" (`HorarioEmpresaModel::desdeApi`): sent, never downloaded; the push
// engine reads one entry back to compare a create the server refused as existing.
struct HorariosEnServidor {
    using Registro = HorarioEmpresaModel;
    static inline const ModuloApi& modulo = modulos::horariosEmpresas;
    static HorarioEmpresaModel leer(const Json& mapa) { return HorarioEmpresaModel::desdeApi(mapa); }
    static inline const QString sinRegistro = QStringLiteral("La API no devolvió un horario válido.");
};
using HorarioEmpresaService = ServicioModulo<HorariosEnServidor>;

// "equipos.php" (`EquipoModel::desdeApi`).
struct EquiposEnServidor {
    using Registro = EquipoModel;
    static inline const ModuloApi& modulo = modulos::equipos;
    static EquipoModel leer(const Json& mapa) { return EquipoModel::desdeApi(mapa); }
    static inline const QString sinLista = QStringLiteral("La API no devolvió una lista de equipos.");
};
using EquipoService = ServicioModulo<EquiposEnServidor>;

}  // namespace korvan
