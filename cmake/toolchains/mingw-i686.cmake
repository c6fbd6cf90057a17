# 32-bit Windows, the program's own platform, with Debian's mingw-w64 compilers;
# the tests run under 32-bit wine.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(OMP_SPEEDUP_MINGW_TRIPLET i686-w64-mingw32)
set(OMP_SPEEDUP_WINE_NAMES wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# SSE2 arithmetic, as the 64-bit build does, instead of the x87 unit's 80-bit
# registers: float and double results are then the same bits on both builds.
# Every processor that runs a supported 32-bit Windows has SSE2. Set here, so
# that every target of the build gets it, GoogleTest included.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
