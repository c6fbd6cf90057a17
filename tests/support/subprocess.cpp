/*
 * Waits for a child process and collects its result by polling reap() and the captured files,
 * leaving starting, killing and decoding the end to each platform's code.
 */
#include "tests/support/subprocess.h"

#include <thread>

#include "tests/support/csv_lines.h"

std::string Subprocess::outputSoFar() const {
    // The child may not have opened its output yet.
    if (!std::filesystem::exists(captureDirectory / "stdout")) return "";
    return readFile(captureDirectory / "stdout");
}

bool Subprocess::running() { return !reap(false); }

bool Subprocess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (outputSoFar().find(text) != std::string::npos) return true;
        // Reads once more after the end, since the child may have written the text between the
        // look above and its exit.
        if (!running()) return outputSoFar().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

ProcessOutcome Subprocess::wait(std::chrono::milliseconds timeout) {
    ProcessOutcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The child is checked before the clock, so one that has already ended is not reported as
    // timed out even with a timeout of 0.
    while (!reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            outcome.timedOut = true;
            killOutright();
            // Blocks until the kill has taken effect, as describeEnd() needs the final status.
            reap(true);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    describeEnd(outcome);
    outcome.out = outputSoFar();
    outcome.err = readFile(captureDirectory / "stderr");
    return outcome;
}

ProcessOutcome runProcess(const ProcessSpec& spec, std::chrono::milliseconds timeout,
                          StandardOutput output) {
    Subprocess process(spec, StandardInput::null, output);
    return process.wait(timeout);
}
