#pragma once

// The certificate document, and what the certificate, laboratory and tabular report documents
// share for their texts: the cleaner every variable text passes through just before it is drawn.

#include "certificados/motor_certificados.h"
#include "certificados/plantillas_certificado.h"
#include "certificados/valores_certificado.h"
#include "pdf/logo_pdf.h"
#include "pdf/maquetacion_pdf.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <concepts>
#include <cstdint>
#include <optional>

namespace korvan {

// What an issued certificate gives its document: the stored general values and rows as typed,
// the stored version (1 when it is not a whole number) and the stored certificate number.
struct CertificadoParaPdf {
    MapaTextos general;
    TablasTexto filas;
    std::int64_t version = 1;
    QString numero;
};

// The issuing company as the documents print it: legal name, tax identifier, postal address.
struct EmpresaCertificado {
    QString razonSocial;
    QString nit;
    QString direccion;
    // The build's settings, the ones the service sheet prints.
    static EmpresaCertificado deAjustes();
};

class CertificadoPdfService {
public:
    static inline const QString kAutor = QStringLiteral("Luxandrivo S.A.S.");

    // Any value as drawable text: none is the empty text, a text stays itself, a number gives its
    // decimal text (a real at least one decimal: 2.0); then "−" (U+2212), "≤", "≥", "→" and "·"
    // become "-", "<=", ">=", "->" and "*", wherever they stand. Nothing else changes (no
    // trimming, no case, the hyphen and the en and em dashes, "°", "±" and accents stay).
    static QString t(const QString& valor);
    static QString t(const std::optional<QString>& valor) { return valor ? t(*valor) : QString(); }
    static QString t(std::nullopt_t) { return {}; }
    static QString t(const char* valor) { return valor ? t(QString::fromUtf8(valor)) : QString(); }
    template <std::integral N>
        requires(!std::same_as<N, bool>)
    static QString t(N valor) {
        return QString::number(valor);
    }
    static QString t(double valor);

    // The certificate's PDF, built on the thread pool over copies of its inputs and awaited. It
    // recalculates the certificate from its general values and rows (`MotorCertificados`), never
    // reading stored results. US Letter upright; the framed header (logo or "LUXANDRIVO", the
    // template's title with the company, the template's code and the version) and the footer (the
    // address, "Copia No Controlada", "Página n de m") on every page; titled with the template's
    // name and the certificate number, which no page prints.
    static QCoro::Task<QByteArray> generar(PlantillaCertificado plantilla, CertificadoParaPdf certificado,
                                           EmpresaCertificado empresa = EmpresaCertificado::deAjustes(),
                                           pdf::CargadorLogo cargarLogo = pdf::cargarLogoEmpaquetado);
    // The same, on the calling thread.
    static QByteArray construir(const PlantillaCertificado& plantilla, const CertificadoParaPdf& certificado,
                                const EmpresaCertificado& empresa, const pdf::CargadorLogo& cargarLogo);

private:
    // A signature: the line, the name and the position in capitals, the role label.
    static pdf::PBloque _firma(const QString& rol, const QString& nombre, const QString& cargo);
    // The label of a summary entry: its own, or the key when it has none.
    static QString _etiquetaResumen(const QString& clave);
    // A summary value: a number with the resolution's decimals + 1 (a whole number above 1000 in
    // magnitude with none); any other value as its cleaned text.
    static QString _formatoResumen(const ValorCalculado& valor, int decimales);
    // A measurement cell: a calculated number with the resolution's decimals ("corregido": two
    // more); anything else as its text; empty when the row has no value for the column.
    static QString _formatoCelda(const ColumnaDef& columna, const ValoresCalculados& fila, int decimales);
    // A general value: a date field's ISO-8601 date (or date-time) as dd/MM/yyyy from its own
    // fields; anything else unchanged; none is the empty text.
    static QString _valor(const CampoDef& campo, const QString* valor);

    // One cell: the cleaned text at 8.5 points, 5 across and 3 down.
    static pdf::CeldaTabla celda(const QString& texto, pdf::Alineacion alinear = pdf::Alineacion::izquierda,
                                 std::optional<pdf::Color> fondo = std::nullopt, bool negrita = false,
                                 pdf::Color color = pdf::kNegro);
    // A section bar: the title in capitals, cleaned, white on orange, 10 above and 4 below, kept on
    // the page where its section starts.
    static void seccion(std::vector<pdf::PBloque>& cuerpo, const QString& titulo);
    // The filled fields two to a row: label, value, label, value (2 : 3 : 2 : 3).
    static pdf::PBloque pares(const std::vector<CampoDef>& campos, const MapaTextos& general);
    // One measurement table: "Ítem" and the column titles, then the calculated rows numbered from 1.
    static pdf::PBloque tabla(const TablaDef& definicion, const ResultadoCertificado& resultado, int decimales);
};

}  // namespace korvan
