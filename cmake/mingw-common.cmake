# Shared part of both MinGW-w64 toolchains. The -posix compilers are used
# because the -win32 ones lack std::thread and std::mutex.
set(CMAKE_C_COMPILER ${KORVAC_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVAC_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVAC_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KORVAC_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs need no MinGW DLLs on the target machine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
