#pragma once

// What the two reception screens work with, found once by whoever opens them.

#include "utils/errores.h"

#include <QPointer>
#include <QString>

#include <exception>
#include <optional>

#include <functional>
#include <utility>

class QVBoxLayout;
class QWidget;

namespace korvan {

class AppDatabase;
class EquipoEnServicioProvider;
class LaboratorioProvider;
class NotificacionProvider;
class RaizApp;
class UserProvider;
namespace plataforma {
class SelectorArchivos;
}

struct ContextoRecepcion {
    QPointer<EquipoEnServicioProvider> equipos;
    QPointer<UserProvider> usuarios;
    QPointer<NotificacionProvider> notificaciones;
    // The laboratory documents, whose technicians the mass reception assigns.
    QPointer<LaboratorioProvider> laboratorio;
    // The platform's file selection (photos); owned by the root, which outlives every screen.
    plataforma::SelectorArchivos* selector = nullptr;
    // The database the holders write to: a reception's writes share one transaction.
    QPointer<AppDatabase> db;

    // The application's objects of `raiz`.
    static ContextoRecepcion de(RaizApp& raiz);
};

// Runs a synchronous step of a save; the text a screen shows for its failure, or none.
template <class F>
std::optional<QString> errorDe(F&& paso) {
    try {
        paso();
        return std::nullopt;
    } catch (...) {
        return textoParaUsuario(std::current_exception());
    }
}

// Lays out `pagina` as a reception screen: the title bar with `titulo`, then a scrolling column
// at most `anchoMaximo` wide, whose layout (spaced by `espacio`) is returned.
QVBoxLayout* columnaDeRecepcion(QWidget* pagina, const QString& titulo, int anchoMaximo, int espacio);

// The busy mark of a reception's save: set when made, cleared on every way out, unless the save
// ends by closing its screen (`conservar`).
class MarcaGuardado {
public:
    explicit MarcaGuardado(std::function<void(bool)> marcar) : _marcar(std::move(marcar)) { _marcar(true); }
    ~MarcaGuardado() {
        if (!_conservar) _marcar(false);
    }
    MarcaGuardado(const MarcaGuardado&) = delete;
    MarcaGuardado& operator=(const MarcaGuardado&) = delete;
    void conservar() { _conservar = true; }

private:
    std::function<void(bool)> _marcar;
    bool _conservar = false;
};

}  // namespace korvan
