#pragma once

// What the client screens and dialogs work with: the database and the holders of the users and
// of the client master data, all of which outlive every screen (the root object holds them).

#include <QString>
#include <QWidget>

class QVBoxLayout;


namespace korvan {

class AppDatabase;
class RaizApp;
class ContactoProvider;
class EmpresaProvider;
class HorarioEmpresaProvider;
class UbicacionProvider;
class UserProvider;

struct ContextoClientes {
    AppDatabase& db;
    UserProvider& usuarios;
    EmpresaProvider& empresas;
    UbicacionProvider& ubicaciones;
    ContactoProvider& contactos;
    HorarioEmpresaProvider& horarios;
};

// The ones the root object holds (each created at its first lookup).
ContextoClientes contextoClientes(RaizApp& raiz);

// A client screen: the screens' background and an empty vertical layout without margins.
QVBoxLayout* prepararPantalla(QWidget* pantalla, const QString& nombre);

}  // namespace korvan
