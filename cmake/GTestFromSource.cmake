# A cross build cannot link the host's GoogleTest libraries: it builds
# GoogleTest with the cross compiler from the sources Debian ships (package
# googletest), which gives the same GTest:: targets as find_package(GTest).
set(OMP_SPEEDUP_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${OMP_SPEEDUP_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${OMP_SPEEDUP_GTEST_SOURCE}: "
                      "install Debian's googletest package or set OMP_SPEEDUP_GTEST_SOURCE")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${OMP_SPEEDUP_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
