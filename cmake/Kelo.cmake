# Folders that are libraries of their own; a library's glob leaves out the
# ones below it (src/startup/config is not part of src/startup).
set(KELO_LIBRARY_DIRS "" CACHE INTERNAL "")
function(kelo_library_dirs)
  set(KELO_LIBRARY_DIRS "${ARGN}" CACHE INTERNAL "")
endfunction()

# kelo_library(NAME DIR DEPS...)
# Builds every .cpp (and .c) below DIR into the static library kelo_NAME. The folder's
# headers are reached as "platform/ado/Ado.h" style paths from src/.
function(kelo_library name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  file(GLOB_RECURSE _hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  foreach(other IN LISTS KELO_LIBRARY_DIRS)
    if(NOT other STREQUAL dir AND other MATCHES "^${dir}/")
      list(FILTER _srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${other}/")
      list(FILTER _hdrs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${other}/")
    endif()
  endforeach()
  if(NOT _srcs)
    return()
  endif()
  add_library(kelo_${name} STATIC ${_srcs} ${_hdrs})
  # Position-independent: the programs link the libraries into shared
  # objects (src/app/CMakeLists.txt).
  set_target_properties(kelo_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(kelo_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  set(_deps)
  foreach(d IN LISTS ARGN)
    if(d MATCHES "^kelo_" AND NOT TARGET ${d})
      continue()
    endif()
    list(APPEND _deps ${d})
  endforeach()
  target_link_libraries(kelo_${name} PUBLIC ${_deps})
  target_compile_options(kelo_${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# kelo_test(NAME DIR DEPS...)
# Every .cpp below tests/DIR becomes one GoogleTest program test_NAME; each
# test case is its own CTest entry so ctest -j spreads them over the cores.
function(kelo_test name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  foreach(other IN LISTS KELO_LIBRARY_DIRS)
    string(REGEX REPLACE "^src/" "" other "${other}")
    if(NOT other STREQUAL dir AND other MATCHES "^${dir}/")
      list(FILTER _srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/tests/${other}/")
    endif()
  endforeach()
  if(NOT _srcs)
    return()
  endif()
  foreach(d IN LISTS ARGN)
    if(d MATCHES "^kelo_" AND NOT TARGET ${d})
      return()
    endif()
  endforeach()
  add_executable(test_${name} ${_srcs})
  target_link_libraries(test_${name} PRIVATE kelo_testsupport ${ARGN})
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # The sanitizer's build runs the programs several times slower: its tests
  # get the time `make sanitize` gives them.
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    set(_plazo 1200)
  else()
    set(_plazo 300)
  endif()
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${_plazo})
endfunction()
