#pragma once

#include <optional>
#include <string>

// A loop schedule as OMP_SCHEDULE writes it: [MODIFIER:]KIND[,CHUNK], the
// kind static, dynamic, guided or auto, the modifier monotonic or
// nonmonotonic, letters in either case, as the runtimes read it.
struct ScheduleSetting {
    enum class Kind { staticKind, dynamicKind, guidedKind, autoKind };
    enum class Modifier { none, monotonic, nonmonotonic };
    Kind kind = Kind::staticKind;
    Modifier modifier = Modifier::none;
    int chunk = 0;  // 0: the kind's default chunk
};

// The setting a value of OMP_SCHEDULE names; nothing for one the runtimes
// would not take (an unknown kind, a chunk that is not a whole number from 1,
// a chunk after auto, blanks).
std::optional<ScheduleSetting> scheduleSettingOf(const std::string& text);

// The setting in OMP_SCHEDULE's words, lower case: "dynamic,4", "static".
std::string scheduleText(const ScheduleSetting& setting);
