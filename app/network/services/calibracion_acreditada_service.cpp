#include "services/calibracion_acreditada_service.h"

namespace korvan {

const QList<QPair<QString, QString>>& etiquetasEtapaCalibracion() {
    static const QList<QPair<QString, QString>> etiquetas = {
        {QStringLiteral("solicitado"), QStringLiteral("Solicitado")},
        {QStringLiteral("entregado_laboratorio"), QStringLiteral("Entregado al laboratorio")},
        {QStringLiteral("certificado_recibido"), QStringLiteral("Certificado recibido")},
        {QStringLiteral("recibido_luxandrivo"), QStringLiteral("Recibido en Luxandrivo")},
        {QStringLiteral("no_apto_devuelto"), QStringLiteral("No apto — devuelto")},
        {QStringLiteral("enviado_laboratorio"), QStringLiteral("Enviado al laboratorio")},
        {QStringLiteral("recibido_laboratorio"), QStringLiteral("Recibido por el laboratorio")},
        {QStringLiteral("retornado"), QStringLiteral("Retornado del laboratorio")},
        {QStringLiteral("entregado_logistica"), QStringLiteral("En Logística para entrega")},
        {QStringLiteral("enviado_cliente"), QStringLiteral("Enviado al cliente")},
        {QStringLiteral("finalizado"), QStringLiteral("Finalizado")},
    };
    return etiquetas;
}

QString CalibracionAcreditadaService::etiqueta(const QString& etapa) {
    for (const auto& [clave, texto] : etiquetasEtapaCalibracion()) {
        if (clave == etapa) return texto;
    }
    return etapa;
}

}  // namespace korvan
