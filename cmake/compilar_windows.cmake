# Compiles the Windows sources with MinGW (compile only, no link): run by CTest. FUENTES: the
# Qt-free sources with Windows branches (INCLUSIONES: their include folders); RECURSOS: the
# resource script of korvan_app, compiled by COMPILADOR_RECURSOS into the resource file that the
# tests read (.res) and into the object the Windows build links (.o).
file(MAKE_DIRECTORY ${SALIDA})
set(opciones_inclusion "")
foreach(carpeta IN LISTS INCLUSIONES)
  list(APPEND opciones_inclusion -I${carpeta})
endforeach()
foreach(fuente IN LISTS FUENTES)
  get_filename_component(nombre ${fuente} NAME_WE)
  execute_process(
    COMMAND ${COMPILADOR} -std=c++20 -Wall -Wextra -Werror -D_WIN32_WINNT=0x0A00 -DUNICODE -D_UNICODE
            ${opciones_inclusion} -c ${fuente} -o ${SALIDA}/${nombre}.obj
    RESULT_VARIABLE resultado)
  if(NOT resultado EQUAL 0)
    message(FATAL_ERROR "MinGW no compila ${fuente}")
  endif()
endforeach()
if(RECURSOS)
  get_filename_component(nombre ${RECURSOS} NAME_WE)
  foreach(formato res coff)
    if(formato STREQUAL "res")
      set(destino ${SALIDA}/${nombre}.res)
    else()
      set(destino ${SALIDA}/${nombre}_recursos.o)
    endif()
    execute_process(
      COMMAND ${COMPILADOR_RECURSOS} --input-format=rc --output-format=${formato} -i ${RECURSOS} -o ${destino}
      RESULT_VARIABLE resultado)
    if(NOT resultado EQUAL 0)
      message(FATAL_ERROR "El compilador de recursos de MinGW no compila ${RECURSOS}")
    endif()
  endforeach()
endif()
