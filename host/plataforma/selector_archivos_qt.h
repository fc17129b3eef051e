#pragma once

#include "plataforma/servicios_plataforma.h"

namespace korvan::anfitrion {

// The file dialogs of Qt, opened as window-modal dialogs and awaited (no nested loop).
class SelectorArchivosQt : public plataforma::SelectorArchivos {
public:
    QCoro::Task<std::optional<QString>> abrirArchivo(QString titulo, QStringList extensiones) override;
    QCoro::Task<QStringList> abrirArchivos(QString titulo, QStringList extensiones) override;
    QCoro::Task<std::optional<QString>> guardarArchivo(QString titulo, QString nombreSugerido,
                                                       QStringList extensiones) override;
};

}  // namespace korvan::anfitrion
