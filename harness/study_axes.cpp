/*
 * Expands a study's axes into the settings to measure, and writes one setting as text.
 */
#include "harness/study_axes.h"

std::vector<StudySetting> settingsOf(const StudyAxes& axes) {
    // Starts from one empty setting, which each axis then multiplies by its number of values: axes
    // of 2 and 3 values give 6 settings. Starting from an empty list would give none.
    std::vector<StudySetting> settings{StudySetting{}};
    for (const StudyAxis& axis : axes) {
        std::vector<StudySetting> longer;
        for (const StudySetting& setting : settings)
            for (const std::string& value : axis.values) {
                StudySetting next = setting;
                next.variables.emplace_back(axis.variable, value);
                longer.push_back(std::move(next));
            }
        settings = std::move(longer);
    }
    return settings;
}

std::string settingText(const StudySetting& setting) {
    std::string text;
    for (const auto& [variable, value] : setting.variables)
        text += (text.empty() ? "" : " ") + variable + "=" + value;
    return text;
}

bool setByRuntimeCall(const std::string& variable) { return variable == "OMP_SCHEDULE"; }
