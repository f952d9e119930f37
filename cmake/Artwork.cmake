# The pictures of the installer's and the uninstaller's skins, drawn at build
# time by tools/make_artwork.py into ${KORVAC_ARTWORK_DIR}, with one
# resource-script fragment per program that lists them by id:
#
#   installer/CMakeLists.txt:       korvac_artwork(Korvacinstall)
#   installer/res/Korvacinstall.rc:  #include "installer_artwork.rc"
#
# and the uninstaller likewise with "uninstaller_artwork.rc". The target
# `artwork_preview` composes every wizard step from the pictures into
# ${KORVAC_ARTWORK_DIR}/preview.

# python3-pil is Debian's and lives in Debian's own interpreter, which an
# interpreter earlier on PATH may not see.
find_program(KORVAC_ARTWORK_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT KORVAC_ARTWORK_PYTHON)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(KORVAC_ARTWORK_PYTHON ${Python3_EXECUTABLE} CACHE FILEPATH "Python with Pillow" FORCE)
endif()
execute_process(COMMAND ${KORVAC_ARTWORK_PYTHON} -c "import PIL"
                RESULT_VARIABLE _korvac_pil ERROR_QUIET OUTPUT_QUIET)
if(NOT _korvac_pil EQUAL 0)
  message(FATAL_ERROR "${KORVAC_ARTWORK_PYTHON} cannot import PIL: run tools/setup-debian.sh (python3-pil)")
endif()

set(KORVAC_ARTWORK_DIR ${CMAKE_BINARY_DIR}/artwork CACHE INTERNAL "")
set(KORVAC_MAKE_ARTWORK ${PROJECT_SOURCE_DIR}/tools/make_artwork.py CACHE INTERNAL "")
set(_korvac_artwork_script_deps ${KORVAC_MAKE_ARTWORK} ${PROJECT_SOURCE_DIR}/tools/make_icon.py)

# The script writes every picture on each run; the two fragments stand for
# all of them.
set(KORVAC_ARTWORK_FILES
  ${KORVAC_ARTWORK_DIR}/installer_artwork.rc ${KORVAC_ARTWORK_DIR}/uninstaller_artwork.rc
  CACHE INTERNAL "")

add_custom_command(
  OUTPUT ${KORVAC_ARTWORK_FILES}
  COMMAND ${KORVAC_ARTWORK_PYTHON} ${KORVAC_MAKE_ARTWORK} ${KORVAC_ARTWORK_DIR}
  DEPENDS ${_korvac_artwork_script_deps}
  COMMENT "Drawing the installer's and the uninstaller's pictures"
  VERBATIM)
# Part of every build, so that the pictures are checked even before a
# program includes them.
add_custom_target(artwork ALL DEPENDS ${KORVAC_ARTWORK_FILES})

# korvac_artwork(TARGET): TARGET's resource scripts can #include
# "installer_artwork.rc" or "uninstaller_artwork.rc", and are compiled again
# whenever the pictures change.
function(korvac_artwork target)
  add_dependencies(${target} artwork)
  target_include_directories(${target} PRIVATE ${KORVAC_ARTWORK_DIR})
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.rc$")
      set_property(SOURCE ${source} APPEND PROPERTY OBJECT_DEPENDS ${KORVAC_ARTWORK_FILES})
    endif()
  endforeach()
endfunction()

set(KORVAC_PREVIEW_ARTWORK ${PROJECT_SOURCE_DIR}/tools/preview_artwork.py)
add_custom_target(artwork_preview
  COMMAND ${KORVAC_ARTWORK_PYTHON} ${KORVAC_PREVIEW_ARTWORK} ${KORVAC_ARTWORK_DIR}
          ${KORVAC_ARTWORK_DIR}/preview
  DEPENDS artwork ${KORVAC_PREVIEW_ARTWORK}
  COMMENT "Composing the wizard steps from the pictures into ${KORVAC_ARTWORK_DIR}/preview"
  VERBATIM)

if(KORVAC_TESTS)
  # Runs the script afresh (twice, for determinism) and checks each picture
  # against what the skins cut from it; skins found in the programs' res/
  # folders are checked too.
  add_test(NAME artwork
    COMMAND ${KORVAC_ARTWORK_PYTHON} ${PROJECT_SOURCE_DIR}/tools/check_artwork.py
            ${CMAKE_CURRENT_BINARY_DIR}/artwork-test ${PROJECT_SOURCE_DIR})
  set_tests_properties(artwork PROPERTIES TIMEOUT 300)
endif()
