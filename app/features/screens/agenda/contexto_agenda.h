#pragma once

// The shared objects the agenda, the day list and the new-service form work with, all owned by
// the root and alive as long as the screens.

#include "screens/clientes/contexto_clientes.h"

namespace korvan {

class AppDatabase;
class ContactoProvider;
class EmpresaProvider;
class HorarioEmpresaProvider;
class RaizApp;
class ServicioTecnicoProvider;
class UbicacionProvider;
class UserProvider;
class VehiculoProvider;

struct ContextoAgenda {
    AppDatabase& db;
    ServicioTecnicoProvider& servicios;
    UserProvider& usuarios;
    EmpresaProvider& empresas;
    UbicacionProvider& ubicaciones;
    ContactoProvider& contactos;
    HorarioEmpresaProvider& horarios;
    VehiculoProvider& vehiculos;

    // The objects the root places (each created at its first lookup).
    static ContextoAgenda de(RaizApp& raiz);
    // What the client dialogs the form opens work with.
    ContextoClientes clientes() const { return {db, usuarios, empresas, ubicaciones, contactos, horarios}; }
};

// What the agenda and the day list do after their first frame: the services and the companies of
// the local tables reloaded without waiting; a failure is logged (and shown over `pantalla`
// for the companies).
void recargarServiciosYEmpresas(QWidget* pantalla, const ContextoAgenda& contexto, const QString& etiqueta);

}  // namespace korvan
