# Windows builds with mingw-w64. Included before any target exists, so that
# every target, tests and GoogleTest included, gets these settings.

# Every executable runs on Windows as it is: libgomp, libstdc++, libgcc and
# winpthreads are linked in, and only system DLLs are left to import.
add_link_options(-static)
# FindOpenMP names libgomp by its full path; left to choose, it takes the DLL's
# import library and the program would need libgomp-1.dll after all.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# msvcrt's printf takes "%Lf" as a 64-bit double while GCC passes an 80-bit
# long double; mingw's own printf reads what GCC passes.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
# <cmath> constants such as M_PI, which glibc offers without asking; and a
# <windows.h> without min/max macros or rarely used parts.
add_compile_definitions(_USE_MATH_DEFINES NOMINMAX WIN32_LEAN_AND_MEAN)

# Lists the executables made in a directory and all directories below it.
function(omp_speedup_executables directory result)
  set(executables)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND executables ${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    omp_speedup_executables(${subdirectory} below)
    list(APPEND executables ${below})
  endforeach()
  set(${result} ${executables} PARENT_SCOPE)
endfunction()

# Part of every build: each executable's imports are checked once it is
# linked, and a DLL that Windows does not ship fails the build.
function(omp_speedup_check_system_dlls)
  omp_speedup_executables(${PROJECT_SOURCE_DIR} executables)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/system-dlls)
  set(stamps)
  foreach(executable IN LISTS executables)
    set(stamp ${PROJECT_BINARY_DIR}/system-dlls/${executable}.checked)
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -D OBJDUMP=${CMAKE_OBJDUMP} -D EXECUTABLE=$<TARGET_FILE:${executable}>
              -P ${PROJECT_SOURCE_DIR}/cmake/CheckSystemDlls.cmake
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${executable} ${PROJECT_SOURCE_DIR}/cmake/CheckSystemDlls.cmake
      COMMENT "Checking that ${executable} imports only system DLLs"
      VERBATIM)
    list(APPEND stamps ${stamp})
  endforeach()
  add_custom_target(system_dlls_only ALL DEPENDS ${stamps})
endfunction()

if(NOT CMAKE_OBJDUMP)
  message(FATAL_ERROR "objdump for Windows executables not found: set CMAKE_OBJDUMP")
endif()
# Deferred to the end of the top directory, when every folder has added its
# executables.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL omp_speedup_check_system_dlls)
