/*
 * Converts a ScheduleSetting to the kind and chunk that omp_set_schedule takes, and reads the
 * runtime's current pair back into a setting. The state lives in the runtime and belongs to the
 * calling thread, so both calls must come from the same thread to agree. A nonmonotonic modifier
 * is not sent, so it cannot be read back.
 */
#include "benchmarks/runtime_schedule.h"

#include <omp.h>

namespace {

// The modifier travels in the kind's high bit (OpenMP 5.0).
constexpr unsigned monotonicBit = 0x80000000U;

}  // namespace

void applyScheduleSetting(const ScheduleSetting& setting) {
    unsigned kind = omp_sched_static;
    switch (setting.kind) {
        case ScheduleSetting::Kind::staticKind:
            kind = omp_sched_static;
            break;
        case ScheduleSetting::Kind::dynamicKind:
            kind = omp_sched_dynamic;
            break;
        case ScheduleSetting::Kind::guidedKind:
            kind = omp_sched_guided;
            break;
        case ScheduleSetting::Kind::autoKind:
            kind = omp_sched_auto;
            break;
    }
    if (setting.modifier == ScheduleSetting::Modifier::monotonic) kind |= monotonicBit;
    // Nonmonotonic is what the runtime assumes of a dynamic or guided loop
    // without a modifier; the call has no bit for it.
    omp_set_schedule(static_cast<omp_sched_t>(kind), setting.chunk);
}

ScheduleSetting appliedScheduleSetting() {
    omp_sched_t kind = omp_sched_static;
    int chunk = 0;
    omp_get_schedule(&kind, &chunk);
    ScheduleSetting setting;
    const unsigned bits = static_cast<unsigned>(kind);
    if ((bits & monotonicBit) != 0) setting.modifier = ScheduleSetting::Modifier::monotonic;
    // The modifier bit has to be masked off first: monotonic dynamic arrives as 0x80000002, which
    // matches no case until it is reduced to 2.
    switch (bits & ~monotonicBit) {
        case omp_sched_dynamic:
            setting.kind = ScheduleSetting::Kind::dynamicKind;
            break;
        case omp_sched_guided:
            setting.kind = ScheduleSetting::Kind::guidedKind;
            break;
        case omp_sched_auto:
            setting.kind = ScheduleSetting::Kind::autoKind;
            break;
        default:
            setting.kind = ScheduleSetting::Kind::staticKind;
            break;
    }
    // A chunk below 1 means the runtime's default size, and 0 is the one value used for it here.
    setting.chunk = chunk > 0 ? chunk : 0;
    return setting;
}
