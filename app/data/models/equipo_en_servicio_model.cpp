/*
 * Holds the field table of an item in service and applies partial changes to a copy of one. Each
 * table row pairs a camelCase key and a snake_case key with the member it names, so code can walk
 * the fields by key through camposEquipoEnServicio. copyWith always sets the state. It overwrites
 * only the fields whose change carries a value, and every other field of the original passes
 * through unchanged.
 */
#include "models/equipo_en_servicio_model.h"

#include <array>

namespace korvan {

namespace {
using M = EquipoEnServicioModel;

// Overload for a plain field: a present change is copied in, and an absent one leaves the field
// untouched.
template <class T>
void reemplazarSiHay(T& campo, const std::optional<T>& valor) {
    if (valor) campo = *valor;
}
// When the field is std::optional<X> and the change std::optional<X>, the first overload deduces
// two different T and drops out, so this one is chosen; a change can set a value but never reset
// the field to nullopt.
template <class T>
void reemplazarSiHay(std::optional<T>& campo, const std::optional<T>& valor) {
    if (valor) campo = *valor;
}

// The row order is the order callers of the span see. A key without an underscore uses the same
// text in both forms, e.g. "serial", "marca", "estado". A trailing true is given only on
// fotoEquipo and the three firma rows; every other row keeps the constructor's default.
const std::array kCampos{
    CampoEquipoEnServicio{"consecutivo", "consecutivo", &M::consecutivo},
    CampoEquipoEnServicio{"solicitudId", "solicitud_id", &M::solicitudId},
    CampoEquipoEnServicio{"equipoId", "equipo_id", &M::equipoId},
    CampoEquipoEnServicio{"tipoEquipo", "tipo_equipo", &M::tipoEquipo},
    CampoEquipoEnServicio{"serial", "serial", &M::serial},
    CampoEquipoEnServicio{"servicioRequerido", "servicio_requerido", &M::servicioRequerido},
    CampoEquipoEnServicio{"marca", "marca", &M::marca},
    CampoEquipoEnServicio{"modelo", "modelo", &M::modelo},
    CampoEquipoEnServicio{"intervaloMedicion", "intervalo_medicion", &M::intervaloMedicion},
    CampoEquipoEnServicio{"ubicacionEquipo", "ubicacion_equipo", &M::ubicacionEquipo},
    CampoEquipoEnServicio{"observacionesSolicitud", "observaciones_solicitud", &M::observacionesSolicitud},
    CampoEquipoEnServicio{"serialInterno", "serial_interno", &M::serialInterno},
    CampoEquipoEnServicio{"aNombreDe", "a_nombre_de", &M::aNombreDe},
    CampoEquipoEnServicio{"nombreRecibeInforme", "nombre_recibe_informe", &M::nombreRecibeInforme},
    CampoEquipoEnServicio{"direccionInforme", "direccion_informe", &M::direccionInforme},
    CampoEquipoEnServicio{"ciudadInforme", "ciudad_informe", &M::ciudadInforme},
    CampoEquipoEnServicio{"telefonoInforme", "telefono_informe", &M::telefonoInforme},
    CampoEquipoEnServicio{"correoInforme", "correo_informe", &M::correoInforme},
    CampoEquipoEnServicio{"nombreEntrega", "nombre_entrega", &M::nombreEntrega},
    CampoEquipoEnServicio{"celularEntrega", "celular_entrega", &M::celularEntrega},
    CampoEquipoEnServicio{"correoEntrega", "correo_entrega", &M::correoEntrega},
    CampoEquipoEnServicio{"firmaEntrega", "firma_entrega", &M::firmaEntrega, true},
    CampoEquipoEnServicio{"cargoEntrega", "cargo_entrega", &M::cargoEntrega},
    CampoEquipoEnServicio{"telefonoEntrega", "telefono_entrega", &M::telefonoEntrega},
    CampoEquipoEnServicio{"presentaGolpes", "presenta_golpes", &M::presentaGolpes},
    CampoEquipoEnServicio{"presentaFisuras", "presenta_fisuras", &M::presentaFisuras},
    CampoEquipoEnServicio{"presentaDeformaciones", "presenta_deformaciones", &M::presentaDeformaciones},
    CampoEquipoEnServicio{"tienePiezasSueltas", "tiene_piezas_sueltas", &M::tienePiezasSueltas},
    CampoEquipoEnServicio{"presentaCorrosion", "presenta_corrosion", &M::presentaCorrosion},
    CampoEquipoEnServicio{"presentaDefectosEtiquetas", "presenta_defectos_etiquetas", &M::presentaDefectosEtiquetas},
    CampoEquipoEnServicio{"presentaFaltantesTornilleria", "presenta_faltantes_tornilleria",
                          &M::presentaFaltantesTornilleria},
    CampoEquipoEnServicio{"observacionesCarcasa", "observaciones_carcasa", &M::observacionesCarcasa},
    CampoEquipoEnServicio{"pantallaBuenEstado", "pantalla_buen_estado", &M::pantallaBuenEstado},
    CampoEquipoEnServicio{"botonesCompletos", "botones_completos", &M::botonesCompletos},
    CampoEquipoEnServicio{"perillasCompletas", "perillas_completas", &M::perillasCompletas},
    CampoEquipoEnServicio{"conectoresBuenEstado", "conectores_buen_estado", &M::conectoresBuenEstado},
    CampoEquipoEnServicio{"cablesBuenEstado", "cables_buen_estado", &M::cablesBuenEstado},
    CampoEquipoEnServicio{"terminalAlimentacionBuenEstado", "terminal_alimentacion_buen_estado",
                          &M::terminalAlimentacionBuenEstado},
    CampoEquipoEnServicio{"observacionesComponentes", "observaciones_componentes", &M::observacionesComponentes},
    CampoEquipoEnServicio{"equipoEnciende", "equipo_enciende", &M::equipoEnciende},
    CampoEquipoEnServicio{"presentaMensajesError", "presenta_mensajes_error", &M::presentaMensajesError},
    CampoEquipoEnServicio{"displayFunciona", "display_funciona", &M::displayFunciona},
    CampoEquipoEnServicio{"controlesResponden", "controles_responden", &M::controlesResponden},
    CampoEquipoEnServicio{"indicadoresFuncionan", "indicadores_funcionan", &M::indicadoresFuncionan},
    CampoEquipoEnServicio{"conectoresResponden", "conectores_responden", &M::conectoresResponden},
    CampoEquipoEnServicio{"permitePruebaFuncional", "permite_prueba_funcional", &M::permitePruebaFuncional},
    CampoEquipoEnServicio{"observacionesFuncionalidad", "observaciones_funcionalidad", &M::observacionesFuncionalidad},
    CampoEquipoEnServicio{"fotoEquipo", "foto_equipo", &M::fotoEquipo, true},
    CampoEquipoEnServicio{"accesorios", "accesorios", &M::accesorios},
    CampoEquipoEnServicio{"observacionesGenerales", "observaciones_generales", &M::observacionesGenerales},
    CampoEquipoEnServicio{"estadoRecepcion", "estado_recepcion", &M::estadoRecepcion},
    CampoEquipoEnServicio{"estadoEntrega", "estado_entrega", &M::estadoEntrega},
    CampoEquipoEnServicio{"fechaEntregaCliente", "fecha_entrega_cliente", &M::fechaEntregaCliente},
    CampoEquipoEnServicio{"nombreRecibeLuxandrivo", "nombre_recibe_luxandrivo", &M::nombreRecibeLuxandrivo},
    CampoEquipoEnServicio{"cargoRecibeLuxandrivo", "cargo_recibe_luxandrivo", &M::cargoRecibeLuxandrivo},
    CampoEquipoEnServicio{"telefonoRecibeLuxandrivo", "telefono_recibe_luxandrivo", &M::telefonoRecibeLuxandrivo},
    CampoEquipoEnServicio{"firmaRecibeLuxandrivo", "firma_recibe_luxandrivo", &M::firmaRecibeLuxandrivo, true},
    CampoEquipoEnServicio{"nombreRecibeCliente", "nombre_recibe_cliente", &M::nombreRecibeCliente},
    CampoEquipoEnServicio{"cargoRecibeCliente", "cargo_recibe_cliente", &M::cargoRecibeCliente},
    CampoEquipoEnServicio{"telefonoRecibeCliente", "telefono_recibe_cliente", &M::telefonoRecibeCliente},
    CampoEquipoEnServicio{"firmaRecibeCliente", "firma_recibe_cliente", &M::firmaRecibeCliente, true},
    CampoEquipoEnServicio{"estado", "estado", &M::estado},
    CampoEquipoEnServicio{"fechaIngreso", "fecha_ingreso", &M::fechaIngreso},
    CampoEquipoEnServicio{"tecnicoId", "tecnico_id", &M::tecnicoId},
};
}  // namespace

// A span over the static array, valid for the whole run, with its length fixed by the number of
// rows above.
std::span<const CampoEquipoEnServicio> camposEquipoEnServicio() { return kCampos; }

// The new state is required while every other change is optional, so each call records a state
// even when nothing else changes.
EquipoEnServicioModel EquipoEnServicioModel::copyWith(QString nuevoEstado, const CambiosEquipoEnServicio& c) const {
    // A const method working on a copy: the caller's item is not modified.
    EquipoEnServicioModel m = *this;
    m.estado = std::move(nuevoEstado);
    // responsableId lands in tecnicoId, the only change here whose name differs from the field it
    // sets.
    reemplazarSiHay(m.tecnicoId, c.responsableId);
    // Only fields named in these calls can change; for example, with a change holding just
    // estadoRecepcion, the copy differs from the original only in estado and estadoRecepcion.
    reemplazarSiHay(m.estadoRecepcion, c.estadoRecepcion);
    reemplazarSiHay(m.fotoEquipo, c.fotoEquipo);
    reemplazarSiHay(m.observacionesGenerales, c.observacionesGenerales);
    // Of the fields describing the instrument, only intervaloMedicion can change here; serial,
    // marca and modelo keep their values.
    reemplazarSiHay(m.intervaloMedicion, c.intervaloMedicion);
    reemplazarSiHay(m.accesorios, c.accesorios);
    // Seven casing checks follow, each replaced independently: if c.presentaGolpes holds a value
    // and c.presentaFisuras is empty, only presentaGolpes changes.
    reemplazarSiHay(m.presentaGolpes, c.presentaGolpes);
    reemplazarSiHay(m.presentaFisuras, c.presentaFisuras);
    reemplazarSiHay(m.presentaDeformaciones, c.presentaDeformaciones);
    reemplazarSiHay(m.tienePiezasSueltas, c.tienePiezasSueltas);
    reemplazarSiHay(m.presentaCorrosion, c.presentaCorrosion);
    reemplazarSiHay(m.presentaDefectosEtiquetas, c.presentaDefectosEtiquetas);
    reemplazarSiHay(m.presentaFaltantesTornilleria, c.presentaFaltantesTornilleria);
    // A present but empty observation text still overwrites the old one; only an absent change is
    // skipped.
    reemplazarSiHay(m.observacionesCarcasa, c.observacionesCarcasa);
    // Six component checks follow, then their observations, under the same present-or-skip rule.
    reemplazarSiHay(m.pantallaBuenEstado, c.pantallaBuenEstado);
    reemplazarSiHay(m.botonesCompletos, c.botonesCompletos);
    reemplazarSiHay(m.perillasCompletas, c.perillasCompletas);
    reemplazarSiHay(m.conectoresBuenEstado, c.conectoresBuenEstado);
    reemplazarSiHay(m.cablesBuenEstado, c.cablesBuenEstado);
    reemplazarSiHay(m.terminalAlimentacionBuenEstado, c.terminalAlimentacionBuenEstado);
    reemplazarSiHay(m.observacionesComponentes, c.observacionesComponentes);
    // Seven functional checks follow; conectoresResponden is a different field from
    // conectoresBuenEstado above, so swapping them would write a test result into a component
    // check.
    reemplazarSiHay(m.equipoEnciende, c.equipoEnciende);
    reemplazarSiHay(m.presentaMensajesError, c.presentaMensajesError);
    reemplazarSiHay(m.displayFunciona, c.displayFunciona);
    reemplazarSiHay(m.controlesResponden, c.controlesResponden);
    reemplazarSiHay(m.indicadoresFuncionan, c.indicadoresFuncionan);
    reemplazarSiHay(m.conectoresResponden, c.conectoresResponden);
    reemplazarSiHay(m.permitePruebaFuncional, c.permitePruebaFuncional);
    reemplazarSiHay(m.observacionesFuncionalidad, c.observacionesFuncionalidad);
    // The copy keeps every client, delivery and receipt field of the original, e.g. aNombreDe and
    // firmaRecibeCliente.
    return m;
}

}  // namespace korvan
