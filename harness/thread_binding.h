#pragma once

#include <string>
#include <vector>

// Threads bound to processors by default, whoever starts the program.
//
// Left where the system puts them, the threads of a team share processors with
// whatever else runs, and a loop of microseconds can wait a whole scheduler
// slice (milliseconds) for its turn: figures then measure the wait. So every
// program that forms teams binds them (OMP_PROC_BIND=true) unless the user
// chose a binding or places. An OpenMP runtime reads its environment as it is
// loaded, before main, and offers no call to bind later: the program sets the
// variable and starts itself once more, before anything is locked or written.

// The variables by which a user chooses the binding or the places of the
// runtimes a build may use (libgomp, the LLVM and Intel runtimes). Any of them
// set, even empty or to false, is the user's choice, kept.
inline constexpr const char* const bindingVariableNames[] = {
    "OMP_PROC_BIND", "OMP_PLACES",    "GOMP_CPU_AFFINITY",
    "KMP_AFFINITY",  "KMP_HW_SUBSET", "KMP_PLACE_THREADS"};

// Set, with the binding, in the environment of the new start, so that it
// happens once. Not an OMP_ name: those belong to the runtimes.
inline constexpr const char* bindingGuardVariable = "OMPSPEEDUP_BINDING";
inline constexpr const char* bindingGuardValue = "default";

// The variable and value of the default binding.
inline constexpr const char* defaultBindingVariable = "OMP_PROC_BIND";
inline constexpr const char* defaultBindingValue = "true";

// Who decided how the threads are bound, and why they are not when they are
// not.
struct ThreadBinding {
    enum class Choice {
        ours,          // OMP_PROC_BIND=true, set by the program
        user,          // a binding variable the user set
        oneProcessor,  // the process may run on one processor only: nothing to bind to
        unavailable    // the default could not take effect: the reason says why
    };
    Choice choice = Choice::unavailable;
    std::string reason;                      // for oneProcessor and unavailable
    std::vector<std::string> userVariables;  // NAME=value, for user
};

// The choice for a process with this environment (NAME=value), these
// processors allowed, and the failure of a restart that was tried ("" when
// none was). unavailableReason: the platform's, "" where it binds.
ThreadBinding bindingChoiceOf(const std::vector<std::string>& environment,
                              const std::vector<int>& allowed, const std::string& restartFailure,
                              const std::string& unavailableReason);

// First thing in the main of every program that forms teams: starts the
// program again with the default binding when it is to be had, or says on
// standard error why threads stay unbound. Returns when no restart is
// needed, or when it failed (threads then stay unbound).
void bindTeamsByDefault(const char* programName, char** argv);

// This process's choice, as bindTeamsByDefault left it (a process that never
// called it is judged by its environment alone).
ThreadBinding threadBinding();

// The choice in words, for the record and the console: "ours (OMP_PROC_BIND=true
// by default)", "the user's (OMP_PLACES=cores)", "none: ...".
std::string bindingChoiceText(const ThreadBinding& binding);

// Whether a variable (NAME=value) is one the OpenMP runtimes read, and so
// belongs in the record of a run.
bool isOpenmpVariable(const std::string& variable);
