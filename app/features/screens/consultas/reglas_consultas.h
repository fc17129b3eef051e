#pragma once

// The rules of the history and indicator screens, without widgets: reading the answers (texts,
// objects, row lists), the cells of their tables, the documents they print, the indicator
// figures and the periods of the indicator screen.

#include "reportes/reporte_pdf_service.h"
#include "utils/json.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

namespace korvan {

// One row of a table of an answer: its place in the answer's list and the row's object.
struct FilaConsulta {
    int indice = 0;
    Json datos;
    bool operator==(const FilaConsulta&) const = default;
};

namespace reglas_consultas {

// The member's text form; empty when it is missing or null.
QString texto(const Json& objeto, std::string_view clave);
// The member as dd/MM/yyyy (with " HH:mm" when `conHora`); "—" when missing or not a date.
QString fecha(const Json& objeto, std::string_view clave, bool conHora = false);
// The member when it is an object, else an empty object.
Json objeto(const Json& objeto, std::string_view clave);
// The object elements of the member when it is a list (each with its place), else none.
std::vector<FilaConsulta> filas(const Json& objeto, std::string_view clave);
// The number of object elements of the member when it is a list.
int cuantas(const Json& objeto, std::string_view clave);
// The texts of the member's list joined with `union_` (non-texts in their text form).
QString unirTextos(const Json& objeto, std::string_view clave, const QString& union_);

// The cell of a table on the history screen: a key that begins with "fecha" or ends with "_en"
// as a date with the hour, any other as its text.
QString celdaPantallaHojaVida(const Json& fila, const QString& clave);
// The cell of a history document and of the company screens: a key that begins with "fecha" as
// a date without the hour, any other as its text.
QString celdaFecha(const Json& fila, const QString& clave);

// The instrument's name: nombre, marca and modelo of "equipo" joined with blanks, trimmed.
QString nombreEquipo(const Json& datos);
// The third line of a timeline event: the state part (estado_anterior's label, " → ", estado's
// label, or estado's label alone), documento and detalle, the non-empty ones joined with " · ".
QString detalleEvento(const Json& evento);
// The subtitle of a certificate card: the template's label, the issue date and the person
// responsible, joined with " · ".
QString subtituloCertificado(const Json& certificado);

// A document to print: what the tabular report takes, and the name it is offered under.
struct DocumentoConsulta {
    QString titulo;
    QString subtitulo;
    QList<QPair<QString, QString>> encabezado;
    std::vector<SeccionReporte> secciones;
    QString nombreArchivo;
};
// The equipment history documents: "intervenciones", "documentos", anything else the complete
// life sheet.
DocumentoConsulta documentoHojaVida(const Json& datos, const QString& tipo);
// The history of one company (`nombreEmpresa`: the name the screen was opened with).
DocumentoConsulta documentoHistorialEmpresa(const Json& datos, const QString& nombreEmpresa);

// A company history section: its key, title and columns, in the screens' fixed order.
struct SeccionEmpresa {
    const char* clave;
    QString titulo;
    QStringList columnas;
    bool abreHojaVida;
};
const std::vector<SeccionEmpresa>& seccionesEmpresa();

// An indicator's value text: "—" when missing or null; a whole number in plain digits; any
// other number with one decimal and a point; anything else its text form.
QString valorIndicador(const Json* valor);
// An amount: "$" and the value text; "No registrado" when missing or null.
QString dinero(const Json* valor);
// The member `clave` when present (null included), else nothing.
const Json* miembroPresente(const Json& objeto, std::string_view clave);
// Present and not null.
bool presenteNoNulo(const Json& objeto, std::string_view clave);

// The indicator screen's period for a chip ("mes", "trimestre", "anio") at `ahora`: from 00:00 of
// the first day of the month, of the month two months before, or of the year, up to `ahora`.
QPair<QDateTime, QDateTime> periodo(const QString& tipo, const QDateTime& ahora);

}  // namespace reglas_consultas
}  // namespace korvan
