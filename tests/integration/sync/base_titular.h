#pragma once

// A document holder of type `P` under test with the push engine behind it: the engine over the
// fixture's database for the queue user "u1", and the holder made by `crearTitular`, whose
// passes are counted in `pasadas`.

#include "repositories/sync_pendientes_repository.h"
#include "run_sync.h"
#include "services/usuario_documento_service.h"
#include "sync/sync_manager.h"

#include <chrono>
#include <memory>

namespace korvan::pruebas {

template <class Base, class P>
class ConTitularYMotor : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        motor = std::make_unique<SyncManager>(this->db, this->contexto, documentos_, limites());
        runSync(SyncPendientesRepository::establecerUsuarioActivo(&this->db, QStringLiteral("u1")));
    }
    void TearDown() override {
        this->api.liberar();
        proveedor.reset();
        motor.reset();
        Base::TearDown();
    }
    void crearTitular() {
        proveedor = std::make_unique<P>(
            this->db,
            [this]() -> QCoro::Task<> {
                ++pasadas;
                return motor->sincronizarLoEncolado();
            },
            limites());
    }
    static LimitesApi limites() { return LimitesApi{.ordinario = std::chrono::milliseconds(3000)}; }

    UsuarioDocumentoService documentos_{*this->cliente};
    std::unique_ptr<SyncManager> motor;
    std::unique_ptr<P> proveedor;
    int pasadas = 0;
};

}  // namespace korvan::pruebas
