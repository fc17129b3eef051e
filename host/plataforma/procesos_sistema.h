#pragma once

#include "plataforma/servicios_plataforma.h"

namespace korvan::anfitrion {

// The system's processes. Programs are started by absolute path with their argument list, never
// through a shell. The Windows script host exists only on Windows: elsewhere starting it is
// refused ("La instalación automática de actualizaciones solo está disponible en Windows.").
class ProcesosSistema : public plataforma::Procesos {
public:
    qint64 iniciar(QString programa, QStringList argumentos, plataforma::EntornoAgregado entorno) override;
    qint64 iniciarAnfitrionScripts(QStringList argumentos) override;
    qint64 idPropio() const override;
    QString ejecutablePropio() const override;
    void terminar(qint64 id) override;
    void salir(int codigo) override;
};

}  // namespace korvan::anfitrion
