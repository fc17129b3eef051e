# Compiles each Windows source of the host with MinGW (compile only): run by CTest.
file(MAKE_DIRECTORY ${SALIDA})
foreach(fuente IN LISTS FUENTES)
  get_filename_component(nombre ${fuente} NAME_WE)
  execute_process(
    COMMAND ${COMPILADOR} -std=c++20 -Wall -Wextra -Werror -D_WIN32_WINNT=0x0A00 -DUNICODE -D_UNICODE
            -c ${fuente} -o ${SALIDA}/${nombre}.obj
    RESULT_VARIABLE resultado)
  if(NOT resultado EQUAL 0)
    message(FATAL_ERROR "MinGW no compila ${fuente}")
  endif()
endforeach()
