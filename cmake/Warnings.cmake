# Warnings for our own targets only; CMAKE_COMPILE_WARNING_AS_ERROR turns them
# into errors in the CI preset.
function(omp_speedup_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  endif()
endfunction()
