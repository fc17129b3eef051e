# Settings of the implementation, compiled into the generated header korvan_ajustes.h.
# A real deployment sets KORVAN_API_BASE_URL and every KORVAN_TOKEN_* value; the defaults
# below are placeholders that the server will not accept.

set(KORVAN_APP_VERSION "1.1.2+8" CACHE STRING "Version text sent to the API and compared by the version check")
set(KORVAN_API_BASE_URL "https://api.korvan.invalid/api" CACHE STRING
    "Base address of the web API (https://, or http:// on a loopback address for tests only)")

# The company as the service sheet prints it: legal name, tax identifier, and its address,
# telephone and e-mail line (placeholders until a deployment sets them).
set(KORVAN_EMPRESA_RAZON_SOCIAL "LUXANDRIVO S.A.S." CACHE STRING "Legal name printed on the service sheet")
set(KORVAN_EMPRESA_NIT "000.000.000-0" CACHE STRING "Tax identifier printed on the service sheet")
set(KORVAN_EMPRESA_CONTACTO "Dirección, teléfono y correo por configurar" CACHE STRING
    "Address, telephone and e-mail line printed in the footer of the service sheet")

# One module token per endpoint family. Add a family here when a module needs it.
set(KORVAN_MODULOS_CON_TOKEN
  usuarios usuarios_documentos empresas ubicaciones contactos horarios equipos
  notificaciones notificaciones_correo dispositivos archivos_soporte
  servicios_tecnicos seguimientos evidencias repuestos_utilizados equipos_intervenidos
  informes_generales herramientas_utilizadas equipos_en_servicio solicitudes_ingresos informes_laboratorio
  intervenciones logistica calibraciones_acreditadas certificados
  inventarios recibir_repuesto_dado_de_baja movimientos_inventario inventarios_tecnicos
  repuestos_dados_de_baja inventario_herramientas inventario_herramienta_asignaciones inventario_equipos vehiculos
  actualizaciones
)
set(KORVAN_TOKEN_POR_DEFECTO "KORVAN-CONFIGURAR-TOKEN" CACHE STRING
    "Token used by every module whose KORVAN_TOKEN_<MODULO> is left empty (placeholder)")

if(NOT KORVAN_API_BASE_URL MATCHES "^https://[^/]+" AND
   NOT KORVAN_API_BASE_URL MATCHES "^http://(127\\.0\\.0\\.1|localhost|\\[::1\\])(:[0-9]+)?(/|$)")
  message(FATAL_ERROR "KORVAN_API_BASE_URL must start with https:// (http:// only on a loopback address)")
endif()

set(_entradas "")
foreach(_m IN LISTS KORVAN_MODULOS_CON_TOKEN)
  string(TOUPPER "${_m}" _M)
  set(KORVAN_TOKEN_${_M} "" CACHE STRING "Module token of the ${_m} endpoints")
  set(_t "${KORVAN_TOKEN_${_M}}")
  if(_t STREQUAL "")
    set(_t "${KORVAN_TOKEN_POR_DEFECTO}")
  endif()
  string(REPLACE "\\" "\\\\" _t "${_t}")
  string(REPLACE "\"" "\\\"" _t "${_t}")
  string(APPEND _entradas "    {\"${_m}\", \"${_t}\"},\n")
endforeach()
set(KORVAN_TOKENS_GENERADOS "${_entradas}")

# The company's texts as C string literals.
foreach(_dato RAZON_SOCIAL NIT CONTACTO)
  set(_t "${KORVAN_EMPRESA_${_dato}}")
  string(REPLACE "\\" "\\\\" _t "${_t}")
  string(REPLACE "\"" "\\\"" _t "${_t}")
  set(KORVAN_EMPRESA_${_dato}_C "${_t}")
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/korvan_ajustes.h.in ${CMAKE_BINARY_DIR}/generated/ajustes/korvan_ajustes.h @ONLY)
