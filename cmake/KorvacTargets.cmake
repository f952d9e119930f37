# Helpers shared by every folder's CMakeLists.

# Narrow literals of the installer, the uninstaller and the toolkit are code
# page 936; sources stay UTF-8.
function(korvac_gbk_literals target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:C,CXX>:-finput-charset=UTF-8>
    $<$<COMPILE_LANGUAGE:C,CXX>:-fexec-charset=GBK>)
endfunction()

# A shipped Windows GUI program. Its .rc file includes app.manifest from cmake/.
function(korvac_program target)
  cmake_parse_arguments(P "" "" "SOURCES" ${ARGN})
  add_executable(${target} WIN32 ${P_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${target})
endfunction()

# A GoogleTest program that CTest runs under Wine. Extra arguments after
# LIBS are linked; WORKING_DIRECTORY defaults to the binary folder.
function(korvac_test target)
  if(NOT KORVAC_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(T_DEPENDS)
    add_dependencies(${target} ${T_DEPENDS})
  endif()
  add_test(NAME ${target} COMMAND ${target})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${target} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()

# A text file of the sources (a page script) compiled into target as a
# NUL-terminated char array named symbol, through a header generated at build
# time. For src/bridge/bootstrap.js the target includes "bridge/bootstrap.js.h"
# (a leading src/ is dropped from the path).
#   korvac_embed_text(runtime_core src/bridge/bootstrap.js kBootstrapScript)
function(korvac_embed_text target file symbol)
  string(REGEX REPLACE "^src/" "" header "${file}.h")
  set(root ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  add_custom_command(
    OUTPUT ${root}/${header}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/${file}
            -DOUTPUT=${root}/${header} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${file} ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE ${root}/${header})
  target_include_directories(${target} PRIVATE ${root})
endfunction()
