#include "harness/process_end.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

// The ordinary exit runs the static OpenMP runtime's teardown and the DLL
// detach code while threads that a smaller team released may still be ending;
// winpthreads can then deadlock (libgomp deletes its thread key while such a
// thread runs the key's destructor), and the program hangs after its last
// line. Once the output is out nothing in that teardown matters, so the
// process ends at once.
void endProcess(int status) {
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    std::_Exit(status);
}
