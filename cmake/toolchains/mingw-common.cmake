# Shared part of the mingw-w64 toolchains: the including file sets
# OMP_SPEEDUP_MINGW_TRIPLET and OMP_SPEEDUP_WINE_NAMES first.
#
# Debian's "-posix" compilers use winpthreads, which libgomp needs; the
# programs they build run here under wine.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${OMP_SPEEDUP_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OMP_SPEEDUP_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${OMP_SPEEDUP_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${OMP_SPEEDUP_MINGW_TRIPLET}-objdump CACHE FILEPATH "objdump for Windows executables")

# Libraries and headers come from the mingw-w64 tree only, tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${OMP_SPEEDUP_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian keeps its wine loaders in /usr/lib/wine; /usr/bin/wine there prefers
# the 32-bit one.
find_program(OMP_SPEEDUP_WINE NAMES ${OMP_SPEEDUP_WINE_NAMES} PATHS /usr/lib/wine
             DOC "wine loader that runs the cross-built programs")
# A wine prefix of the build's own, so that nothing in ~/.wine matters.
set(OMP_SPEEDUP_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "wine prefix for the tests")
if(OMP_SPEEDUP_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_CURRENT_LIST_DIR}/run-under-wine ${OMP_SPEEDUP_WINE} ${OMP_SPEEDUP_WINE_PREFIX})
endif()

# Listing the tests means running the test programs: under wine, at test time,
# so that building needs no wine at all.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
