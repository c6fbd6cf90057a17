#pragma once

// Ends the process with the given exit status, once everything printed to the
// standard streams has been handed to the system. Every executable's main
// ends through here.
[[noreturn]] void endProcess(int status);
