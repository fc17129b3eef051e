/*
 * Holds the template catalogue and the pieces every template shares. _construir builds the
 * catalogue on the first call to todas and keeps it in a function-local static; porCodigo searches
 * it. The four common field blocks are also statics built once, and camposGenerales joins them
 * around a template's own fields. The other helpers serve the templates' rules: _n parses a value,
 * _r rounds, _f fills a date pattern, _numeroConSello makes a number rule and _selloHumedad
 * derives the thermohygrometer's second seal.
 */
#include "certificados/plantillas_certificado.h"

#include "certificados/calculos_metrologicos.h"
#include "certificados/construccion_plantillas.h"

#include <algorithm>

namespace korvan {

namespace {

// Common fields never carry options.
CampoDef campoComun(const char* clave, const char* etiqueta, bool requerido = false, TipoCampo tipo = TipoCampo::texto) {
    return plantillas::campo(clave, etiqueta, tipo, {}, requerido);
}

}  // namespace

const std::vector<PlantillaCertificado>& PlantillasCertificado::todas() {
    // Built at its first use (thread-safe), never changed afterwards.
    static const std::vector<PlantillaCertificado> catalogo = _construir();
    return catalogo;
}

std::vector<PlantillaCertificado> PlantillasCertificado::_construir() {
    return {_pesaje2026(),    _pesaje(),  _masasPatron(),   _pieDeRey(),         _cloroLibre(),       _servicio(),
            _penetrometro(), _phmetro(), _refractometro(), _termohigrometro(), _termometroPunzon(), _termometroInfrarrojo()};
}

// Linear scan with exact comparison. The pointer targets the static catalogue, so it stays valid
// for the rest of the program.
const PlantillaCertificado* PlantillasCertificado::porCodigo(QStringView codigo) {
    for (const PlantillaCertificado& plantilla : todas()) {
        if (plantilla.codigo == codigo) return &plantilla;
    }
    return nullptr;
}

const std::vector<CampoDef>& PlantillasCertificado::camposCliente() {
    static const std::vector<CampoDef> campos = {
        campoComun("cliente", "Cliente", true),
        campoComun("nit", "NIT"),
        campoComun("direccion", "Dirección"),
        campoComun("ciudad", "Ciudad"),
        campoComun("sede", "Sede"),
        campoComun("ubicacion", "Ubicación / Área"),
    };
    return campos;
}

const std::vector<CampoDef>& PlantillasCertificado::camposInstrumento() {
    static const std::vector<CampoDef> campos = {
        campoComun("instrumento", "Instrumento", true),
        campoComun("tipo", "Tipo"),
        campoComun("marca", "Marca / Fabricante"),
        campoComun("modelo", "Modelo"),
        campoComun("serial", "Serial", true),
        campoComun("codigo_interno", "Identificación interna"),
        campoComun("rango", "Rango de medición"),
        campoComun("resolucion", "Resolución / División", true),
    };
    return campos;
}

const std::vector<CampoDef>& PlantillasCertificado::camposPrueba() {
    static const std::vector<CampoDef> campos = {
        campoComun("fecha", "Fecha de calibración", true, TipoCampo::fecha),
        campoComun("sello", "N.º de etiqueta / sello", true),
        campoComun("temperatura_ambiente", "Temperatura ambiente (°C)", false, TipoCampo::numero),
        campoComun("humedad_ambiente", "Humedad relativa (%HR)", false, TipoCampo::numero),
    };
    return campos;
}

const std::vector<CampoDef>& PlantillasCertificado::camposCierre() {
    static const std::vector<CampoDef> campos = {
        campoComun("patrones", "Trazabilidad metrológica (patrones utilizados)", false, TipoCampo::multilinea),
        campoComun("observaciones", "Observaciones", false, TipoCampo::multilinea),
        campoComun("elaboro", "Elaboró / Calibró", true),
        campoComun("elaboro_cargo", "Cargo de quien elabora"),
        campoComun("aprobo", "Aprobó", true),
        campoComun("aprobo_cargo", "Cargo de quien aprueba"),
    };
    return campos;
}

std::vector<CampoDef> PlantillasCertificado::camposGenerales(const PlantillaCertificado& plantilla) {
    std::vector<CampoDef> campos;
    // Blocks are appended as they are; a key that appears in two blocks is not removed.
    for (const auto* bloque : {&camposCliente(), &camposInstrumento(), &camposPrueba(), &plantilla.campos, &camposCierre()}) {
        campos.insert(campos.end(), bloque->begin(), bloque->end());
    }
    return campos;
}

std::optional<double> PlantillasCertificado::_n(const MapaTextos& mapa, QStringView clave) {
    const QString* texto = mapa.buscar(clave);
    // An absent key gives nothing; a present text is left to CalculosMetrologicos::numero.
    if (!texto) return std::nullopt;
    return CalculosMetrologicos::numero(*texto);
}

double PlantillasCertificado::_r(int decimales, double valor) { return CalculosMetrologicos::redondear(decimales, valor); }

QString PlantillasCertificado::_f(const FechaHora& fecha, QString patron) {
    const auto dosDigitos = [](int valor) { return QString::number(valor).rightJustified(2, u'0'); };
    const int anio = fecha.anio();
    // "yyyy" must be replaced before "yy", or a four-digit pattern would become two two-digit
    // years. Example: 14 March 2025 with "yyMMdd" gives 250314. The inserted texts are only
    // digits, so no later replacement can match them.
    patron.replace(QStringLiteral("yyyy"), QString::number(anio));
    // Adding 100 before the second modulo keeps a negative year within 00 to 99.
    patron.replace(QStringLiteral("yy"), dosDigitos((anio % 100 + 100) % 100));
    patron.replace(QStringLiteral("MM"), dosDigitos(fecha.mes()));
    patron.replace(QStringLiteral("dd"), dosDigitos(fecha.dia()));
    return patron;
}

ReglaNumero PlantillasCertificado::_numeroConSello(QString prefijo, QString patron, QString separador) {
    // Captures by value, so the rule outlives its arguments. Example: "L", "yyMMdd", "-" and seal
    // 57 on 14 March 2025 give L250314-57.
    return [prefijo, patron, separador](const FechaHora& fecha, const QString& sello) {
        return prefijo + _f(fecha, patron) + separador + sello;
    };
}

QString PlantillasCertificado::_selloHumedad(const QString& sello) {
    // Optional sign, then ASCII digits: the seal plus one, written in decimal (leading zeros
    // dropped) whatever its length, so no seal overflows. Anything else gets "-HR".
    const bool negativo = sello.startsWith(u'-');
    // The sign is skipped for the digit test. A leading "+" is accepted and treated as positive.
    const QStringView digitos = QStringView(sello).mid(sello.startsWith(u'-') || sello.startsWith(u'+') ? 1 : 0);
    const bool entero = !digitos.isEmpty() && std::all_of(digitos.begin(), digitos.end(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    // Examples: A12 gives A12-HR; an empty seal or a lone sign also gets -HR appended.
    if (!entero) return sello + QStringLiteral("-HR");

    QString magnitud = digitos.toString();
    while (magnitud.size() > 1 && magnitud.front() == u'0') magnitud.remove(0, 1);
    // Adds (step +1) or subtracts (step -1) one on a digit string of magnitude at least one.
    const auto mover = [](QString numero, int paso) {
        // Adding turns trailing 9s into 0s and subtracting turns trailing 0s into 9s; then the
        // first other digit moves by one. So 199 + 1 gives 200, and 10 - 1 gives 09, which is
        // trimmed to 9.
        const char16_t desde = paso > 0 ? u'9' : u'0';
        const char16_t hacia = paso > 0 ? u'0' : u'9';
        qsizetype i = numero.size() - 1;
        while (i >= 0 && numero[i] == desde) numero[i--] = hacia;
        // Subtracting never gets here, because a magnitude of at least one has a nonzero digit.
        if (i < 0) {
            numero.prepend(u'1');  // only when adding: 99 + 1
        } else {
            numero[i] = QChar(static_cast<char16_t>(numero[i].unicode() + paso));
        }
        while (numero.size() > 1 && numero.front() == u'0') numero.remove(0, 1);
        return numero;
    };
    // Example: 057 is trimmed to 57 and gives 58; +7 gives 8.
    if (!negativo) return mover(magnitud, +1);
    // -m + 1 = -(m - 1); -0 + 1 = 1.
    if (magnitud == u"0") return QStringLiteral("1");
    const QString resto = mover(magnitud, -1);
    // -1 gives 0, with no sign; -10 gives -9.
    return resto == u"0" ? resto : u'-' + resto;
}

}  // namespace korvan
