#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "harness/directory_lock.h"

// Makes the working directory the place of one run's result files, before the
// run writes or measures anything. First it checks, changing nothing, what can
// be known already: the directory still exists, no result file is a directory
// or a pipe, an existing one may be written, and a missing one may be created.
// Then it locks the directory against a second run, for as long as the
// returned lock lives.
//
// Throws OutputError naming the file or the directory and the reason. Where
// the file system cannot lock at all, it warns on standard error, naming the
// program, and the run goes on unlocked.
std::unique_ptr<DirectoryLock> claimResultDirectory(const char* programName,
                                                    const std::vector<const char*>& fileNames);

// The same lock on another directory that the run writes into (the one that
// receives its JSON file), without the checks of its files. Throws
// OutputError when another run holds it.
std::unique_ptr<DirectoryLock> claimOtherDirectory(const char* programName,
                                                   const std::filesystem::path& directory);
