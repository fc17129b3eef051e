/*
 * Implements the rules of the services list and the report list. `visibles` keeps the services
 * that pass `pasaFiltro` and sorts them with `vaAntes`; `alternarTodos` and `filasExportar` work
 * on that list, and `filasLibro` turns the chosen rows into spreadsheet rows through `filaExcel`.
 * The six text lookups come from `busquedasCon`, either over finders the caller supplies or,
 * through `busquedasSobre`, over id indexes into a shared copy of the lists that each lookup keeps
 * alive. `serviciosConInforme` filters and orders the report list on its own.
 */
#include "screens/servicios/reglas_servicios_tecnicos.h"

#include <QHash>
#include <QTime>

#include <algorithm>

namespace korvan::reglas_servicios {

const QStringList& estadosFiltro() {
    static const QStringList estados = {
        EstadoServicioTecnico::programado, EstadoServicioTecnico::enProceso,
        EstadoServicioTecnico::reprogramado, EstadoServicioTecnico::solicitudReprogramacion,
        EstadoServicioTecnico::completado, EstadoServicioTecnico::finalizado,
        EstadoServicioTecnico::incompleto, EstadoServicioTecnico::cancelado,
    };
    return estados;
}

FechaHora fechaReferencia(const ServicioTecnicoModel& servicio) {
    return servicio.fechaReprogramacion.value_or(servicio.fecha);
}

// Each check can only reject, and the first failing one returns false; an empty text field or an
// absent optional applies no filter.
bool pasaFiltro(const ServicioTecnicoModel& servicio, const FiltroServicios& filtro) {
    if (filtro.soloDe && servicio.tecnicoId != *filtro.soloDe) return false;
    // The day bounds are inclusive and compared on the reference date: with desde on the 3rd and
    // hasta on the 5th, references from the 3rd at 00:00:00 to the 5th at 23:59:59 local pass.
    if (filtro.desde || filtro.hasta) {
        const FechaHora referencia = fechaReferencia(servicio);
        if (filtro.desde &&
            referencia < FechaHora::local(filtro.desde->year(), filtro.desde->month(), filtro.desde->day()))
            return false;
        if (filtro.hasta &&
            referencia > FechaHora::local(filtro.hasta->year(), filtro.hasta->month(), filtro.hasta->day(), 23, 59, 59))
            return false;
    }
    if (!filtro.tecnicoId.isEmpty() && servicio.tecnicoId != filtro.tecnicoId) return false;
    if (!filtro.empresaId.isEmpty() && servicio.empresaId != filtro.empresaId) return false;
    // Case-insensitive comparisons: no lower-case copy per service and keystroke.
    if (!filtro.estado.isEmpty() && servicio.estado.compare(filtro.estado, Qt::CaseInsensitive) != 0) return false;
    // The search is trimmed, so a search of only spaces filters nothing; otherwise it must appear,
    // in any case, within the consecutive or within the OTS when one is present.
    const QString busqueda = filtro.busqueda.trimmed();
    if (!busqueda.isEmpty() && !servicio.consecutivo.contains(busqueda, Qt::CaseInsensitive) &&
        !(servicio.ots && servicio.ots->contains(busqueda, Qt::CaseInsensitive)))
        return false;
    return true;
}

// Swapping the operands gives descending order. Codes are compared character by character, not as
// numbers: "ST-9" goes before "ST-10" because '9' is above '1'.
bool vaAntes(const ServicioTecnicoModel& a, const ServicioTecnicoModel& b) {
    // QString's operator< compares UTF-16 code units, which is the order of the codes here.
    return b.consecutivo < a.consecutivo;
}

std::vector<const ServicioTecnicoModel*> visibles(const std::vector<ServicioTecnicoModel>& servicios,
                                                  const FiltroServicios& filtro) {
    std::vector<const ServicioTecnicoModel*> lista;
    for (const auto& servicio : servicios)
        if (pasaFiltro(servicio, filtro)) lista.push_back(&servicio);
    // The stable sort keeps services with equal consecutives in their input order.
    std::stable_sort(lista.begin(), lista.end(), [](const auto* a, const auto* b) { return vaAntes(*a, *b); });
    return lista;
}

void alternarTodos(QSet<QString>& seleccion, const std::vector<const ServicioTecnicoModel*>& visibles) {
    // A service without an id is checked and stored as the empty text. With no visible services,
    // all_of is true and the loop does nothing.
    const bool todos = std::all_of(visibles.begin(), visibles.end(),
                                   [&](const auto* s) { return seleccion.contains(s->id.value_or(QString())); });
    for (const auto* s : visibles) {
        if (todos) seleccion.remove(s->id.value_or(QString()));
        else seleccion.insert(s->id.value_or(QString()));
    }
}

std::vector<const ServicioTecnicoModel*> filasExportar(const QSet<QString>& seleccion,
                                                       const std::vector<const ServicioTecnicoModel*>& visibles) {
    // Selected ids whose services are not visible never produce a row.
    if (seleccion.isEmpty()) return visibles;
    std::vector<const ServicioTecnicoModel*> filas;
    for (const auto* s : visibles)
        if (seleccion.contains(s->id.value_or(QString()))) filas.push_back(s);
    return filas;
}

QString textoBotonExportar(const QSet<QString>& seleccion) {
    if (seleccion.isEmpty()) return QStringLiteral("Excel (todo el filtro)");
    // Three selected ids give "Excel (3)".
    return QStringLiteral("Excel (") + QString::number(seleccion.size()) + QStringLiteral(")");
}

FilaXlsx filaExcel(const ServicioTecnicoModel& s, const BusquedasServicio& b) {
    // An absent OTS or date becomes an empty cell, not an empty text.
    auto opcionalTexto = [](const std::optional<QString>& v) -> ValorCelda {
        if (!v) return std::monostate{};
        return *v;
    };
    auto opcionalFecha = [](const std::optional<FechaHora>& v) -> ValorCelda {
        if (!v) return std::monostate{};
        return *v;
    };
    // The cells follow the column order the spreadsheet expects, so this order must not change on
    // its own.
    return {
        s.consecutivo,
        opcionalTexto(s.ots),
        b.empresaDe(s.empresaId),
        b.nitDe(s.empresaId),
        b.sedeDe(s.ubicacionId),
        b.equiposDe(s).join(QStringLiteral(", ")),
        b.serialesDe(s).join(QStringLiteral(", ")),
        s.fecha,
        b.tecnicoDe(s.tecnicoId),
        s.tipoServicio,
        s.prioridad,
        s.estado,
        opcionalFecha(s.fechaReprogramacion),
        opcionalFecha(s.fechaFinalizacion),
    };
}

// Fallbacks: an unknown company shows "—" and an empty NIT, an unknown or unnamed location shows
// empty, and an unknown technician shows the raw id.
BusquedasServicio busquedasCon(BuscadoresServicio b) {
    // Each of these finders is captured by two lambdas, so it is copied once here for both.
    auto empresa = b.empresa;
    auto equipo = b.equipo;
    return {
        [empresa](const QString& id) { const auto* e = empresa(id); return e ? e->nombre : QStringLiteral("—"); },
        [empresa](const QString& id) { const auto* e = empresa(id); return e ? e->nit : QString(); },
        [ubicacion = b.ubicacion](const QString& id) {
            const auto* u = ubicacion(id);
            return u ? u->nombre.value_or(QString()) : QString();
        },
        [usuario = b.usuario](const QString& id) { const auto* u = usuario(id); return u ? u->nombre : id; },
        [equipo](const ServicioTecnicoModel& s) {
            QStringList nombres;
            for (const auto& id : s.equiposIds)
                if (const auto* e = equipo(id); e && !e->nombre.isEmpty()) nombres.append(e->nombre);
            return nombres;
        },
        [equipo](const ServicioTecnicoModel& s) {
            QStringList seriales;
            for (const auto& id : s.equiposIds) {
                const auto* e = equipo(id);
                if (!e) continue;
                // The trimmed serial is used when present, else the trimmed internal serial;
                // equipment with neither adds nothing.
                const QString serial = e->serial.value_or(QString()).trimmed();
                const QString interno = e->serialInterno.value_or(QString()).trimmed();
                if (!serial.isEmpty()) seriales.append(serial);
                else if (!interno.isEmpty()) seriales.append(interno);
            }
            return seriales;
        },
    };
}

namespace {

// The position of the first record of each id.
template <class Registro, class Id>
QHash<QString, std::size_t> indicePorId(const std::vector<Registro>& lista, Id idDe) {
    QHash<QString, std::size_t> indice;
    indice.reserve(static_cast<qsizetype>(lista.size()));
    for (std::size_t i = 0; i < lista.size(); ++i)
        if (const std::optional<QString> id = idDe(lista[i]); id && !indice.contains(*id)) indice.insert(*id, i);
    return indice;
}

template <class Registro>
std::function<const Registro*(const QString&)> buscadorIndexado(std::shared_ptr<const ListasBusqueda> listas,
                                                                const std::vector<Registro>& lista,
                                                                QHash<QString, std::size_t> indice) {
    // Capturing `listas` keeps the vectors alive. `lista` is a reference into them, so the
    // returned pointers stay valid for as long as any copy of the lookup exists.
    return [listas = std::move(listas), &lista, indice = std::move(indice)](const QString& id) -> const Registro* {
        const auto it = indice.constFind(id);
        // A missing id yields nullptr, which `busquedasCon` turns into its fallback text.
        return it == indice.cend() ? nullptr : &lista[*it];
    };
}

}  // namespace

BusquedasServicio busquedasSobre(std::shared_ptr<const ListasBusqueda> listas) {
    const auto idOpcional = [](const auto& r) { return r.id; };
    BuscadoresServicio b;
    b.empresa = buscadorIndexado(listas, listas->empresas, indicePorId(listas->empresas, idOpcional));
    b.ubicacion = buscadorIndexado(listas, listas->ubicaciones, indicePorId(listas->ubicaciones, idOpcional));
    b.usuario = buscadorIndexado(listas, listas->usuarios,
                                 indicePorId(listas->usuarios, [](const UserModel& u) { return std::optional<QString>(u.id); }));
    b.equipo = buscadorIndexado(listas, listas->equipos, indicePorId(listas->equipos, idOpcional));
    // Building all the indexes up front means each lookup is a hash find instead of a scan of the
    // list.
    return busquedasCon(std::move(b));
}

std::vector<FilaXlsx> filasLibro(const std::vector<ServicioTecnicoModel>& visibles, const QSet<QString>& seleccion,
                                 const BusquedasServicio& busquedas) {
    std::vector<const ServicioTecnicoModel*> punteros;
    // The pointers point into `visibles`, which must outlive the loop below; `filasExportar` keeps
    // the input order.
    punteros.reserve(visibles.size());
    for (const auto& s : visibles) punteros.push_back(&s);
    std::vector<FilaXlsx> filas;
    for (const auto* s : filasExportar(seleccion, punteros)) filas.push_back(filaExcel(*s, busquedas));
    return filas;
}

QString nombreArchivoExcel(const QDate& dia) {
    // The date is written zero-padded as four-digit year, month and day.
    return QStringLiteral("Servicios_") + dia.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".xlsx");
}

QString valorVigente(const QString& valor, const QStringList& opciones) {
    // The match is exact and case-sensitive; any other value returns the empty text, which the
    // filters read as no filter.
    return opciones.contains(valor) ? valor : QString();
}

std::vector<ServicioTecnicoModel> serviciosConInforme(const std::vector<ServicioTecnicoModel>& servicios,
                                                      std::optional<UserRole> rol, const QString& usuarioId) {
    // An absent role, or any other role, sees the reports of every technician.
    const bool soloPropios = rol == UserRole::tecnico || rol == UserRole::supervisorServicios;
    const QString propio = usuarioId.trimmed();
    std::vector<ServicioTecnicoModel> lista;
    for (const auto& s : servicios) {
        if (!s.requiereInforme) continue;
        // Both ids are trimmed, so stray spaces around the technician id do not hide the user's
        // own services.
        if (soloPropios && (propio.isEmpty() || s.tecnicoId.trimmed() != propio)) continue;
        lista.push_back(s);
    }
    // The sort uses the scheduled date, not the rescheduling date, and keeps the input order among
    // equal dates.
    std::stable_sort(lista.begin(), lista.end(), [](const auto& a, const auto& b) { return b.fecha < a.fecha; });
    return lista;
}

}  // namespace korvan::reglas_servicios
