#pragma once

#include <string>
#include <vector>

#include "harness/study_axes.h"

// A study of settings keeps each setting's results in a directory of its own
// under the study's, a whole results directory as a study of one setting
// writes it, so that everything that reads one reads each. The study's
// directory holds the index of them, out_settings.tsv, one record a line,
// fields separated by tabs (a value of the runtime may hold commas and
// blanks, never a tab):
//   axis<TAB>OMP_SCHEDULE<TAB>static<TAB>dynamic,16     one line per axis, in order
//   setting<TAB>setting-1<TAB>OMP_SCHEDULE=static        one line per setting, in order
// A setting line names its directory, then one VARIABLE=value per axis.

inline constexpr const char* settingsIndexFileName = "out_settings.tsv";

struct SettingsIndex {
    struct Entry {
        std::string directory;  // "setting-1", inside the study's directory
        StudySetting setting;
    };
    StudyAxes axes;
    std::vector<Entry> settings;
};

// The directory of the setting at index (from 0) of settingsOf(axes).
std::string settingDirectoryName(std::size_t index);

// The index of a study of these axes, each setting in its directory.
SettingsIndex settingsIndexOf(const StudyAxes& axes);

// The file's text, lines ending in '\n'.
std::string settingsIndexText(const SettingsIndex& index);

// The index that lines (without their line ends) hold. Throws
// std::runtime_error naming the line and what is wrong with it: an unknown
// record, an axis without values, a setting whose variables are not one value
// of each axis in order, a directory that is not a plain name.
SettingsIndex parseSettingsIndex(const std::vector<std::string>& lines);
