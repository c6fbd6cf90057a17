# Warnings for our own targets only; CMAKE_COMPILE_WARNING_AS_ERROR turns them
# into errors in the CI preset.
function(omp_speedup_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  endif()
endfunction()

# The printf dialect that format strings are checked against. mingw's GCC
# reads a plain "printf" as msvcrt's dialect, but Windows builds print with
# mingw's own standard printf (cmake/MinGW.cmake); clang knows no gnu_printf.
if(MINGW)
  add_compile_definitions(OMP_SPEEDUP_PRINTF_FORMAT=gnu_printf)
else()
  add_compile_definitions(OMP_SPEEDUP_PRINTF_FORMAT=printf)
endif()
