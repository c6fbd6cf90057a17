#pragma once

#include <memory>
#include <string>

#include "harness/directory_lock.h"
#include "harness/whole_file.h"
#include "programs/sweep_command_line.h"

// Where a study's files go, as its command line says: shared by the programs
// that take the sweep's options.

// Creates --out's directory if missing and makes it the working directory;
// nothing for an empty name. Called only once the whole command line has
// passed, so that misuse creates no directory. Throws OutputError.
void enterOutDirectory(const std::string& outDirectory);

// The --json file, named from the directory the program started in whatever
// --out changes to, or null when none was asked for. Throws OutputError.
std::unique_ptr<WholeFile> jsonFileFor(const SweepCommand& command);

// --json must not name one of the result files of --out's directory, which
// the study writes or the report reads there: the JSON file would take its
// place. Throws SweepUsageError.
void checkJsonApartFromResults(const SweepCommand& command);

// The same for --command-output, which must not be a result file either,
// the command's own included, nor the --json file, nor a named pipe or a
// socket. Throws SweepUsageError.
void checkCommandOutputApart(const SweepCommand& command);

// Locks the directory that will receive the JSON file against a second run,
// as the result directory is, unless it is that directory, which this
// process holds already. Call in the result directory, after
// claimResultDirectory. Null when there is nothing to lock. Throws
// OutputError when another run holds it.
std::unique_ptr<DirectoryLock> claimJsonDirectory(const char* programName,
                                                  const WholeFile* jsonFile);
