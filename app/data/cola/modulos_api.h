#pragma once

// The web API's endpoint families, in one place: each with its endpoint, the entity its queued
// rows carry and the family of its module token in the build settings (`ajustes::tokenModulo`,
// cmake/ajustes.cmake). The services call them, the repositories and holders queue under them and
// the push engine's module descriptors name them (sync/modulos_sincronizacion.cpp), so none of
// them needs another's header for a name.

#include <QString>

namespace korvan {

struct ModuloApi {
    QString endpoint;
    // The entity of its queued rows; empty for a family whose records are not queued (or not
    // yet known).
    QString entidad;
    // Its module-token family; empty for a family reached by session calls only.
    QString familiaToken;

    // The module token, read from the build settings now (ErrorArgumento without a family).
    QString token() const;
};

namespace modulos {

// Users and their devices (never queued).
inline const ModuloApi usuarios{QStringLiteral("usuarios.php"), {}, QStringLiteral("usuarios")};
inline const ModuloApi dispositivos{QStringLiteral("dispositivos.php"), {}, {}};
inline const ModuloApi usuariosDocumentos{QStringLiteral("usuarios_documentos.php"), QStringLiteral("UsuarioDocumento"),
                                          QStringLiteral("usuarios_documentos")};
// Client master data.
inline const ModuloApi empresas{QStringLiteral("empresas.php"), QStringLiteral("Empresa"), QStringLiteral("empresas")};
inline const ModuloApi ubicaciones{QStringLiteral("ubicaciones.php"), QStringLiteral("Ubicacion"), QStringLiteral("ubicaciones")};
inline const ModuloApi contactos{QStringLiteral("contactos.php"), QStringLiteral("Contacto"), QStringLiteral("contactos")};
inline const ModuloApi horariosEmpresas{QStringLiteral("horarios_empresas.php"), QStringLiteral("HorarioEmpresa"),
                                        QStringLiteral("horarios")};
inline const ModuloApi equipos{QStringLiteral("equipos.php"), QStringLiteral("Equipo"), QStringLiteral("equipos")};
// Sent as queued by the generic handler.
inline const ModuloApi notificaciones{QStringLiteral("notificaciones.php"), QStringLiteral("Notificacion"),
                                      QStringLiteral("notificaciones")};
inline const ModuloApi evidencias{QStringLiteral("evidencias_fotograficas.php"), QStringLiteral("EvidenciaFotografica"),
                                  QStringLiteral("evidencias")};
inline const ModuloApi seguimientos{QStringLiteral("seguimientos_servicio.php"), QStringLiteral("SeguimientoServicio"),
                                    QStringLiteral("seguimientos")};
inline const ModuloApi informesGenerales{QStringLiteral("informes_generales.php"), QStringLiteral("InformeGeneral"),
                                         QStringLiteral("informes_generales")};
inline const ModuloApi herramientasUtilizadas{QStringLiteral("herramientas_utilizadas.php"), {},
                                              QStringLiteral("herramientas_utilizadas")};
// JSON-document modules (session calls): the entity is the module name of their documents.
inline const ModuloApi logistica{QStringLiteral("logistica.php"), QStringLiteral("logistica"), {}};
inline const ModuloApi calibraciones{QStringLiteral("calibraciones_acreditadas.php"), QStringLiteral("calibracion"), {}};
inline const ModuloApi certificados{QStringLiteral("certificados_emitidos.php"), QStringLiteral("certificado"), {}};
inline const ModuloApi laboratorio{QStringLiteral("laboratorio_intervenciones.php"), QStringLiteral("laboratorio"), {}};
// Modules whose send handlers come with them.
inline const ModuloApi serviciosTecnicos{QStringLiteral("servicios_tecnicos.php"), QStringLiteral("ServicioTecnico"),
                                         QStringLiteral("servicios_tecnicos")};
inline const ModuloApi equiposIntervenidos{QStringLiteral("equipo_intervenidos.php"), QStringLiteral("EquipoIntervenido"),
                                           QStringLiteral("equipos_intervenidos")};
inline const ModuloApi repuestosUtilizados{QStringLiteral("repuestos_utilizados.php"), QStringLiteral("RepuestoUtilizado"),
                                           QStringLiteral("repuestos_utilizados")};
inline const ModuloApi solicitudesIngresos{QStringLiteral("solicitudes_ingresos.php"), QStringLiteral("solicitud_ingreso"),
                                           QStringLiteral("solicitudes_ingresos")};
inline const ModuloApi equiposEnServicio{QStringLiteral("equipos_en_servicio.php"), QStringLiteral("EquipoEnServicio"),
                                         QStringLiteral("equipos_en_servicio")};
inline const ModuloApi trazabilidadEquipo{QStringLiteral("trazabilidad_equipo.php"), QStringLiteral("TrazabilidadEquipo"),
                                          QStringLiteral("equipos_en_servicio")};
inline const ModuloApi inventarios{QStringLiteral("inventarios.php"), QStringLiteral("InventarioGeneral"),
                                   QStringLiteral("inventarios")};
inline const ModuloApi inventariosTecnicos{QStringLiteral("inventarios_tecnicos.php"), QStringLiteral("InventarioTecnico"),
                                           QStringLiteral("inventarios_tecnicos")};
inline const ModuloApi movimientosInventario{QStringLiteral("movimientos_inventario.php"),
                                             QStringLiteral("movimiento_inventario"), QStringLiteral("movimientos_inventario")};
inline const ModuloApi ajustesStock{QStringLiteral("ajustar_stock_inventario.php"), QStringLiteral("ajuste_stock_inventario"),
                                    QStringLiteral("inventarios")};
inline const ModuloApi asignacionesRepuesto{QStringLiteral("asignar_repuesto_tecnico.php"), QStringLiteral("asignacion_repuesto"),
                                            QStringLiteral("inventarios")};
inline const ModuloApi repuestosDadosDeBaja{QStringLiteral("repuestos_dados_de_baja.php"),
                                            QStringLiteral("repuesto_dado_de_baja"), QStringLiteral("repuestos_dados_de_baja")};
inline const ModuloApi recepcionesBaja{QStringLiteral("recibir_repuesto_dado_de_baja.php"), QStringLiteral("recepcion_baja"),
                                       QStringLiteral("recibir_repuesto_dado_de_baja")};
inline const ModuloApi herramientas{QStringLiteral("inventario_herramientas.php"), QStringLiteral("InventarioHerramienta"),
                                    QStringLiteral("inventario_herramientas")};
inline const ModuloApi asignacionesHerramienta{QStringLiteral("inventario_herramienta_asignaciones.php"), {},
                                              QStringLiteral("inventario_herramienta_asignaciones")};
inline const ModuloApi equiposPropios{QStringLiteral("inventario_equipos.php"), QStringLiteral("InventarioEquipo"),
                                      QStringLiteral("inventario_equipos")};
inline const ModuloApi vehiculos{QStringLiteral("vehiculos.php"), QStringLiteral("Vehiculo"), QStringLiteral("vehiculos")};

}  // namespace modulos
}  // namespace korvan
