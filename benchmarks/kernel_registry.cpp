#include "benchmarks/kernel_registry.h"

#include <algorithm>

#include "harness/kernel_name.h"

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

KernelRegistration::KernelRegistration(KernelFactory make) {
    const std::unique_ptr<Kernel> kernel = make();
    const std::string name = kernel->name();
    const std::string problem = kernelNameProblem(name);
    if (!problem.empty()) {
        problems().push_back("kernel name \"" + name + "\" " + problem);
        return;
    }
    std::vector<RegisteredKernel>& registered = kernels();
    if (findRegisteredKernel(name) != nullptr) {
        problems().push_back("kernel name \"" + name + "\" registered twice");
        return;
    }
    const auto at = std::find_if(registered.begin(), registered.end(),
                                 [&](const RegisteredKernel& other) { return other.name > name; });
    registered.insert(at, RegisteredKernel{name, kernel->sizeWords(), make});
}

const std::vector<RegisteredKernel>& registeredKernels() { return kernels(); }

const RegisteredKernel* findRegisteredKernel(const std::string& name) {
    for (const RegisteredKernel& kernel : kernels())
        if (kernel.name == name) return &kernel;
    return nullptr;
}

const std::vector<std::string>& kernelRegistrationProblems() { return problems(); }
