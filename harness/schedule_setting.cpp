/*
 * Turns an OMP_SCHEDULE value into a ScheduleSetting and back into text. Parsing lowers the
 * letters, then takes the text apart from the left: the modifier before the first colon, the kind
 * before the first comma, the chunk after it. A part that does not fit ends the parse with
 * nullopt, so a caller never gets a half-filled setting. Writing puts the parts together in the
 * same order.
 */
#include "harness/schedule_setting.h"

#include <cctype>
#include <cstdint>

#include "harness/value_list.h"

namespace {

std::string lowerCase(std::string text) {
    // The cast to unsigned char is needed: tolower is undefined for a negative value other than
    // EOF, and a byte above 127 is negative where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::optional<ScheduleSetting> scheduleSettingOf(const std::string& text) {
    ScheduleSetting setting;
    std::string rest = lowerCase(text);
    const std::string::size_type colon = rest.find(':');
    if (colon != std::string::npos) {
        const std::string modifier = rest.substr(0, colon);
        if (modifier == "monotonic")
            setting.modifier = ScheduleSetting::Modifier::monotonic;
        else if (modifier == "nonmonotonic")
            setting.modifier = ScheduleSetting::Modifier::nonmonotonic;
        else
            return std::nullopt;
        rest = rest.substr(colon + 1);
    }
    const std::string::size_type comma = rest.find(',');
    // Without a comma the count is npos and substr takes all that is left; "dynamic,4" gives
    // "dynamic" here and leaves "4" for the chunk.
    const std::string kind = rest.substr(0, comma);
    if (kind == "static")
        setting.kind = ScheduleSetting::Kind::staticKind;
    else if (kind == "dynamic")
        setting.kind = ScheduleSetting::Kind::dynamicKind;
    else if (kind == "guided")
        setting.kind = ScheduleSetting::Kind::guidedKind;
    else if (kind == "auto")
        setting.kind = ScheduleSetting::Kind::autoKind;
    else
        return std::nullopt;
    if (comma == std::string::npos) return setting;
    if (setting.kind == ScheduleSetting::Kind::autoKind) return std::nullopt;
    try {
        // A chunk is an int to the runtime's call.
        const std::int64_t chunk = wholeNumberIn(rest.substr(comma + 1), 2147483647, "chunk");
        // Zero must not get through: in a ScheduleSetting it means that no chunk was given, so
        // "static,0" would be written back as "static".
        if (chunk < 1) return std::nullopt;
        setting.chunk = static_cast<int>(chunk);
    } catch (const ValueListError&) {
        return std::nullopt;
    }
    return setting;
}

std::string scheduleText(const ScheduleSetting& setting) {
    std::string text;
    if (setting.modifier == ScheduleSetting::Modifier::monotonic) text = "monotonic:";
    if (setting.modifier == ScheduleSetting::Modifier::nonmonotonic) text = "nonmonotonic:";
    switch (setting.kind) {
        case ScheduleSetting::Kind::staticKind:
            text += "static";
            break;
        case ScheduleSetting::Kind::dynamicKind:
            text += "dynamic";
            break;
        case ScheduleSetting::Kind::guidedKind:
            text += "guided";
            break;
        case ScheduleSetting::Kind::autoKind:
            text += "auto";
            break;
    }
    if (setting.chunk > 0) text += "," + std::to_string(setting.chunk);
    return text;
}
