#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A study of settings runs each setting in a process of its own: binding,
// places and the wait policy are read once, as the OpenMP runtime loads, so a
// setting of them needs a process started with it. The processes take turns,
// one run at a time, on a channel to the study that started them: while one
// runs, the others wait, so that no setting's runs share the processors with
// another's and a spell of noise falls on every setting alike.
//
// The channel: before each of its runs a process asks for a turn, naming how
// far it has come (its phase); the study answers go or stop. A process that
// ends closes its side, which the study reads as its end.

// Why this build cannot start processes of settings, or "" where it can.
const char* settingChildrenUnavailableReason();

class SettingChild {
public:
    // Starts this program's own executable with `arguments` (without the
    // program's name) and the environment as it is now, with `variables` set
    // in it (one given an empty value taken out of it), and hands it the
    // channel's ends and its setting's place in the
    // study's list (takeTurnChannel). Throws std::runtime_error with the
    // system's reason when it cannot be started.
    SettingChild(const std::vector<std::string>& arguments,
                 const std::vector<std::pair<std::string, std::string>>& variables,
                 int settingIndex);
    // Closes the channel, which ends a process still waiting for a turn, and
    // waits for the process.
    ~SettingChild();
    SettingChild(const SettingChild&) = delete;
    SettingChild& operator=(const SettingChild&) = delete;

    enum class Request { turn, ended, stopAsked };
    // Waits for the process's next request, its phase in `phase`; `ended`
    // once it closed its side. Every tenth of a second it asks stopWanted(),
    // and answers stopAsked when it is true.
    template <typename StopWanted>
    Request nextRequest(long long& phase, StopWanted stopWanted) {
        for (;;) {
            const Request request = awaitRequest(phase, 100);
            if (request != Request::stopAsked) return request;
            if (stopWanted()) return Request::stopAsked;
        }
    }
    // Answers its request: go (true) or stop.
    void answer(bool go);
    // Holds the whole process still while it waits for its turn, and lets it
    // go on. A process that waits still has its team: under an active wait
    // policy, or for a while after each region under the runtime's default,
    // those threads spin on the processors, and the next setting's runs would
    // share them. Held still, they use none. A process left held when the
    // study itself is killed is continued by the system (on Linux; elsewhere
    // its orphaned process group gets a hang-up), finds the channel closed
    // and ends between its runs.
    void hold();
    void release();
    // Passes a request to end on to the process, as the signal it came by.
    void forward(int signal);
    // Waits for it to end: its exit status, 128 and the signal for one a
    // signal ended.
    int wait();

private:
    // stopAsked here: nothing came within waitMilliseconds.
    Request awaitRequest(long long& phase, int waitMilliseconds);

    struct Platform;
    std::unique_ptr<Platform> platform;
};

// In a process a study of settings started: its side of the channel.
class TurnChannel {
public:
    virtual ~TurnChannel() = default;
    // Asks for the next turn and waits for it: true for go, false when the
    // study says stop, has ended, or this process was asked to end meanwhile.
    virtual bool takeTurn(long long phase) = 0;
};

// The channel this process was handed, taken out of the environment so that
// nothing it starts inherits it; nullptr when it was started otherwise.
// settingIndex gets the setting's place in the study's list (from 0).
std::unique_ptr<TurnChannel> takeTurnChannel(int& settingIndex);
