// The first pages of the certificate documents: a weighing, a temperature and a service
// certificate, drawn from their bytes through Qt Pdf.

#include "certificados_pdf_prueba.h"
#include "lectura_pdf.h"

#include "certificados/certificado_pdf_service.h"

#include <QImage>
#include <QString>

#include <functional>
#include <map>

using namespace korvan;

namespace {

QImage primeraPaginaCertificado(const pruebas::CertificadoPrueba& c) {
    return pruebas::paginaPdfComoImagen(CertificadoPdfService::construir(c.plantilla, c.datos, EmpresaCertificado::deAjustes(),
                                                                         pdf::cargarLogoEmpaquetado),
                                        0, 1.5);
}

}  // namespace

std::map<QString, std::function<QImage()>> piezasCertificados() {
    return {
        {QStringLiteral("certificado_pdf_pesaje"), [] { return primeraPaginaCertificado(pruebas::certificadoPesajePdf()); }},
        {QStringLiteral("certificado_pdf_temperatura"), [] { return primeraPaginaCertificado(pruebas::certificadoTemperaturaPdf()); }},
        {QStringLiteral("certificado_pdf_servicio"), [] { return primeraPaginaCertificado(pruebas::certificadoServicioPdf()); }},
    };
}
