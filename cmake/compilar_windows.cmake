# Compiles the Windows sources with MinGW (compile only, no link): run by CTest. FUENTES: the
# Qt-free sources with Windows branches (INCLUSIONES: their include folders).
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
