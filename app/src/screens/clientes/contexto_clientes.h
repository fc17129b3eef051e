#pragma once

// What the client screens and dialogs work with: the database and the holders of the users and
// of the client master data, all of which outlive every screen.

#include <QString>
#include <QWidget>

class QVBoxLayout;


namespace korvan {

class AppDatabase;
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

// A client screen: the screens' background and an empty vertical layout without margins.
QVBoxLayout* prepararPantalla(QWidget* pantalla, const QString& nombre);

// Whether a screen that started some work is still there to report it: alive, and still on its
// navigator (or shown, for one outside any navigator).
bool sigueMostrada(const QWidget* pantalla);

}  // namespace korvan
