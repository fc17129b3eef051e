#pragma once

// The twelve built-in certificate templates: general fields, measurement tables with their row
// calculations, the summary rule and the number rule of each. Plain immutable data built once;
// the catalogue may be read from any thread.

#include "certificados/valores_certificado.h"
#include "utils/fecha_hora.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace korvan {

enum class TipoCampo {
    texto,       // one line of free text
    numero,      // a measured value typed as text (CalculosMetrologicos::numero)
    fecha,       // a date held as the text year-month-day
    opciones,    // one of a fixed list of texts
    multilinea,  // free text of more than one line
};

// One general field of a certificate.
struct CampoDef {
    QString clave{};     // key of the value in the general values
    QString etiqueta{};  // label in the form and the PDF, and the text listed when it is missing
    TipoCampo tipo = TipoCampo::texto;
    QStringList opciones{};  // choices of an `opciones` field
    bool requerido = false;
    std::optional<QString> ayuda{};  // shown under the field in the form
};

// One column of a measurement table.
struct ColumnaDef {
    QString clave{};
    QString titulo{};
    bool editable = true;  // false: the row calculation supplies it
    TipoCampo tipo = TipoCampo::texto;
    QStringList opciones{};
};

// (row as typed, general values, decimals) -> calculated values by key; an empty map when an
// input it needs is missing. Keys beginning with "_" (only "_conforme") carry the row's
// conformity to the summary and are never stored.
using CalculoFila = std::function<ValoresCalculados(const MapaTextos& fila, const MapaTextos& general, int decimales)>;
// (general values, calculated rows of every table, decimals) -> the summary.
using ReglaResumen = std::function<ValoresCalculados(const MapaTextos& general, const TablasCalculadas& tablas, int decimales)>;
// (calibration date, seal) -> the certificate number.
using ReglaNumero = std::function<QString(const FechaHora& fecha, const QString& sello)>;

// One measurement table.
struct TablaDef {
    QString clave{};
    QString titulo{};  // heading, and the name in the missing-rows message
    std::vector<ColumnaDef> columnas{};
    std::vector<MapaTextos> filasPorDefecto{};  // the rows a new certificate starts with
    CalculoFila calcularFila{};                 // empty: rows are kept as typed
    int minFilas = 1;                           // least number of non-empty rows
};

struct PlantillaCertificado {
    QString codigo{};  // stored in every issued certificate
    QString nombre{};
    QString formato{};  // controlled document code of the PDF header
    QString titulo{};
    QString instrumento{};  // default instrument name of a new certificate
    QString magnitud{};
    ReglaNumero numero{};
    std::vector<CampoDef> campos{};  // the template's own fields, without the common blocks
    std::vector<TablaDef> tablas{};
    ReglaResumen resumen{};  // empty only for "servicio"
    QString metodo{};
    bool acreditado = true;
};

class PlantillasCertificado {
public:
    // The twelve templates in the order the selector lists them.
    static const std::vector<PlantillaCertificado>& todas();
    // The template with exactly this code (case counts); null when there is none.
    static const PlantillaCertificado* porCodigo(QStringView codigo);

    // The blocks of general fields every certificate has.
    static const std::vector<CampoDef>& camposCliente();
    static const std::vector<CampoDef>& camposInstrumento();
    static const std::vector<CampoDef>& camposPrueba();
    static const std::vector<CampoDef>& camposCierre();
    // Every general field of a template in form order: client, instrument, test, the template's
    // own fields, closing.
    static std::vector<CampoDef> camposGenerales(const PlantillaCertificado& plantilla);

private:
    static std::vector<PlantillaCertificado> _construir();

    // Weighing and mass templates.
    static PlantillaCertificado _pesaje2026();
    static PlantillaCertificado _pesaje();
    static PlantillaCertificado _masasPatron();
    static PlantillaCertificado _pesajeCon(PlantillaCertificado cabecera);
    static std::vector<CampoDef> _camposPesaje();
    static std::vector<TablaDef> _tablasPesaje();
    // Comparison, service and temperature templates. `_comparativa` completes a comparison
    // template's header: the tolerance field, the one table "mediciones", its summary and method.
    static PlantillaCertificado _comparativa(PlantillaCertificado cabecera, const char* etiquetaTolerancia, const char* tituloTabla,
                                             std::vector<ColumnaDef> columnas, std::vector<MapaTextos> filas, bool conCorreccion,
                                             bool conResultado);
    static PlantillaCertificado _pieDeRey();
    static PlantillaCertificado _cloroLibre();
    static PlantillaCertificado _servicio();
    static PlantillaCertificado _penetrometro();
    static PlantillaCertificado _phmetro();
    static PlantillaCertificado _refractometro();
    static PlantillaCertificado _termohigrometro();
    static PlantillaCertificado _termometroPunzon();
    static PlantillaCertificado _termometroInfrarrojo();
    static std::vector<CampoDef> _camposTemperatura();
    static const TablaDef& _tablaTemperatura();
    static TablaDef _tablaHumedad();

    // n(map, key) and r(decimals, value) of the rules.
    static std::optional<double> _n(const MapaTextos& mapa, QStringView clave);
    static double _r(int decimales, double valor);
    // Fills a date pattern: "yyyy", "yy", "MM", "dd" from the date's own fields.
    static QString _f(const FechaHora& fecha, QString patron);
    // A number rule: prefix + filled pattern + separator + seal.
    static ReglaNumero _numeroConSello(QString prefijo, QString patron, QString separador);
    // The humidity seal of a thermohygrometer: the seal as a whole number plus one.
    static QString _selloHumedad(const QString& sello);

    // Row calculations.
    static CalculoFila _errorContraCarga(QString campoCarga);
    static ValoresCalculados _errorIndicacion(const MapaTextos& fila, const MapaTextos& general, int decimales);
    static CalculoFila _comparacion(bool conCorreccion, bool conResultado);
    static CalculoFila _curva(QString claveA, QString claveB);
    static ValoresCalculados _masaConvencional(const MapaTextos& fila, const MapaTextos& general, int decimales);
    // Summary rules.
    static ValoresCalculados _resumenComparacion(const MapaTextos& general, const TablasCalculadas& tablas, int decimales);
    static ValoresCalculados _resumenPesaje(const MapaTextos& general, const TablasCalculadas& tablas, int decimales);
    static ValoresCalculados _resumenTemperatura(const MapaTextos& general, const TablasCalculadas& tablas, int decimales);
};

}  // namespace korvan
