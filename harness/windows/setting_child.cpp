#include "harness/setting_child.h"

#include <stdexcept>

// A study of settings hands each process of a setting a channel by inherited
// descriptors at known numbers; this build has no such hand-over on Windows
// yet, and says so before any study starts.

const char* settingChildrenUnavailableReason() {
    return "a study of settings starts a process per setting, which this build does not do on "
           "Windows";
}

struct SettingChild::Platform {};

SettingChild::SettingChild(const std::vector<std::string>&,
                           const std::vector<std::pair<std::string, std::string>>&, int) {
    throw std::runtime_error(settingChildrenUnavailableReason());
}

SettingChild::~SettingChild() = default;

SettingChild::Request SettingChild::awaitRequest(long long&, int) { return Request::ended; }

void SettingChild::answer(bool) {}

void SettingChild::forward(int) {}

void SettingChild::hold() {}

void SettingChild::release() {}

int SettingChild::wait() { return 1; }

std::unique_ptr<TurnChannel> takeTurnChannel(int&) { return nullptr; }
