/*
 * Holds the rules behind the certificate screens. A stored certificate becomes a display row with
 * a lowercased search key, and rows are filtered by template and query and ordered newest first.
 * `FilasCertificados` caches rows and reuses those whose model identity is still in the list, so
 * unchanged certificates are not rebuilt. The file also matches and labels instruments for the
 * new-certificate dialog, matches certificates for traceability and lists the technicians. The
 * matchers compare lowercase substrings, so queries are expected to pass through
 * `normalizarConsulta` first.
 */
#include "screens/certificados/reglas_certificados.h"

#include "certificados/plantillas_certificado.h"
#include "utils/fecha_hora.h"
#include "utils/formato.h"
#include "utils/json.h"

#include <QSet>

#include <algorithm>
#include <numeric>

namespace korvan::reglas_certificados {

namespace {

// Between the searched fields of a row: no search box can hold it.
constexpr QChar kSeparadorBusquedaCert(0x1F);

// A certificate without an issue date sorts at this fixed instant, below any later issue date in
// the newest-first order.
const std::int64_t kInstanteSinFechaCert = FechaHora::local(2000, 1, 1).microsegundosDesdeEpoca();

bool mismosCamposListados(const CertificadoEmitidoModel& a, const CertificadoEmitidoModel& b) {
    // A cheap same-model check comes first. Otherwise every field the rows display is compared, so
    // a fresh model with the same listed content counts as equal.
    if (a.mismoModelo(b)) return true;
    return a.id() == b.id() && a.plantilla() == b.plantilla() && a.origenTipo() == b.origenTipo() && a.origenId() == b.origenId() &&
           a.consecutivo() == b.consecutivo() && a.numeroCertificado() == b.numeroCertificado() && a.serial() == b.serial() &&
           a.equipoDescripcion() == b.equipoDescripcion() && a.empresaNombre() == b.empresaNombre() &&
           a.responsable() == b.responsable() && a.estado() == b.estado() && a.version() == b.version() &&
           a.fechaEmisionTexto() == b.fechaEmisionTexto();
}

std::optional<QString> textoDeDocumento(const CertificadoEmitidoModel& c, std::string_view clave) {
    // Only a complete certificate's document map is read. For any other certificate the value is
    // absent.
    if (!c.completo()) return std::nullopt;
    return json::textoDe(c.mapa(), clave);
}

}  // namespace

// A certificate without a consecutive shows the pending-synchronisation text instead.
QString textoConsecutivo(const CertificadoEmitidoModel& c) { return c.consecutivo().value_or(kPendienteSincronizar); }

QString nombreTipo(const QString& codigo) {
    const PlantillaCertificado* p = PlantillasCertificado::porCodigo(codigo);
    // An unknown template code is shown as the raw code.
    return p ? p->nombre : codigo;
}

QString textoEstado(const CertificadoEmitidoModel& c) {
    const std::int64_t version = c.version();
    // Version 2 or higher is appended, so "Emitido" at version 3 becomes "Emitido v3". Versions 0
    // and 1 show only the state.
    return version >= 2 ? c.estado() + QStringLiteral(" v") + QString::number(version) : c.estado();
}

QString textoEmision(const CertificadoEmitidoModel& c) { return formatoFecha(c.fechaEmision()); }

std::int64_t instanteOrden(const CertificadoEmitidoModel& c) {
    const std::optional<FechaHora> f = c.fechaEmision();
    return f ? f->microsegundosDesdeEpoca() : kInstanteSinFechaCert;
}

QString normalizarConsulta(const QString& texto) { return texto.trimmed().toLower(); }

FilaCertificado FilaCertificado::de(const CertificadoEmitidoModel& c) {
    FilaCertificado f;
    f.certificado = c;
    const QString consecutivo = c.consecutivo().value_or(QString());
    // Reserves the five fields plus the four separators.
    f.busqueda.reserve(consecutivo.size() + c.numeroCertificado().size() + c.serial().size() + c.empresaNombre().size() +
                       c.equipoDescripcion().size() + 4);
    // The five fields are joined with 0x1F, which no typed query holds, so a query cannot match
    // across the boundary of two fields. Lowercasing once here lets `pasaFiltro` compare directly
    // with a normalised query.
    f.busqueda += consecutivo;
    f.busqueda += kSeparadorBusquedaCert;
    f.busqueda += c.numeroCertificado();
    f.busqueda += kSeparadorBusquedaCert;
    f.busqueda += c.serial();
    f.busqueda += kSeparadorBusquedaCert;
    f.busqueda += c.empresaNombre();
    f.busqueda += kSeparadorBusquedaCert;
    f.busqueda += c.equipoDescripcion();
    f.busqueda = std::move(f.busqueda).toLower();
    f.consecutivo = textoConsecutivo(c);
    f.tipo = nombreTipo(c.plantilla());
    const std::optional<FechaHora> fecha = c.fechaEmision();
    f.emision = formatoFecha(fecha);
    f.orden = fecha ? fecha->microsegundosDesdeEpoca() : kInstanteSinFechaCert;
    f.estado = textoEstado(c);
    return f;
}

bool FilaCertificado::operator==(const FilaCertificado& otra) const {
    // A nonzero `serie` is assigned by `FilasCertificados` and travels with a reused row, so two
    // numbered rows are equal exactly when their series match. If either is 0, the content is
    // compared.
    if (serie != 0 && otra.serie != 0) return serie == otra.serie;
    return orden == otra.orden && estado == otra.estado && tipo == otra.tipo && emision == otra.emision &&
           consecutivo == otra.consecutivo && mismosCamposListados(certificado, otra.certificado);
}

bool pasaFiltro(const FilaCertificado& fila, const QString& plantilla, const QString& consulta) {
    // An empty template means all templates.
    if (!plantilla.isEmpty() && fila.certificado.plantilla() != plantilla) return false;
    return consulta.isEmpty() || fila.busqueda.contains(consulta);
}

bool FilasCertificados::deLaLista(const std::vector<CertificadoEmitidoModel>& lista) const {
    // The four-iterator `std::equal` also checks length, so this holds only for the same models in
    // the same order.
    return std::equal(lista.begin(), lista.end(), _lista.begin(), _lista.end(),
                      [](const CertificadoEmitidoModel& a, const CertificadoEmitidoModel& b) { return a.mismoModelo(b); });
}

const std::vector<FilaCertificado>& FilasCertificados::actualizar(const std::vector<CertificadoEmitidoModel>& lista) {
    if (deLaLista(lista)) return _filas;
    std::vector<FilaCertificado> nuevas;
    nuevas.reserve(lista.size());
    for (const CertificadoEmitidoModel& c : lista) {
        // Taken out, so a row is reused once.
        const auto previa = _posicionDe.find(c.identidad());
        if (previa != _posicionDe.end()) {
            nuevas.push_back(std::move(_filas[*previa]));
            _posicionDe.erase(previa);
        } else {
            nuevas.push_back(FilaCertificado::de(c));
            // A new row takes the next number from the counter, which lets `operator==` tell rows
            // apart without comparing fields.
            nuevas.back().serie = _siguienteSerie++;
        }
    }
    // Newest first; equal instants keep the holder's order.
    std::vector<std::size_t> orden(nuevas.size());
    std::iota(orden.begin(), orden.end(), std::size_t{0});
    // Indices are sorted by descending instant, and `stable_sort` keeps ties in the holder's
    // order. For example, instants [5, 9, 5] give the order [1, 0, 2].
    std::stable_sort(orden.begin(), orden.end(), [&](std::size_t a, std::size_t b) { return nuevas[a].orden > nuevas[b].orden; });
    _filas.clear();
    _filas.reserve(nuevas.size());
    QHash<const void*, std::size_t> posiciones;
    posiciones.reserve(static_cast<qsizetype>(nuevas.size()));
    for (std::size_t i : orden) {
        posiciones.insert(nuevas[i].certificado.identidad(), _filas.size());
        _filas.push_back(std::move(nuevas[i]));
    }
    // The map is rebuilt for the new positions, which drops the entries of certificates that left
    // the list.
    _posicionDe = std::move(posiciones);
    // Last: the previous list keeps the models of the rows just left alive until here.
    _lista = lista;
    return _filas;
}

std::vector<FilaCertificado> primerasFilas(const std::vector<CertificadoEmitidoModel>& lista, std::size_t cuantas) {
    // Newest first, ties in the holder's order: the order `FilasCertificados` gives.
    std::vector<std::pair<std::int64_t, std::size_t>> claves;
    claves.reserve(lista.size());
    // The index in each pair breaks ties, reproducing the stable order
    // `FilasCertificados::actualizar` produces.
    for (std::size_t i = 0; i < lista.size(); ++i) claves.emplace_back(instanteOrden(lista[i]), i);
    const auto fin = claves.begin() + static_cast<std::ptrdiff_t>(std::min(cuantas, claves.size()));
    // Only the first `cuantas` keys are sorted and turned into rows. With 1000 certificates and 50
    // requested, 50 rows are built.
    std::partial_sort(claves.begin(), fin, claves.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<FilaCertificado> r;
    r.reserve(static_cast<std::size_t>(fin - claves.begin()));
    for (auto it = claves.begin(); it != fin; ++it) r.push_back(FilaCertificado::de(lista[it->second]));
    return r;
}

std::vector<FilaCertificado> visibles(const std::vector<FilaCertificado>& filas, const QString& plantilla, const QString& textoBusqueda) {
    // Unlike `pasaFiltro`, this normalises the raw text itself.
    const QString consulta = normalizarConsulta(textoBusqueda);
    std::vector<FilaCertificado> r;
    for (const FilaCertificado& f : filas) {
        if (pasaFiltro(f, plantilla, consulta)) r.push_back(f);
    }
    return r;
}

bool puedeEmitir(const std::optional<UserModel>& usuario, const AppPermissions& permisos) {
    // With no user, the answer is false.
    return usuario && permisos.puedeEmitirCertificados(usuario->rol);
}

QStringList accionesFila(bool emite) {
    QStringList r{QStringLiteral("Consultar"), QStringLiteral("Descargar")};
    // Issuers get ["Consultar", "Descargar", "Editar"]. Everyone else gets the first two.
    if (emite) r << QStringLiteral("Editar");
    return r;
}

CertificadoOrigen origenDe(const CertificadoEmitidoModel& c) {
    CertificadoOrigen o;
    o.origenTipo = c.origenTipo();
    o.origenId = c.origenId();
    // The service, report, instrument and company ids are present only for a complete certificate.
    o.servicioId = textoDeDocumento(c, "servicio_id");
    o.informeRef = textoDeDocumento(c, "informe_ref");
    o.equipoId = textoDeDocumento(c, "equipo_id");
    o.empresaId = textoDeDocumento(c, "empresa_id");
    return o;
}

bool coincideEquipo(const EquipoModel& e, const QString& consulta) {
    if (consulta.isEmpty()) return true;
    // The fields are joined with spaces, so a query may span two adjacent fields.
    const QString texto =
        QStringList{e.serial.value_or(QString()), e.nombre, e.marca, e.modelo, e.codigoInterno}.join(QLatin1Char(' ')).toLower();
    return texto.contains(consulta);
}

std::vector<EquipoModel> equiposParaNuevo(const std::vector<EquipoModel>& equipos, const QString& textoBusqueda) {
    const QString consulta = normalizarConsulta(textoBusqueda);
    std::vector<EquipoModel> r;
    for (const EquipoModel& e : equipos) {
        // The cap is checked before matching, which yields at most `kMaximoEquiposNuevo`
        // instruments, the first matches in input order.
        if (r.size() >= kMaximoEquiposNuevo) break;
        if (coincideEquipo(e, consulta)) r.push_back(e);
    }
    return r;
}

// `trimmed` removes the space left at an end when the first or last part is empty.
QString tituloEquipo(const EquipoModel& e) { return QStringList{e.nombre, e.marca, e.modelo}.join(QLatin1Char(' ')).trimmed(); }

QString subtituloEquipo(const EquipoModel& e) {
    const QString serial = e.serial.value_or(QString());
    // A missing or empty serial shows "—".
    return unirPresentes({QStringLiteral("Serial ") + (serial.isEmpty() ? QStringLiteral("—") : serial), e.codigoInterno});
}

bool coincideTrazabilidad(const CertificadoEmitidoModel& c, const QString& consulta, const QString& tecnico) {
    // An empty technician or the all-technicians entry skips the technician filter. Otherwise the
    // responsible name must match exactly.
    if (!tecnico.isEmpty() && tecnico != kTodosLosTecnicos && c.responsable() != tecnico) return false;
    if (consulta.isEmpty()) return true;
    for (const QString& campo : {c.numeroCertificado(), c.consecutivo().value_or(QString()), c.equipoDescripcion(), c.empresaNombre(),
                                 c.responsable()}) {
        // Each field is lowercased here, and the query is expected to be lowercase already.
        if (campo.toLower().contains(consulta)) return true;
    }
    return false;
}

QStringList tecnicosDe(const std::vector<CertificadoEmitidoModel>& lista) {
    QStringList r;
    QSet<QString> vistos;
    for (const CertificadoEmitidoModel& c : lista) {
        const QString nombre = c.responsable();
        // Blank names are skipped. Duplicates are compared exactly, so names that differ only in
        // case appear separately.
        if (nombre.trimmed().isEmpty() || vistos.contains(nombre)) continue;
        vistos.insert(nombre);
        r << nombre;
    }
    // The names are sorted with the locale's ordering for the combo box.
    std::sort(r.begin(), r.end(), [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    return r;
}

}  // namespace korvan::reglas_certificados
