/*
 * Builds, writes and reads the index of a study's settings. The axes are expanded into settings,
 * each paired with a directory numbered by its position; the text puts the axis lines before the
 * setting lines. Reading depends on that order, because each setting line is checked against the
 * axes read so far. The first line that does not fit throws, so a caller gets a whole index or
 * none.
 */
#include "harness/settings_index.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The text after the last tab is always added, so the result holds at least one field, even for an
// empty line. parseSettingsIndex can therefore look at fields[0] without a test; an empty line is
// refused there as neither record.
std::vector<std::string> tabFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string::npos;
         tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

// Takes the line counted from 0 and reports it counted from 1, as editors do.
[[noreturn]] void refuse(std::size_t line, const std::string& why) {
    throw std::runtime_error("line " + std::to_string(line + 1) + ": " + why);
}

// A directory the index names must lie inside the study's: a plain name, no
// path, nothing that climbs out.
bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

std::string settingDirectoryName(std::size_t index) {
    return "setting-" + std::to_string(index + 1);
}

SettingsIndex settingsIndexOf(const StudyAxes& axes) {
    SettingsIndex index;
    index.axes = axes;
    const std::vector<StudySetting> settings = settingsOf(axes);
    for (std::size_t i = 0; i < settings.size(); ++i)
        index.settings.push_back({settingDirectoryName(i), settings[i]});
    return index;
}

std::string settingsIndexText(const SettingsIndex& index) {
    std::string text;
    for (const StudyAxis& axis : index.axes) {
        text += "axis\t" + axis.variable;
        for (const std::string& value : axis.values) text += "\t" + value;
        text += "\n";
    }
    for (const SettingsIndex::Entry& entry : index.settings) {
        text += "setting\t" + entry.directory;
        for (const auto& [variable, value] : entry.setting.variables)
            text += "\t" + variable + "=" + value;
        text += "\n";
    }
    return text;
}

SettingsIndex parseSettingsIndex(const std::vector<std::string>& lines) {
    SettingsIndex index;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::vector<std::string> fields = tabFields(lines[n]);
        if (fields[0] == "axis") {
            // An axis accepted here would leave the settings already read one value short.
            if (!index.settings.empty()) refuse(n, "an axis after the first setting");
            // Three fields at least: the record's word, the variable and one value.
            if (fields.size() < 3 || fields[1].empty())
                refuse(n, "an axis needs a variable and values");
            // The trial's name is not written to the index, so it comes back empty.
            index.axes.push_back({fields[1], "", {fields.begin() + 2, fields.end()}});
        } else if (fields[0] == "setting") {
            // With two axes a setting line has four fields. This check also keeps fields[a + 2]
            // below within the line.
            if (fields.size() != index.axes.size() + 2)
                refuse(n, "a setting needs its directory and one value of each of the " +
                              std::to_string(index.axes.size()) + " axes");
            if (!plainName(fields[1]))
                refuse(n, "'" + fields[1] + "' is not a directory's plain name");
            SettingsIndex::Entry entry{fields[1], {}};
            for (std::size_t a = 0; a < index.axes.size(); ++a) {
                const StudyAxis& axis = index.axes[a];
                const std::string& field = fields[a + 2];
                const std::string prefix = axis.variable + "=";
                // rfind from position 0 can match only at the start, so this asks whether the
                // field begins with "VARIABLE=". A missing prefix gives an empty value, which
                // could itself be among the axis's values; that is why the test below asks for the
                // prefix again.
                const std::string value =
                    field.rfind(prefix, 0) == 0 ? field.substr(prefix.size()) : std::string();
                if (field.rfind(prefix, 0) != 0 ||
                    std::find(axis.values.begin(), axis.values.end(), value) == axis.values.end())
                    refuse(n, "'" + field + "' is no value of the axis " + axis.variable);
                entry.setting.variables.emplace_back(axis.variable, value);
            }
            index.settings.push_back(std::move(entry));
        } else {
            refuse(n, "'" + fields[0] + "' is neither axis nor setting");
        }
    }
    // An empty file, or one with axes alone, ends here; no single line is at fault, so the message
    // names none.
    if (index.settings.empty()) throw std::runtime_error("no setting in it");
    return index;
}
