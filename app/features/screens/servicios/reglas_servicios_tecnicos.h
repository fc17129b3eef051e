#pragma once

// The rules of the services list and of the list of services requiring a report: the filter and
// its order, the selection for the export, the export's rows. Pure functions over the records
// and the lookups the screen hands in, so a table of cases tests them without widgets.

#include "models/empresa_model.h"
#include "models/equipo_model.h"
#include "models/servicio_tecnico_model.h"
#include "models/ubicacion_model.h"
#include "models/user_model.h"
#include "reportes/xlsx_writer.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvan {

// The filters of the services list as the user left them.
struct FiltroServicios {
    QString busqueda{};
    std::optional<QDate> desde{};
    std::optional<QDate> hasta{};
    QString tecnicoId{};
    QString empresaId{};
    QString estado{};
    // Only the services of this technician (a signed-in `tecnico`); empty: all.
    std::optional<QString> soloDe{};
};

// The six lookups that turn ids into texts; the table and the export use the same ones.
struct BusquedasServicio {
    std::function<QString(const QString&)> empresaDe;
    std::function<QString(const QString&)> nitDe;
    std::function<QString(const QString&)> sedeDe;
    std::function<QString(const QString&)> tecnicoDe;
    std::function<QStringList(const ServicioTecnicoModel&)> equiposDe;
    std::function<QStringList(const ServicioTecnicoModel&)> serialesDe;
};

// Where the lookups find a record by id: the first of its holder's list with that id, or none.
struct BuscadoresServicio {
    std::function<const EmpresaModel*(const QString&)> empresa;
    std::function<const UbicacionModel*(const QString&)> ubicacion;
    std::function<const UserModel*(const QString&)> usuario;
    std::function<const EquipoModel*(const QString&)> equipo;
};

// Copies of the holders' lists the lookups read, for work away from the event loop.
struct ListasBusqueda {
    std::vector<EmpresaModel> empresas;
    std::vector<UbicacionModel> ubicaciones;
    std::vector<UserModel> usuarios;
    std::vector<EquipoModel> equipos;
};

namespace reglas_servicios {

// The states of the "Estado" filter, in their order.
const QStringList& estadosFiltro();

// The date the list filters and shows: the rescheduling date when there is one, else the date.
FechaHora fechaReferencia(const ServicioTecnicoModel& servicio);
bool pasaFiltro(const ServicioTecnicoModel& servicio, const FiltroServicios& filtro);
// Whether `a` goes before `b` in the list: consecutive descending, by character code.
bool vaAntes(const ServicioTecnicoModel& a, const ServicioTecnicoModel& b);
// The visible list (pointers into `servicios`), filtered and sorted.
std::vector<const ServicioTecnicoModel*> visibles(const std::vector<ServicioTecnicoModel>& servicios,
                                                  const FiltroServicios& filtro);

// "Seleccionar / quitar todos": removes every visible id when the selection holds them all,
// else adds them all; ids of services not shown stay.
void alternarTodos(QSet<QString>& seleccion, const std::vector<const ServicioTecnicoModel*>& visibles);
// The rows to export: the visible list when nothing is selected, else the selected ones of it,
// in the visible order.
std::vector<const ServicioTecnicoModel*> filasExportar(const QSet<QString>& seleccion,
                                                       const std::vector<const ServicioTecnicoModel*>& visibles);
// The label of the export button.
QString textoBotonExportar(const QSet<QString>& seleccion);
// The spreadsheet row of a service.
FilaXlsx filaExcel(const ServicioTecnicoModel& servicio, const BusquedasServicio& busquedas);
// The six lookups and their fallback texts over the records the finders give.
BusquedasServicio busquedasCon(BuscadoresServicio buscadores);
// The six lookups over copies of the lists, through indexes by id built here: they own what they
// read and run on any thread.
BusquedasServicio busquedasSobre(std::shared_ptr<const ListasBusqueda> listas);
// The spreadsheet rows of the services to export (`filasExportar` of the visible list), built
// with the lookups.
std::vector<FilaXlsx> filasLibro(const std::vector<ServicioTecnicoModel>& visibles, const QSet<QString>& seleccion,
                                 const BusquedasServicio& busquedas);
// "Servicios_yyyyMMdd.xlsx" of a local date.
QString nombreArchivoExcel(const QDate& dia);

// A remembered technician or company filter whose value is no longer among its options is
// cleared, so no service hides behind a "Todos".
QString valorVigente(const QString& valor, const QStringList& opciones);

// The services requiring a report a user sees: own-only for `tecnico` and `supervisorServicios`
// (by trimmed ids; an own-only user without an id sees none), in any state, newest first.
std::vector<ServicioTecnicoModel> serviciosConInforme(const std::vector<ServicioTecnicoModel>& servicios,
                                                      std::optional<UserRole> rol, const QString& usuarioId);

}  // namespace reglas_servicios
}  // namespace korvan
