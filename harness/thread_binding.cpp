/*
 * Decides whether the process's teams run bound to processors, and starts the program again with a
 * default binding when nothing else has settled it. bindTeamsByDefault does the restart and leaves
 * a guard variable in the environment, which stops the new start from restarting once more.
 * threadBinding reports the present state from the environment, the allowed processors and the
 * text of a failed restart. Both leave the decision to bindingChoiceOf, which works from its
 * arguments alone.
 */
#include "harness/thread_binding.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness/platform_info.h"
#include "harness/process_restart.h"

namespace {

std::string nameOf(const std::string& variable) { return variable.substr(0, variable.find('=')); }

// Gives an empty string both for a variable that is absent and for one set to nothing; isSet tells
// the two apart.
std::string valueOf(const std::vector<std::string>& environment, const std::string& name) {
    for (const std::string& variable : environment)
        if (nameOf(variable) == name) return variable.substr(name.size() + 1);
    return {};
}

bool isSet(const std::vector<std::string>& environment, const std::string& name) {
    for (const std::string& variable : environment)
        if (nameOf(variable) == name) return true;
    return false;
}

// What the restart of this process, when tried, reported.
std::string& restartFailure() {
    // Written by bindTeamsByDefault and read by threadBinding; it stays empty as long as no
    // restart has failed.
    static std::string failure;
    return failure;
}

std::string processorList(const std::vector<int>& processors) {
    std::string list;
    for (const int id : processors) list += (list.empty() ? "" : ",") + std::to_string(id);
    return list;
}

}  // namespace

// The cases are tried in order and the first that holds wins: our default in force, the user's own
// variables, a single allowed processor, and last no binding, with its reason.
ThreadBinding bindingChoiceOf(const std::vector<std::string>& environment,
                              const std::vector<int>& allowed, const std::string& failure,
                              const std::string& unavailableReason) {
    ThreadBinding binding;
    // Both values must match. A process that inherited the guard but was given another value for
    // the default's variable does not count as ours, and its variables are looked at as the
    // user's.
    const bool ours = valueOf(environment, bindingGuardVariable) == bindingGuardValue &&
                      valueOf(environment, defaultBindingVariable) == defaultBindingValue;
    // After a failed restart this same process goes on with both variables already set, so the
    // environment alone would look like ours; the failure's text is what tells the difference.
    if (ours && failure.empty() && unavailableReason.empty()) {
        binding.choice = ThreadBinding::Choice::ours;
        return binding;
    }
    // Skipped when the variables are ours: after a failed restart the default's variable would
    // otherwise be taken for the user's choice.
    if (!ours) {
        for (const char* name : bindingVariableNames)
            if (isSet(environment, name))
                binding.userVariables.push_back(std::string(name) + "=" +
                                                valueOf(environment, name));
        if (!binding.userVariables.empty()) {
            binding.choice = ThreadBinding::Choice::user;
            return binding;
        }
    }
    // A launcher that bound the process to one processor (mpirun --bind-to
    // core, srun, taskset -c 0) already decided where its threads run: binding
    // them would only pin the whole team to that processor by name.
    if (allowed.size() == 1) {
        binding.choice = ThreadBinding::Choice::oneProcessor;
        binding.reason = "the process may run on processor " + processorList(allowed) +
                         " only (its affinity mask, set by whoever started it), which its teams "
                         "share; threads left unbound";
        return binding;
    }
    binding.choice = ThreadBinding::Choice::unavailable;
    // A reason why binding is unavailable goes before a failed restart; the last wording is for a
    // process in which neither is known.
    binding.reason = !unavailableReason.empty() ? unavailableReason
                     : !failure.empty() ? "cannot start again with OMP_PROC_BIND=true: " + failure
                                        : "not started with the default binding";
    binding.reason += "; threads left unbound";
    return binding;
}

void bindTeamsByDefault(const char* programName, char** argv) {
    const std::vector<std::string> environment = environmentVariables();
    // The guard's presence is enough, whatever its value: a process that has it does not restart
    // again, so starts cannot follow one another without end.
    if (isSet(environment, bindingGuardVariable)) return;
    // The failure is passed as empty because no restart has been tried yet. Since the guard is not
    // set either, the answer here cannot be ours.
    const ThreadBinding now =
        bindingChoiceOf(environment, allowedProcessors(), "", defaultBindingUnavailableReason());
    // The user's choice stands; one allowed processor leaves nothing to bind
    // to, which the record and the environment block say (a line here would be
    // repeated by every rank of a study).
    if (now.choice != ThreadBinding::Choice::unavailable) return;
    // No warning here; threadBinding still gives this reason to whoever asks.
    if (*defaultBindingUnavailableReason() != '\0') return;
    // Nothing has been written or locked yet: the new start does it all.
    if (setEnvironmentVariable(bindingGuardVariable, bindingGuardValue) &&
        setEnvironmentVariable(defaultBindingVariable, defaultBindingValue)) {
        // Coming back from this call counts as a failure: its text is kept and the warning below
        // is printed without another test.
        restartFailure() = restartOwnExecutable(argv);
    } else {
        restartFailure() = "cannot set the environment";
    }
    // threadBinding reads the environment anew and includes the failure just stored, so the
    // warning and later reports give the same reason.
    std::fprintf(stderr, "%s: warning: %s\n", programName, threadBinding().reason.c_str());
}

ThreadBinding threadBinding() {
    return bindingChoiceOf(environmentVariables(), allowedProcessors(), restartFailure(),
                           defaultBindingUnavailableReason());
}

std::string bindingChoiceText(const ThreadBinding& binding) {
    switch (binding.choice) {
        case ThreadBinding::Choice::ours:
            return std::string("ours (") + defaultBindingVariable + "=" + defaultBindingValue +
                   " by default)";
        case ThreadBinding::Choice::user: {
            std::string text = "the user's (";
            for (std::size_t i = 0; i < binding.userVariables.size(); ++i)
                text += (i == 0 ? "" : " ") + binding.userVariables[i];
            return text + ")";
        }
        case ThreadBinding::Choice::oneProcessor:
        case ThreadBinding::Choice::unavailable:
            break;
    }
    // Reached only by the two choices that leave threads unbound, for which bindingChoiceOf fills
    // in a reason.
    return "none: " + binding.reason;
}

bool isOpenmpVariable(const std::string& variable) {
    // The prefix must stand at the very start: "KMP_AFFINITY" counts, "MY_OMP_X" does not.
    for (const char* prefix : {"OMP_", "GOMP_", "KMP_"})
        if (variable.rfind(prefix, 0) == 0) return true;
    return false;
}
