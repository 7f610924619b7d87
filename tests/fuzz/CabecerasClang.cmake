# The project's headers that the fuzz targets include, compiled by clang with
# syntax only: `make fuzz` builds the targets with clang, and a header that
# only GCC takes (a sized operator delete, which clang declares only with
# -fsized-deallocation) broke that build unseen. Run by ctest when clang is
# installed; a few seconds.
#   cmake -DCLANGXX=clang++ -DFUENTES=<source tree> -DSALIDA=<file.cpp>
#         -DINCLUDES=<Qt's folders, separated by |> -P CabecerasClang.cmake
file(GLOB objetivos "${FUENTES}/fuzz/*/fuzz_*.cpp")
set(cabeceras "")
foreach(objetivo IN LISTS objetivos)
  file(STRINGS "${objetivo}" lineas REGEX "^#include \"[^.\"][^\"]*\"")
  foreach(linea IN LISTS lineas)
    string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" cabecera "${linea}")
    list(APPEND cabeceras "${cabecera}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES cabeceras)
list(SORT cabeceras)
list(LENGTH cabeceras cuantas)
if(cuantas EQUAL 0)
  message(FATAL_ERROR "no header of the project found in ${FUENTES}/fuzz")
endif()
set(texto "")
foreach(cabecera IN LISTS cabeceras FuzzSupport.h)
  string(APPEND texto "#include \"${cabecera}\"\n")
endforeach()
file(WRITE "${SALIDA}" "${texto}")
string(REPLACE "|" ";" carpetas "${INCLUDES}")
list(REMOVE_DUPLICATES carpetas)
# The compiler's own folders stay its own (naming them again breaks the C++
# library's #include_next).
list(REMOVE_ITEM carpetas "" "/usr/include" "/usr/local/include")
set(opciones "")
foreach(carpeta IN LISTS carpetas)
  list(APPEND opciones "-isystem" "${carpeta}")
endforeach()
execute_process(COMMAND "${CLANGXX}" -std=c++20 -fPIC -fsyntax-only "-I${FUENTES}/src" "-I${FUENTES}/fuzz" ${opciones}
                        "${SALIDA}"
                RESULT_VARIABLE resultado ERROR_VARIABLE errores OUTPUT_VARIABLE salida)
if(NOT resultado EQUAL 0)
  message(FATAL_ERROR "clang does not take the headers the fuzz targets include (make fuzz would not build):\n"
                      "${salida}${errores}")
endif()
message(STATUS "clang took the ${cuantas} headers the fuzz targets include")
