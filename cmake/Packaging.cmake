# `make package`: Debian packages of the portable build (a package built with
# -march=native stops with an illegal instruction on older processors), and
# `make windows-zip`: a zip of the executables of each Windows build.
set(CPACK_PACKAGE_NAME omp-speedup)
set(CPACK_PACKAGE_VENDOR "omp-speedup")
set(CPACK_PACKAGE_CONTACT "omp-speedup developers <omp-speedup@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "How much faster data-parallel loops run over a team of OpenMP threads")
set(CPACK_PACKAGE_DESCRIPTION
    "Measures the speed-up of a vector addition and of a pi sum over teams of OpenMP threads, "
    "writes every run to CSV files, and reports and charts them (with gnuplot).")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  # The executables link their runtime statically: the zip is all they need.
  set(CPACK_GENERATOR ZIP)
  # The programs alone: the library and its headers are for building a sweep
  # with kernels of one's own, from an install of the sources.
  set(CPACK_COMPONENTS_ALL programs)
  # Named by word size: omp-speedup-0.9.0-win32.zip, omp-speedup-0.9.0-win64.zip.
  math(EXPR OMP_SPEEDUP_WORD_BITS "${CMAKE_SIZEOF_VOID_P} * 8")
  set(CPACK_SYSTEM_NAME win${OMP_SPEEDUP_WORD_BITS})
else()
  set(CPACK_GENERATOR DEB)
  # One package for the programs and one for the rank study, so that only
  # the rank study pulls in Open MPI.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL programs mpi)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  # dpkg-shlibdeps states each library the executables link, at the versions
  # they need: libgomp1, libstdc++6, and Open MPI's for the rank study.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME omp-speedup)
  # The report prints its summary without gnuplot; the charts need it.
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS "gnuplot-nox | gnuplot")
  set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
  set(CPACK_DEBIAN_MPI_PACKAGE_NAME omp-speedup-mpi)
  # mpirun comes with openmpi-bin; the report of the rank study with the
  # programs' package, at the same version, which reads the files it writes.
  set(CPACK_DEBIAN_MPI_PACKAGE_DEPENDS "omp-speedup (= ${PROJECT_VERSION}), openmpi-bin")
  set(CPACK_DEBIAN_MPI_PACKAGE_SUGGESTS "slurm-client")
  set(CPACK_DEBIAN_MPI_DESCRIPTION
      "The study over MPI ranks (omp-speedup-mpi), its scripts and its Slurm job script.")
endif()

include(CPack)
