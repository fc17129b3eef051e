/*
 * Holds the option lists the report form offers and turns a stored handled instrument back into a
 * form block. The readers split the stored texts into trimmed pieces and match each piece against
 * an option list. Whatever matches nothing is gathered under "Otro" or "Otros".
 * bloqueDesdeIntervenido calls each reader once and combines the results with the photos and with
 * the parts grouped by agruparRepuestos. RepuestosBloque keeps parts per category in insertion
 * order, and CoincidenciasCatalogo holds catalogue matches as pointers into one shared catalogue
 * copy.
 */
#include "informes/bloque_equipo.h"

#include "utils/ids.h"

#include <algorithm>
#include <cmath>

namespace korvan {

namespace opciones_informe {

// Each list is a function-local static built on the first call and returned by reference, so every
// caller shares one copy.
const QStringList& actividades() {
    static const QStringList lista{
        QStringLiteral("Limpieza general"),
        QStringLiteral("Verificación electrónica"),
        QStringLiteral("Verificación mecánica"),
        QStringLiteral("Verificación Eléctrica"),
        QStringLiteral("Lubricación de componentes y accesorios"),
        QStringLiteral("Cambio de Repuestos"),
        QStringLiteral("Programación de Frecuencia"),
        QStringLiteral("Ajuste de componentes y accesorios"),
        QStringLiteral("Ajuste de variable"),
        QStringLiteral("Calibración de magnitud"),
        QStringLiteral("Programación de parámetros"),
        QStringLiteral("Prueba operativa"),
        QStringLiteral("Garantía"),
    };
    return lista;
}

// The thirteen activities come first, in their order, so a line equal to either added name is
// recognised and selected under that name as it stands.
const QStringList& trabajosReconocidos() {
    static const QStringList lista = actividades() + QStringList{QStringLiteral("Suministro de Repuestos"),
                                                                 QStringLiteral("Ajuste de varible")};
    return lista;
}

// The readers trim both sides before comparing, so the trailing blanks do not stop a stored line
// from matching, while the selection keeps the text with its blanks.
const QStringList& recomendaciones() {
    static const QStringList lista{
        QStringLiteral("Mantener el equipo libre de pesos externos"),
        QStringLiteral("Cargar el equipo mínimo 2 veces por semana durante 4 horas consecutivas"),
        QStringLiteral("Nivelar el equipo antes de su uso"),
        QStringLiteral("Limpiar le equipo después de su uso para evitar afectaciones en las mediciones"),
        QStringLiteral("Trasladar el equipo de forma cuidadosa y mientras el equipo está apagado"),
        QStringLiteral("Realizar mantenimiento preventivo mínimo 1 vez por año"),
        QStringLiteral("Cargar el equipo hasta que el indicador de carga esté en color verde"),
        QStringLiteral("No mantener el botón PTT oprimido por tiempos prolongados\t "),
        QStringLiteral("Tener precausión manipulando las perillas de volumen y de canal "),
        QStringLiteral("Evitar mantener el equipo expuesto a altas humedades"),
        QStringLiteral("Mantener la sonda de PH con solución KCL (Solución de almacenamiento)"),
        QStringLiteral("Realizar ajustes con buffer patron mínimo 1 vez por semana"),
        QStringLiteral("Realizar limpieza rutinaria despues de usar el equipo - con agua potable o desionizada"),
        QStringLiteral("Evitar golpear el equipo."),
        QStringLiteral("En caso de presentar daños. Si usted no es técnico evite manipular el equipo."),
    };
    return lista;
}

// Matched against items split at ", "; leerMagnitudes drops an item that names none of these and
// does not start with "Otro:".
const QStringList& magnitudes() {
    static const QStringList lista{QStringLiteral("Temperatura"),    QStringLiteral("Humedad"),
                                   QStringLiteral("Pesaje"),         QStringLiteral("Radiocomunicación"),
                                   QStringLiteral("Físicoquímico"),  QStringLiteral("Microbiológico"),
                                   QStringLiteral("N/A")};
    return lista;
}

const QStringList& tiposServicio() {
    static const QStringList lista{QStringLiteral("Diagnostíco"), QStringLiteral("Mantenimiento preventivo"),
                                   QStringLiteral("Mantenimiento correctivo"), QStringLiteral("Calibración por Trazabilidad"),
                                   QStringLiteral("Garantía")};
    return lista;
}

const QStringList& estadosEquipo() {
    static const QStringList lista{operativo, QStringLiteral("Fuera de servicio"), QStringLiteral("Requiere revisión"),
                                   QStringLiteral("Requiere revisión en laboratorio")};
    return lista;
}

}  // namespace opciones_informe

// Every FotoInforme leaves the constructor with a non-empty id, which id() relies on when it
// dereferences the optional; a missing or empty id is replaced by one from Ids::nuevo.
FotoInforme::FotoInforme(EvidenciaFotograficaModel foto) : _foto(std::move(foto)) {
    if (!_foto.id || _foto.id->isEmpty()) _foto.id = Ids::nuevo(QStringLiteral("ev"));
}

// agregarCategoria runs first, so the search below always finds the category and c is never end.
// Example: setting ("Filtros", "inv1", 2) and then ("Filtros", "inv1", 5) leaves one part with 5;
// setting "inv2" afterwards appends it after "inv1".
void RepuestosBloque::establecer(const QString& categoria, const QString& inventarioId, std::int64_t cantidad) {
    agregarCategoria(categoria);
    auto c = std::find_if(_categorias.begin(), _categorias.end(), [&](const Categoria& x) { return x.nombre == categoria; });
    for (Parte& parte : c->partes) {
        if (parte.inventarioId == inventarioId) {
            parte.cantidad = cantidad;
            return;
        }
    }
    c->partes.push_back({inventarioId, cantidad});
}

// A name already present is ignored, so each category appears at most once and keeps its first
// position.
void RepuestosBloque::agregarCategoria(const QString& categoria) {
    for (const Categoria& c : _categorias) {
        if (c.nombre == categoria) return;
    }
    _categorias.push_back({categoria, {}});
}

// Empty when the category or the part is absent, which is different from a part set to 0.
std::optional<std::int64_t> RepuestosBloque::cantidad(const QString& categoria, const QString& inventarioId) const {
    for (const Categoria& c : _categorias) {
        if (c.nombre != categoria) continue;
        for (const Parte& parte : c.partes) {
            if (parte.inventarioId == inventarioId) return parte.cantidad;
        }
    }
    return std::nullopt;
}

void RepuestosBloque::vaciarSelecciones() {
    for (Categoria& c : _categorias) c.partes.clear();
}

// An absent category or part changes nothing; the category stays even when its last part goes.
void RepuestosBloque::quitar(const QString& categoria, const QString& inventarioId) {
    for (Categoria& c : _categorias) {
        if (c.nombre == categoria) std::erase_if(c.partes, [&](const Parte& p) { return p.inventarioId == inventarioId; });
    }
}

// The match pointers are moved into one shared immutable vector, so copies of the list share it
// instead of copying the pointers.
CoincidenciasCatalogo::CoincidenciasCatalogo(Catalogo catalogo, std::vector<const EquipoModel*> filas)
    : _catalogo(std::move(catalogo)), _filas(std::make_shared<const std::vector<const EquipoModel*>>(std::move(filas))) {}

// The static empty vector lets begin() and end() work on a default or cleared list, whose _filas
// is null.
const std::vector<const EquipoModel*>& CoincidenciasCatalogo::filas() const {
    static const std::vector<const EquipoModel*> ninguna;
    return _filas ? *_filas : ninguna;
}

// Dropping both pointers releases this list's hold on the catalogue copy; copies made earlier keep
// theirs.
void CoincidenciasCatalogo::clear() {
    _filas.reset();
    _catalogo.reset();
}

// Two empty lists are equal whatever their catalogue, and an empty list never equals a non-empty
// one. Otherwise sharing the same match vector is enough. Failing that, both must point into the
// same catalogue copy and hold the same pointers in the same order, so equal instruments in
// different catalogue copies compare unequal.
bool CoincidenciasCatalogo::operator==(const CoincidenciasCatalogo& otra) const {
    if (empty() || otra.empty()) return empty() == otra.empty();
    return _filas == otra._filas || (_catalogo == otra._catalogo && *_filas == *otra._filas);
}

// Whitespace-only text counts as blank; any linked equipoId makes the block count as used.
bool BloqueEquipo::sinUsar() const {
    return !equipoId && serial.trimmed().isEmpty() && nombre.trimmed().isEmpty() && marca.trimmed().isEmpty() &&
           modelo.trimmed().isEmpty();
}

// Missing serials and range become empty strings; ubicacion receives the location id, not a name.
void BloqueEquipo::cargarEquipo(const EquipoModel& equipo) {
    serial = equipo.serial.value_or(QString());
    serialInterno = equipo.serialInterno.value_or(QString());
    nombre = equipo.nombre;
    marca = equipo.marca;
    modelo = equipo.modelo;
    capacidad = equipo.capacidad.value_or(QString());
    ubicacion = equipo.ubicacionId;
    equipoId = equipo.id;
    sugerencias.clear();
}

namespace {

// The trimmed, non-empty pieces of a stored text split at `separador`.
QStringList piezasInforme(const std::optional<QString>& texto, const QString& separador) {
    // A missing text and an all-blank text both give an empty list, and blank pieces are dropped.
    // Example: "  a \n\n b" split at "\n" gives ["a", "b"].
    QStringList piezas;
    if (!texto) return piezas;
    for (const QString& pieza : texto->split(separador)) {
        const QString limpia = pieza.trimmed();
        if (!limpia.isEmpty()) piezas << limpia;
    }
    return piezas;
}

// The options (as offered) whose trimmed text is one of `encontrados`, in the options' order.
QStringList opcionesPresentes(const QStringList& opciones, const QStringList& encontrados) {
    // The option is kept untrimmed, so a recommendation with trailing blanks comes back exactly as
    // offered; a found item repeated twice still adds its option once.
    QStringList presentes;
    for (const QString& opcion : opciones) {
        if (encontrados.contains(opcion.trimmed())) presentes << opcion;
    }
    return presentes;
}

// Only the option is trimmed; callers pass lines already trimmed by piezasInforme.
bool esOpcionRecortada(const QStringList& opciones, const QString& linea) {
    return std::any_of(opciones.begin(), opciones.end(), [&](const QString& o) { return o.trimmed() == linea; });
}

const QString kPrefijoOtros = QStringLiteral("Otros:");
const QString kPrefijoOtro = QStringLiteral("Otro:");

}  // namespace

// Example: "Limpieza general\nOtro: calibrar\nfoo\nOtros: bar" gives seleccionados ["Limpieza
// general", "Otro", "Otros"], otraActividad "calibrar" and trabajo "foo\nbar". "Otro" and "Otros"
// are always appended after the recognised options, wherever their lines stood.
LecturaTrabajos leerTrabajos(const std::optional<QString>& texto) {
    const QStringList lineas = piezasInforme(texto, QStringLiteral("\n"));
    LecturaTrabajos lectura;
    bool conOtro = false;
    bool conOtros = false;
    QStringList libres;
    for (const QString& linea : lineas) {
        if (linea.startsWith(kPrefijoOtros)) {
            conOtros = true;
            const QString resto = linea.mid(kPrefijoOtros.size()).trimmed();
            if (!resto.isEmpty()) libres << resto;
        } else if (linea.startsWith(kPrefijoOtro)) {
            if (!conOtro) lectura.otraActividad = linea.mid(kPrefijoOtro.size()).trimmed();
            conOtro = true;
        } else if (!esOpcionRecortada(opciones_informe::trabajosReconocidos(), linea)) {
            conOtros = true;
            libres << linea;
        }
    }
    // Matching runs over all lines at once, so the result follows the option order, not the line
    // order.
    lectura.seleccionados = opcionesPresentes(opciones_informe::trabajosReconocidos(), lineas);
    if (conOtro) lectura.seleccionados << opciones_informe::otro;
    if (conOtros) lectura.seleccionados << opciones_informe::otros;
    lectura.trabajo = libres.join(u'\n');
    return lectura;
}

// Follows the same scheme as leerTrabajos but has no "Otro" entry; an "Otros:" line with nothing
// after the prefix still selects "Otros" while adding no text.
LecturaRecomendaciones leerRecomendaciones(const std::optional<QString>& texto) {
    const QStringList lineas = piezasInforme(texto, QStringLiteral("\n"));
    LecturaRecomendaciones lectura;
    bool conOtros = false;
    QStringList libres;
    for (const QString& linea : lineas) {
        if (linea.startsWith(kPrefijoOtros)) {
            conOtros = true;
            const QString resto = linea.mid(kPrefijoOtros.size()).trimmed();
            if (!resto.isEmpty()) libres << resto;
        } else if (!esOpcionRecortada(opciones_informe::recomendaciones(), linea)) {
            conOtros = true;
            libres << linea;
        }
    }
    lectura.seleccionadas = opcionesPresentes(opciones_informe::recomendaciones(), lineas);
    if (conOtros) lectura.seleccionadas << opciones_informe::otros;
    lectura.libre = libres.join(u'\n');
    return lectura;
}

// Unlike the line readers, this one discards unmatched items instead of gathering them. Example:
// "Humedad, Otro: presión, Pesaje" gives ["Humedad", "Pesaje", "Otro"] with otra "presión".
LecturaMagnitudes leerMagnitudes(const std::optional<QString>& texto) {
    const QStringList items = piezasInforme(texto, QStringLiteral(", "));
    LecturaMagnitudes lectura;
    lectura.seleccionadas = opcionesPresentes(opciones_informe::magnitudes(), items);
    for (const QString& item : items) {
        if (!item.startsWith(kPrefijoOtro)) continue;
        lectura.seleccionadas << opciones_informe::otro;
        lectura.otra = item.mid(kPrefijoOtro.size()).trimmed();
        break;
    }
    return lectura;
}

// Items are neither trimmed nor checked against tiposServicio, so an unknown type is kept as
// written.
QStringList leerTiposServicio(const std::optional<QString>& texto) {
    if (!texto || texto->trimmed().isEmpty()) return {};
    return texto->split(QStringLiteral(", "));
}

// alguno is set before the lookup, so a part whose stock item is missing still counts as a part
// used. With llround, 1.5 becomes 2 and 2.4 becomes 2.
LecturaRepuestos agruparRepuestos(const std::vector<RepuestoUtilizadoModel>& usados, const std::vector<InventarioModel>& inventario) {
    LecturaRepuestos lectura;
    for (const RepuestoUtilizadoModel& usado : usados) {
        lectura.alguno = true;
        const auto item = std::find_if(inventario.begin(), inventario.end(),
                                       [&](const InventarioModel& i) { return i.id && *i.id == usado.inventarioId; });
        if (item == inventario.end()) continue;
        const QString categoria = item->categoria.trimmed();
        if (categoria.isEmpty()) continue;
        lectura.repuestos.establecer(categoria, usado.inventarioId, std::llround(usado.cantidad));
        if (!lectura.primera) lectura.primera = categoria;
    }
    return lectura;
}

// Fields the stored instrument does not carry, such as otroTipoServicio, idEquipoNuevo and the
// matches, keep their defaults. estado is copied as stored, so a missing one stays missing instead
// of taking "Operativo".
BloqueEquipo bloqueDesdeIntervenido(const EquipoIntervenidoModel& equipo, std::vector<FotoInforme> fotos,
                                    const LecturaRepuestos& repuestos) {
    BloqueEquipo bloque;
    bloque.fotos = std::move(fotos);
    bloque.repuestos = repuestos.repuestos;
    bloque.categoriaRepuesto = repuestos.primera;
    bloque.utilizaRepuestos = repuestos.alguno;
    const LecturaTrabajos trabajos = leerTrabajos(equipo.trabajoRealizado);
    bloque.trabajosSeleccionados = trabajos.seleccionados;
    bloque.otraActividad = trabajos.otraActividad;
    bloque.trabajo = trabajos.trabajo;
    bloque.sello = equipo.selloServicio.value_or(QString());
    bloque.tiposServicio = leerTiposServicio(equipo.tipoServicioRealizado);
    const LecturaMagnitudes magnitudes = leerMagnitudes(equipo.magnitudVariable);
    bloque.magnitudes = magnitudes.seleccionadas;
    bloque.otraMagnitud = magnitudes.otra;
    const LecturaRecomendaciones recomendaciones = leerRecomendaciones(equipo.recomendaciones);
    bloque.recomendacionesSeleccionadas = recomendaciones.seleccionadas;
    bloque.recomendaciones = recomendaciones.libre;
    bloque.observaciones = equipo.observaciones.value_or(QString());
    bloque.requiereCertificado = equipo.requiereCertificado;
    bloque.nombre = equipo.nombre;
    bloque.marca = equipo.marca.value_or(QString());
    bloque.modelo = equipo.modelo.value_or(QString());
    bloque.serial = equipo.serial.value_or(QString());
    bloque.serialInterno = equipo.serialInterno.value_or(QString());
    bloque.capacidad = equipo.capacidad.value_or(QString());
    bloque.ubicacion = equipo.ubicacion.value_or(QString());
    bloque.estado = equipo.estadoEquipo;
    bloque.agregarOtro = false;
    bloque.equipoId = equipo.equipoId;
    return bloque;
}

}  // namespace korvan
