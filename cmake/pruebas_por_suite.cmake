# Read by CTest (through TEST_INCLUDE_FILES) for one gtest program: lists its suites again when
# the program is newer than the list, then adds one CTest test per suite, which runs the suite's
# cases in one process with --gtest_filter. A failing case is named in the test's output.
# Tests are named "<prefix>/<Suite>"; a parameterised suite gives one test per parameter name,
# with gtest's note of the value ("<prefix>/Suite.*/Parametro  # GetParam() = valor"), so
# patterns such as -E llavero still apply.
#
# Set by the caller: KORVAN_PROGRAMA (the program), KORVAN_PREFIJO (the program's short name),
# KORVAN_ENTORNO (VAR=value list for `env`), KORVAN_LISTA (the file of tests to write),
# KORVAN_TIEMPO (time limit of each test, seconds). A program whose every case skipped exits
# with 77 (support/main_pruebas.cpp): CTest reports the test as "Not Run".

cmake_policy(VERSION 3.25)

if(NOT EXISTS "${KORVAN_LISTA}" OR "${KORVAN_PROGRAMA}" IS_NEWER_THAN "${KORVAN_LISTA}")
  execute_process(
    COMMAND env ${KORVAN_ENTORNO} "${KORVAN_PROGRAMA}" --gtest_list_tests
    OUTPUT_VARIABLE listado
    ERROR_VARIABLE errores
    RESULT_VARIABLE resultado
    TIMEOUT 60)
  set(contenido "")
  if(NOT resultado EQUAL 0)
    # The listing failed: one test that runs it again shows why.
    string(APPEND contenido "add_test([==[${KORVAN_PREFIJO}/listado]==] env ${KORVAN_ENTORNO} [==[${KORVAN_PROGRAMA}]==] --gtest_list_tests)\n")
  else()
    string(REPLACE ";" "\\;" listado "${listado}")
    string(REPLACE "\n" ";" lineas "${listado}")
    set(grupos "")
    set(suite "")
    foreach(linea IN LISTS lineas)
      if(linea MATCHES "^([^ #][^ ]*)\\.")
        set(suite "${CMAKE_MATCH_1}")
      elseif(linea MATCHES "^  ([^ #]+)( +# GetParam\\(\\) = (.*))?$" AND suite)
        set(caso "${CMAKE_MATCH_1}")
        set(valor "${CMAKE_MATCH_3}")
        if(caso MATCHES "^DISABLED_" OR suite MATCHES "^DISABLED_")
          continue()
        endif()
        if(caso MATCHES "/([^/]+)$")
          set(filtro "${suite}.*/${CMAKE_MATCH_1}")
          set(nombre "${KORVAN_PREFIJO}/${filtro}")
          if(NOT valor STREQUAL "")
            set(nombre "${nombre}  # GetParam() = ${valor}")
          endif()
        else()
          set(filtro "${suite}.*")
          set(nombre "${KORVAN_PREFIJO}/${suite}")
        endif()
        if(NOT filtro IN_LIST grupos)
          list(APPEND grupos "${filtro}")
          string(APPEND contenido
            "add_test([==[${nombre}]==] env ${KORVAN_ENTORNO} [==[${KORVAN_PROGRAMA}]==] [==[--gtest_filter=${filtro}]==])\n"
            "set_tests_properties([==[${nombre}]==] PROPERTIES TIMEOUT ${KORVAN_TIEMPO} SKIP_RETURN_CODE 77)\n")
        endif()
      endif()
    endforeach()
  endif()
  file(WRITE "${KORVAN_LISTA}" "${contenido}")
endif()
include("${KORVAN_LISTA}")
