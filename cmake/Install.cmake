# What `cmake --install` puts under the prefix: the programs in bin/, the
# README and the docs in share/doc/omp-speedup/, and the scripts a user runs
# around the rank study in share/omp-speedup/. The tests and the scripts that
# only the build, CI or the tests call stay in the source tree.
#
# Two components, so that the Debian packages can keep Open MPI a dependency
# of the rank study alone: "programs" and "mpi".
include(GNUInstallDirs)

set(OMP_SPEEDUP_DATA_DIR ${CMAKE_INSTALL_DATAROOTDIR}/omp-speedup)
set(OMP_SPEEDUP_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/omp-speedup)

install(TARGETS omp-speedup omp-speedup-sweep omp-speedup-limits omp-speedup-report omp-demos
                omp-speedup-kernel-bench
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(FILES README.md DESTINATION ${OMP_SPEEDUP_DOC_DIR} COMPONENT programs)
install(DIRECTORY docs/ DESTINATION ${OMP_SPEEDUP_DOC_DIR} COMPONENT programs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")

if(TARGET omp-speedup-mpi)
  install(TARGETS omp-speedup-mpi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT mpi)

  # The source tree's tools/mpi-study is given a build directory; the
  # installed copy finds the installed program from where it lies itself,
  # so the prefix can move (a package's staging directory, then /usr).
  file(RELATIVE_PATH programs_from_data
       ${CMAKE_INSTALL_PREFIX}/${OMP_SPEEDUP_DATA_DIR} ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR})
  file(READ tools/mpi-study study_script)
  string(REPLACE "\ninstalled_programs=\n" "\ninstalled_programs=${programs_from_data}\n"
         installed_study_script "${study_script}")
  if(installed_study_script STREQUAL study_script)
    message(FATAL_ERROR "tools/mpi-study has no empty installed_programs= line to fill in")
  endif()
  file(WRITE ${PROJECT_BINARY_DIR}/installed/mpi-study "${installed_study_script}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS tools/mpi-study)

  install(PROGRAMS ${PROJECT_BINARY_DIR}/installed/mpi-study tools/cluster-model tools/slurm-study
          DESTINATION ${OMP_SPEEDUP_DATA_DIR} COMPONENT mpi)
endif()

# A third component, "development": the library, the header of the kernel
# interface and a CMake package, so that a program of the user's builds
# kernels of its own into the sweep:
#   find_package(OmpSpeedup REQUIRED)
#   add_executable(my-sweep my_kernel.cpp)
#   target_link_libraries(my-sweep PRIVATE OmpSpeedup::sweep_main)
include(CMakePackageConfigHelpers)
set(OMP_SPEEDUP_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/OmpSpeedup)

install(TARGETS omp_speedup omp_speedup_sweep_main EXPORT OmpSpeedupTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/omp-speedup COMPONENT development)
set_target_properties(omp_speedup_sweep_main PROPERTIES EXPORT_NAME sweep_main)
install(FILES benchmarks/kernel.h benchmarks/keep_observable.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/omp-speedup/benchmarks COMPONENT development)
install(EXPORT OmpSpeedupTargets NAMESPACE OmpSpeedup:: DESTINATION ${OMP_SPEEDUP_CMAKE_DIR}
        COMPONENT development)
configure_package_config_file(cmake/OmpSpeedupConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/installed/OmpSpeedupConfig.cmake
                              INSTALL_DESTINATION ${OMP_SPEEDUP_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/installed/OmpSpeedupConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/installed/OmpSpeedupConfig.cmake
              ${PROJECT_BINARY_DIR}/installed/OmpSpeedupConfigVersion.cmake
              cmake/KernelBuildRecord.cmake
        DESTINATION ${OMP_SPEEDUP_CMAKE_DIR} COMPONENT development)
