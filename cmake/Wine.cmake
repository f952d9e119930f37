# Every test program runs under 64-bit Wine through cmake/wine-run, in a
# prefix that belongs to this build tree.
if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  message(FATAL_ERROR "Tests run only in the x86_64 build (64-bit Wine)")
endif()
set(KORVAC_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine/prefix CACHE PATH "Wine prefix of this build tree")
set(KORVAC_WINE_RUN ${PROJECT_SOURCE_DIR}/cmake/wine-run)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVAC_WINE_RUN} --prefix ${KORVAC_WINE_PREFIX} --)
