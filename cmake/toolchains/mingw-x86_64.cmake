# 64-bit Windows with Debian's mingw-w64 compilers; the tests run under wine64.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(OMP_SPEEDUP_MINGW_TRIPLET x86_64-w64-mingw32)
set(OMP_SPEEDUP_WINE_NAMES wine64 wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
