#pragma once

#include <string>
#include <vector>

// A demonstration as the command line knows it.
struct Demo {
    const char* name;
    const char* description;  // one line
    void (*run)();
};

// Every demonstration, in the order the listing shows them.
const std::vector<Demo>& allDemos();

// The demonstration of exactly that name, or nullptr.
const Demo* findDemo(const std::string& name);
