/*
 * Holds the tool register's rules. It has the state list, a normaliser that merges spelling
 * variants of a state, and rows that all point into one shared block holding the tools, their
 * normalised states, lazily built search texts and a name map. Rows must be made with filasDe
 * before filtering with pasa, summing with resumir or asking for the responsible person. The
 * search text passed in is expected to come from textoBusqueda, because contiene compares it
 * against lower-cased text. The rest covers responsible candidates, state symbols, reading the
 * form into a model and the audit header lines.
 */
#include "screens/inventario/reglas_herramientas.h"

namespace korvan::reglas_herramientas {

const QStringList& estados() {
    static const QStringList lista{QStringLiteral("OK"),     QStringLiteral("Dañado"),        QStringLiteral("Disponible"),
                                   QStringLiteral("Asignado"), QStringLiteral("En uso"),       QStringLiteral("Mantenimiento"),
                                   QStringLiteral("Fuera de servicio"), InventarioHerramientaModel::kInactivo};
    return lista;
}

// Merges the masculine and feminine forms and the "en" prefix onto one key. Any other state is
// returned trimmed and lower-cased, so "Disponible " becomes "disponible".
QString normalizarEstado(const QString& estado) {
    const QString t = estado.trimmed().toLower();
    if (t == QLatin1String("asignada") || t == QLatin1String("asignado")) return QStringLiteral("asignado");
    if (t == QLatin1String("en mantenimiento") || t == QLatin1String("mantenimiento")) return QStringLiteral("mantenimiento");
    if (t == QStringLiteral("dañada") || t == QStringLiteral("dañado")) return QStringLiteral("dañado");
    return t;
}

// The search text is built on the first search of each row and reused on later searches. The query
// must already be trimmed and lower-cased.
bool FilaHerramienta::contiene(const QString& busqueda) const {
    std::optional<QString>& textos = _lista->textos[_indice];
    if (!textos) {
        // The five texts joined by a character no typed search holds, lower-cased once.
        const InventarioHerramientaModel& h = herramienta();
        // The separator also keeps a query from matching across the end of one field and the start
        // of the next.
        const QChar sep(0x1F);
        textos = (h.codigoInterno + sep + h.nombre + sep + h.marca.value_or(QString()) + sep + h.modelo.value_or(QString()) + sep +
                  h.serial.value_or(QString()))
                     .toLower();
    }
    return textos->contains(busqueda);
}

// A tool with no responsible id gives "Sin asignar"; an id missing from the shared map gives
// "Usuario no encontrado".
QString FilaHerramienta::responsable() const { return nombreResponsable(herramienta().responsableUsuarioId, *_lista->nombres); }

std::vector<FilaHerramienta> filasDe(std::shared_ptr<const FilaHerramienta::Lista> herramientas,
                                     std::shared_ptr<const FilaHerramienta::Nombres> nombres) {
    auto compartida = std::make_shared<FilaHerramienta::Compartida>();
    // A null name map becomes an empty one, so every assigned tool then shows "Usuario no
    // encontrado".
    compartida->nombres = nombres ? std::move(nombres) : std::make_shared<const FilaHerramienta::Nombres>();
    // herramientas is dereferenced, so it must not be null.
    const std::size_t n = herramientas->size();
    compartida->estados.reserve(n);
    // A register holds a handful of state texts: each is normalised once.
    QHash<QString, QString> normalizados;
    for (const InventarioHerramientaModel& h : *herramientas) {
        auto it = normalizados.constFind(h.estado);
        if (it == normalizados.constEnd()) it = normalizados.insert(h.estado, normalizarEstado(h.estado));
        compartida->estados.push_back(*it);
    }
    // One empty slot is made per tool, to be filled by contiene on demand.
    compartida->textos.resize(n);
    compartida->herramientas = std::move(herramientas);
    std::shared_ptr<const FilaHerramienta::Compartida> lista = std::move(compartida);
    std::vector<FilaHerramienta> filas;
    filas.reserve(n);
    // Each row holds the shared block and its own position, so rows are cheap to copy and keep the
    // register's order.
    for (std::size_t i = 0; i < n; ++i) filas.push_back(FilaHerramienta(lista, i));
    return filas;
}

QString textoBusqueda(const QString& campo) { return campo.trimmed().toLower(); }

bool pasa(const FilaHerramienta& fila, const Criterio& criterio) {
    // Both sides are normalised, so a criterion of "Asignada" keeps rows stored as "asignado".
    if (criterio.estado && fila.estadoNormalizado() != normalizarEstado(*criterio.estado)) return false;
    return criterio.busqueda.isEmpty() || fila.contiene(criterio.busqueda);
}

Resumen resumir(const std::vector<FilaHerramienta>& filas) {
    Resumen r;
    for (const FilaHerramienta& f : filas) {
        const QString& estado = f.estadoNormalizado();
        // Inactive tools are left out of every count, the total included. States such as "ok" or
        // "dañado" add to the total only.
        if (estado == QLatin1String("inactivo")) continue;
        ++r.total;
        if (estado == QLatin1String("disponible")) ++r.disponibles;
        else if (estado == QLatin1String("asignado")) ++r.asignadas;
        else if (estado == QLatin1String("mantenimiento")) ++r.mantenimiento;
    }
    return r;
}

QHash<QString, QString> nombresPorId(const std::vector<UserModel>& usuarios) {
    QHash<QString, QString> nombres;
    nombres.reserve(static_cast<qsizetype>(usuarios.size()));
    // The first user of an id stands, as a search of the directory finds it.
    for (const UserModel& u : usuarios) {
        if (!nombres.contains(u.id)) nombres.insert(u.id, u.nombre);
    }
    return nombres;
}

// Only an absent id counts as unassigned here. An empty id is looked up like any other and
// normally gives "Usuario no encontrado".
QString nombreResponsable(const std::optional<QString>& id, const QHash<QString, QString>& nombres) {
    if (!id) return QStringLiteral("Sin asignar");
    const auto it = nombres.constFind(*id);
    return it == nombres.constEnd() ? QStringLiteral("Usuario no encontrado") : *it;
}

// Unlike the own-equipment candidates, inactive users are left out. Whole user records are
// returned.
std::vector<UserModel> responsablesDisponibles(const std::vector<UserModel>& usuarios) {
    std::vector<UserModel> candidatos;
    for (const UserModel& u : usuarios) {
        if (u.activo && (u.rol == UserRole::tecnico || u.rol == UserRole::directorServicios || u.rol == UserRole::ingenieraJunior)) {
            candidatos.push_back(u);
        }
    }
    return candidatos;
}

SimboloEstado simboloEstado(const QString& estado) {
    // The stored text is matched exactly, with case and no normalising. "ok" or "asignado "
    // therefore gives the question-mark symbol.
    if (estado == QLatin1String("OK") || estado == QLatin1String("Disponible")) return SimboloEstado::correcto;
    if (estado == QLatin1String("Asignado") || estado == QLatin1String("Asignada")) return SimboloEstado::persona;
    if (estado == QLatin1String("En uso") || estado == QLatin1String("Mantenimiento") || estado == QLatin1String("En mantenimiento")) {
        return SimboloEstado::llave;
    }
    if (estado == QStringLiteral("Dañado") || estado == QStringLiteral("Dañada")) return SimboloEstado::advertencia;
    if (estado == QLatin1String("Fuera de servicio")) return SimboloEstado::menos;
    if (estado == InventarioHerramientaModel::kInactivo) return SimboloEstado::archivo;
    return SimboloEstado::pregunta;
}

namespace {
std::optional<QString> recortadoOpcionalHerramienta(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}
}  // namespace

// Starts from a copy of base, so fields the form does not hold stay as they were. Blank code or
// name returns the error text, and no model is built.
std::variant<InventarioHerramientaModel, QString> leerFormulario(const InventarioHerramientaModel& base,
                                                                 const DatosFormulario& datos, FechaHora ahora) {
    const QString codigo = datos.codigo.trimmed();
    const QString nombre = datos.nombre.trimmed();
    if (codigo.isEmpty() || nombre.isEmpty()) return kObligatorios;
    InventarioHerramientaModel h = base;
    h.codigoInterno = codigo;
    h.nombre = nombre;
    h.marca = recortadoOpcionalHerramienta(datos.marca);
    h.modelo = recortadoOpcionalHerramienta(datos.modelo);
    h.serial = recortadoOpcionalHerramienta(datos.serial);
    // An absent state or responsible keeps base's value. Choosing kSinAsignar clears the
    // responsible.
    if (datos.estado) h.estado = *datos.estado;
    // A quantity that leerEntero cannot read becomes 1.
    h.cantidad = InventarioHerramientaModel::leerEntero(datos.cantidad).value_or(1);
    if (datos.responsable) {
        h.responsableUsuarioId = *datos.responsable == kSinAsignar ? std::nullopt : std::optional<QString>(*datos.responsable);
    }
    h.observaciones = recortadoOpcionalHerramienta(datos.observaciones);
    h.fechaActualizacion = ahora;
    return h;
}

// A missing user is written as "null" in the user and role lines, and the super-admin line reads
// false.
QStringList lineasAuditoria(const std::optional<UserModel>& actual, bool puedeAdministrar) {
    const auto si = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return {QStringLiteral("===== AUDITORIA INVENTARIO HERRAMIENTAS ====="),
            QStringLiteral("USUARIO: ") + (actual ? actual->usuario : QStringLiteral("null")),
            QStringLiteral("ROL: ") + (actual ? nombreRol(actual->rol) : QStringLiteral("null")),
            QStringLiteral("ES SUPERADMIN: ") + si(actual && actual->rol == UserRole::superAdministrador),
            QStringLiteral("PUEDE ADMINISTRAR: ") + si(puedeAdministrar),
            QStringLiteral("=============================================")};
}

}  // namespace korvan::reglas_herramientas
