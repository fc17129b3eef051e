#pragma once

// The "Equipos" tab of the service detail: one card per instrument handled in the selected
// service, with its catalogue profile (looked up once per catalogue id while the tab lives) and
// what was recorded about the intervention; "Eliminar" removes the instrument with its parts
// used and its photos.

#include "models/equipo_intervenido_model.h"
#include "models/equipo_model.h"
#include "screens/servicios/contexto_detalle_servicio.h"
#include "utils/tareas.h"
#include "widgets/lista_responsiva.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <map>

class QStackedWidget;

namespace korvan {

// One card: the instrument, its profile and whether the profile is being looked up.
struct TarjetaEquipoIntervenido {
    EquipoIntervenidoModel equipo;
    std::optional<EquipoModel> perfil;
    bool cargandoPerfil = false;
    bool operator==(const TarjetaEquipoIntervenido&) const = default;
};

class EquiposTab : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<TarjetaEquipoIntervenido>;
    // The catalogue lookup of a profile (none: not found).
    using BuscarPerfil = std::function<std::optional<EquipoModel>(const QString& equipoId)>;

    // Without `buscarPerfil` the profiles come from the catalogue's holder.
    explicit EquiposTab(ContextoDetalleServicio contexto, BuscarPerfil buscarPerfil = {}, QWidget* padre = nullptr);

    Lista* lista() const { return _lista; }
    // The cards shown now.
    const std::vector<TarjetaEquipoIntervenido>& tarjetas() const { return _tarjetas; }
    // Deletes the instrument: its parts used (the technician's stock brought to the parts that
    // stay; a refusal stops everything), then its photos, then the instrument.
    void eliminar(const EquipoIntervenidoModel& equipo);

private:
    struct Borrado;
    void _cargarPerfil(const QString& equipoId);
    void _reconstruir();

    ContextoDetalleServicio _contexto;
    BuscarPerfil _buscarPerfil;
    std::map<QString, std::optional<EquipoModel>> _perfiles;
    QSet<QString> _cargando;
    std::vector<TarjetaEquipoIntervenido> _tarjetas;
    QStackedWidget* _paginas;
    Lista* _lista;
};

}  // namespace korvan
