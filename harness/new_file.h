#pragma once

#include <filesystem>
#include <string>

// Writes `content` to a file that must not exist yet, so that nothing of
// someone else's (a planted link, a file left open elsewhere) is written
// through or reused. Returns an empty string, the system's reason, or "exists"
// when the name is taken.
std::string writeNewFile(const std::filesystem::path& file, const std::string& content);
