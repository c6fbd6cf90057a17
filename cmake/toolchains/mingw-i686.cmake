# 32-bit Windows, the program's own platform, with Debian's mingw-w64 compilers;
# the tests run under 32-bit wine.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(OMP_SPEEDUP_MINGW_TRIPLET i686-w64-mingw32)
set(OMP_SPEEDUP_WINE_NAMES wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
