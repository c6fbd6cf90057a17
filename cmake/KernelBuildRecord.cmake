# How a program's kernels of its own are compiled, handed to their source as
# OMP_SPEEDUP_KERNEL_BUILD_TYPE and OMP_SPEEDUP_KERNEL_BUILD_FLAGS
# (benchmarks/kernel.h), so that a study records the kernel's build rather
# than that of the library it links. Evaluated for the program that links
# OmpSpeedup::sweep_main: its configuration, the flags of the directory that
# found the package (CMAKE_CXX_FLAGS and those of each configuration) and
# the program's own compile options.
function(omp_speedup_kernel_build_definitions out_var)
  set(flags "${CMAKE_CXX_FLAGS}")
  foreach(config Debug Release RelWithDebInfo MinSizeRel)
    string(TOUPPER "${config}" upper)
    if(NOT "${CMAKE_CXX_FLAGS_${upper}}" STREQUAL "")
      string(REPLACE "," "$<COMMA>" config_flags "${CMAKE_CXX_FLAGS_${upper}}")
      string(APPEND flags "$<$<CONFIG:${config}>: ${config_flags}>")
    endif()
  endforeach()
  string(APPEND flags " $<JOIN:$<TARGET_PROPERTY:COMPILE_OPTIONS>, >")
  set(${out_var}
      "OMP_SPEEDUP_KERNEL_BUILD_TYPE=\"$<CONFIG>\""
      "OMP_SPEEDUP_KERNEL_BUILD_FLAGS=\"${flags}\""
      PARENT_SCOPE)
endfunction()
