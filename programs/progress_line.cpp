/*
 * Keeps one terminal line up to date and words what goes on it. Redrawing relies on the length of
 * the text last shown, which show() sets and clear() resets, so both must be the line's only
 * writers. The free functions hold no state: a negative estimate passes through progressText() as
 * no estimate at all.
 */
#include "programs/progress_line.h"

#include "harness/interrupt_request.h"

void ProgressLine::show(const std::string& text) {
    std::string line = "\r" + text;
    // Blanks over what is left of a longer line before it.
    if (text.size() < shownLength) line.append(shownLength - text.size(), ' ');
    // Errors on the terminal are the console's to report, at the end.
    std::fputs(line.c_str(), terminal);
    // The line has no newline to push it out of a buffered stream, so it is flushed here.
    std::fflush(terminal);
    shownLength = text.size();
    noteLineOnTerminal(shownLength);
}

void ProgressLine::clear() {
    // With nothing shown, nothing is written, so a second clear() in a row is harmless.
    if (shownLength == 0) return;
    std::fputs(("\r" + std::string(shownLength, ' ') + "\r").c_str(), terminal);
    std::fflush(terminal);
    shownLength = 0;
    noteLineOnTerminal(0);
}

double estimatedSecondsLeft(double elapsedSeconds, double doneWork, double totalWork,
                            double largestSizeDone, double largestSizeLeft) {
    // The negated test refuses NaN as well as zero, which would otherwise be the divisor below.
    // With a largest size done of 100, a size left of 1000 still gets an estimate and 1001 does
    // not.
    if (!(doneWork > 0.0) || largestSizeLeft > extrapolationReach * largestSizeDone) return -1.0;
    // 30 seconds for 200 units out of 800 leave 30 * 600 / 200 = 90 seconds.
    return elapsedSeconds * (totalWork - doneWork) / doneWork;
}

std::string durationText(double seconds) {
    // Negative and NaN seconds count as 0. For 3723, hours are 1, minutes 62 % 60 = 2 and seconds
    // 3, giving "1:02:03".
    const long long whole = seconds > 0.0 ? static_cast<long long>(seconds) : 0;
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    char text[48];
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", minutes, whole % 60);
    }
    return text;
}

std::string progressText(const char* benchmark, std::size_t done, std::size_t total,
                         double elapsedSeconds, double secondsLeft) {
    std::string text = std::string(benchmark) + " " + std::to_string(done) + " of " +
                       std::to_string(total) + " measurements, " + durationText(elapsedSeconds) +
                       " elapsed";
    // An estimate of exactly 0 is still told, as "about 0:00 left".
    if (secondsLeft >= 0.0) text += ", about " + durationText(secondsLeft) + " left";
    return text;
}
