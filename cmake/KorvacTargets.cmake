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
