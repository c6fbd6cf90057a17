/*
 * Keeps the registered kernels sorted by name, beside a list of registrations that were refused.
 * Each KernelRegistration builds a kernel, questions it, and either inserts an entry or records
 * the first problem found. Problems are stored rather than thrown, since an exception leaving a
 * static's initialisation would end the program before main could report it. The lookups read the
 * same two lists.
 */
#include "benchmarks/kernel_registry.h"

#include <algorithm>
#include <cmath>

#include "harness/kernel_name.h"
#include "harness/text_format.h"

namespace {

// Function-local, so that registrations made while other files' statics are
// initialised find them ready.
std::vector<RegisteredKernel>& kernels() {
    static std::vector<RegisteredKernel> registered;
    return registered;
}

std::vector<std::string>& problems() {
    static std::vector<std::string> found;
    return found;
}

}  // namespace

namespace {

std::string buildDescription(const KernelBuild& build) {
    // Clang's version string ends in a blank, and CMake joins empty flag
    // variables with blanks: the record keeps the words alone.
    const auto known = [](const char* text) {
        // A KernelBuild left at its default holds null pointers, from which a std::string must not
        // be built.
        const std::string words = text != nullptr ? text : "";
        const auto first = words.find_first_not_of(' ');
        if (first == std::string::npos) return std::string("unknown");
        // For " -O3  " first is 1 and the last non-blank is 3, which gives the three characters
        // "-O3".
        return words.substr(first, words.find_last_not_of(' ') - first + 1);
    };
    return "compiler " + known(build.compiler) + ", build type " + known(build.buildType) +
           ", flags " + known(build.buildFlags);
}

}  // namespace

KernelRegistration::KernelRegistration(KernelFactory make, KernelBuild build) {
    // Serves only to answer the questions below and is destroyed on return; the entry stores the
    // factory, which makes a new kernel for each study.
    const std::unique_ptr<Kernel> kernel = make();
    const std::string name = kernel->name();
    const std::string problem = kernelNameProblem(name);
    if (!problem.empty()) {
        problems().push_back("kernel name \"" + name + "\" " + problem);
        return;
    }
    const std::string sizeWords = kernel->sizeWords();
    // The length counts bytes, so an accented letter in UTF-8 takes two of the 40. Without the
    // cast, such bytes would be negative where char is signed and pass for control characters.
    if (sizeWords.empty() || sizeWords.size() > longestSizeWords ||
        std::any_of(sizeWords.begin(), sizeWords.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
        problems().push_back("kernel \"" + name + "\": what its sizes count (sizeWords) is one " +
                             "line of 1 to " + std::to_string(longestSizeWords) + " characters");
        return;
    }
    const double tolerance = kernel->tolerance();
    const std::string toleranceWrong = toleranceProblem(tolerance);
    if (!toleranceWrong.empty()) {
        problems().push_back("kernel \"" + name + "\": its tolerance() is " +
                             printed("%g", tolerance) + ": " + toleranceWrong);
        return;
    }
    std::vector<RegisteredKernel>& registered = kernels();
    // The first registration of a name stays in the list; the second is only reported.
    if (findRegisteredKernel(name) != nullptr) {
        problems().push_back("kernel name \"" + name + "\" registered twice");
        return;
    }
    // Inserting before the first greater name keeps the order: "dot" goes between "axpy" and
    // "saxpy".
    const auto at = std::find_if(registered.begin(), registered.end(),
                                 [&](const RegisteredKernel& other) { return other.name > name; });
    registered.insert(
        at, RegisteredKernel{name, sizeWords, make, buildDescription(build), kernel->schedule()});
}

std::string toleranceProblem(double tolerance) {
    // NaN fails tolerance >= 0, and infinity fails isfinite. Of the negative values only exactly
    // -1, noResultCheck, passes; -0.5 does not.
    if (tolerance == Kernel::noResultCheck || (tolerance >= 0 && std::isfinite(tolerance)))
        return {};
    return "a tolerance is a relative difference of 0 or more, or Kernel::noResultCheck to "
           "leave the kernel unchecked";
}

const std::vector<RegisteredKernel>& registeredKernels() { return kernels(); }

// The pointer leads into the vector, so a later registration may invalidate it.
const RegisteredKernel* findRegisteredKernel(const std::string& name) {
    for (const RegisteredKernel& kernel : kernels())
        if (kernel.name == name) return &kernel;
    return nullptr;
}

const std::vector<std::string>& kernelRegistrationProblems() { return problems(); }
