/*
 * Decides which names a kernel may take and spells the name of its result file.
 */
#include "harness/kernel_name.h"

bool isKernelNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

bool isBuiltInKernel(const std::string& name) { return name == "vector" || name == "pi"; }

// Each reason is a phrase that can follow the name in a message, and the first rule broken
// supplies it. Characters are checked before reserved names, so a name repeated inside a reason
// holds only permitted characters.
std::string kernelNameProblem(const std::string& name) {
    if (name.empty()) return "is empty";
    if (name.size() > longestKernelName)
        return "is longer than " + std::to_string(longestKernelName) + " characters";
    for (const char c : name)
        if (!isKernelNameCharacter(c)) return "may hold only letters, digits, '-' and '_'";
    if (name == "all") return "is reserved: --benchmark all asks for every kernel";
    // out_vector.csv, out_pi.csv, out_runs.csv, out_limits.csv and the rank
    // study's out_mpi_*.csv.
    if (isBuiltInKernel(name) || name == "runs" || name == "limits" || name.compare(0, 4, "mpi_") == 0)
        return "is reserved: out_" + name + ".csv is one of the project's own result files";
    return "";
}

std::string kernelFileName(const std::string& name) { return "out_" + name + ".csv"; }
