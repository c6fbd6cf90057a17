# Sourced by the tests that build a kernel of one's own as a user would.
# install_project BUILD_DIR: installs the project into $scratch/prefix.
# build_against_install BUILD_DIR SOURCE BINARY [EXTRA_FLAGS]: configures and
# builds SOURCE against that prefix into BINARY. The compiler and flags are
# BUILD_DIR's, so that the library and the kernel agree on the language's
# runtime; EXTRA_FLAGS are the kernel's own on top of them.
install_project() {
    prefix=$scratch/prefix
    cmake --install "$1" --prefix "$prefix" >/dev/null
}

build_against_install() {
    cached() { sed -n "s/^$1:[A-Z]*=//p" "$2/CMakeCache.txt"; }
    cmake -S "$2" -B "$3" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_CXX_COMPILER="$(cached CMAKE_CXX_COMPILER "$1")" \
        -DCMAKE_CXX_COMPILER_LAUNCHER="$(cached CMAKE_CXX_COMPILER_LAUNCHER "$1")" \
        -DCMAKE_CXX_FLAGS="$(cached CMAKE_CXX_FLAGS "$1")${4-}" \
        -DCMAKE_EXE_LINKER_FLAGS="$(cached CMAKE_EXE_LINKER_FLAGS "$1")" >/dev/null
    cmake --build "$3" >/dev/null
}
