#include "harness/processor_quota.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

// "150000 100000" is 1.5 processors; "max 100000" is none.
double quotaInFile(const std::string& file) {
    std::ifstream in(file);
    std::string quota;
    double period = 0;
    if (!(in >> quota >> period) || quota == "max" || period <= 0) return 0;
    std::istringstream number(quota);
    double microseconds = 0;
    if (!(number >> microseconds) || microseconds <= 0) return 0;
    return microseconds / period;
}

}  // namespace

// The process's group (cgroup v2, "0::/path") and every group above it: the
// smallest quota among them holds.
double processorQuota() {
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    std::string path;
    while (std::getline(groups, line))
        if (line.rfind("0::", 0) == 0) path = line.substr(3);
    if (path.empty()) return 0;
    double smallest = 0;
    while (true) {
        const double quota = quotaInFile("/sys/fs/cgroup" + path + "/cpu.max");
        if (quota > 0 && (smallest == 0 || quota < smallest)) smallest = quota;
        if (path.empty() || path == "/") break;
        path = path.substr(0, path.rfind('/'));
    }
    return smallest;
}
