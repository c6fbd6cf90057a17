#pragma once

// Whether the process was given a standard output it can write to, asked
// without writing: 0 when it was, else the errno value a write would meet
// (EBADF for one closed, as by `>&-`, or opened for reading only).
int standardOutputError();
