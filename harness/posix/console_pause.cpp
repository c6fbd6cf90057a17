/*
 * Holds the console until a key is pressed, and returns at once when standard input is not a
 * terminal.
 */
#include "harness/console_pause.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

void pauseConsole() {
    if (isatty(STDIN_FILENO) == 0) return;

    std::fputs("Press any key to continue . . . ", stdout);
    // The prompt ends without a newline, so it could otherwise stay in the buffer during the read.
    std::fflush(stdout);

    // Read one key without waiting for Enter and without echoing it.
    termios saved{};
    const bool haveSettings = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (haveSettings) {
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        // One byte is enough for read to return, with no time limit.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    char key = 0;
    const ssize_t ignored = read(STDIN_FILENO, &key, 1);
    (void)ignored;
    if (haveSettings) tcsetattr(STDIN_FILENO, TCSANOW, &saved);

    std::fputs("\n", stdout);
}
