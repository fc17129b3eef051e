#pragma once

// A module's step of the central download (sync/descarga_central_service.h): its name, when it
// runs, and what it asks of the module's holder, which the download looks up by the type it is
// placed as (`TitularesDescarga`) when it starts. A module declares its step in its descriptor
// (sync/modulos_sincronizacion.cpp), at its place in the download's order.

#include "models/user_model.h"
#include "utils/tareas.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <typeindex>
#include <unordered_map>

namespace korvan {

class UserProvider;

// What the steps of one run are given.
struct InicioDescarga {
    std::optional<UserModel> usuario;  // the user the run started with, if any
    bool completa = true;              // a full download (else the incremental set)
};

// The holders a download works with, by the type they are placed as: the root's registry (each
// created at its first lookup), or the objects a test or a benchmark gives.
class TitularesDescarga {
public:
    // The object placed as a type, or null when nothing is.
    using Buscar = std::function<void*(std::type_index)>;

    TitularesDescarga() = default;
    explicit TitularesDescarga(Buscar buscar) : _buscar(std::move(buscar)) {}

    // Places `titular` as `T` (ahead of the lookup).
    template <class T>
    TitularesDescarga& con(T* titular) {
        _dados[std::type_index(typeid(T))] = titular;
        return *this;
    }
    void* buscar(std::type_index tipo) const {
        if (const auto it = _dados.find(tipo); it != _dados.end()) return it->second;
        return _buscar ? _buscar(tipo) : nullptr;
    }
    template <class T>
    T* buscar() const {
        return static_cast<T*>(buscar(std::type_index(typeid(T))));
    }

private:
    Buscar _buscar;
    std::unordered_map<std::type_index, void*> _dados;
};

// A step over its holder, as the download runs it: the holder's local load (if the step has one)
// and the step's operation. Each raises TareaAbandonada once the holder is gone.
struct PasoPreparado {
    std::function<void()> cargarLocal;
    std::function<QCoro::Task<>(const InicioDescarga&)> ejecutar;
};

struct PasoDescarga {
    // The step's name in the log ("DESCARGA CENTRAL: <nombre> completado en N ms") and in the
    // run's errors.
    QString nombre;
    bool soloCompleta = false;  // full downloads only
    bool conUsuario = false;    // only when the run started with a user
    // Without its holder the step is left out; a step that is not optional stops the download
    // before it starts ("Faltan los módulos de la descarga central.").
    bool opcional = false;
    // A load of the holder from the local table, run before every step when the run started
    // with a user: logged "CARGA LOCAL: <nombre> completado"; a failure is recorded under
    // "Carga local <clave>" and logged "ERROR CARGA LOCAL <CLAVE>: <error>".
    struct CargaLocal {
        QString nombre;
        QString clave;
    };
    std::optional<CargaLocal> cargaLocal{};
    // Only for a user who holds this check of the user directory (read once, when the run
    // starts; it gates the local load too); none: for every user.
    std::function<bool(const UserProvider&)> permiso{};
    // Work that follows the step whether it succeeded or failed, when the run started with a
    // user (what it queues belongs to that user), over the run's holders; its failure is only
    // logged, never recorded among the run's errors.
    std::function<void(const TitularesDescarga&)> despues{};

    std::type_index titular = typeid(void);
    std::function<PasoPreparado(void* titular)> preparar{};

    // The step that runs `operacion` of its holder `T` (with the run's start when it takes it),
    // and `cargar` first as its local load when given.
    template <class T>
    static PasoDescarga de(PasoDescarga paso, std::function<QCoro::Task<>(T&, const InicioDescarga&)> operacion,
                           std::function<void(T&)> cargar = {}) {
        paso.titular = typeid(T);
        paso.preparar = [operacion = std::move(operacion), cargar = std::move(cargar)](void* objeto) {
            const QPointer<T> titular(static_cast<T*>(objeto));
            PasoPreparado preparado;
            if (cargar) {
                preparado.cargarLocal = [titular, cargar] {
                    if (!titular) throw TareaAbandonada();
                    cargar(*titular);
                };
            }
            preparado.ejecutar = [titular, operacion](const InicioDescarga& inicio) {
                if (!titular) throw TareaAbandonada();
                return operacion(*titular, inicio);
            };
            return preparado;
        };
        return paso;
    }
    template <class T>
    static PasoDescarga de(PasoDescarga paso, QCoro::Task<> (T::*operacion)()) {
        return de<T>(std::move(paso), [operacion](T& titular, const InicioDescarga&) { return (titular.*operacion)(); });
    }
};

}  // namespace korvan
