#include "programs/setting_records.h"

#include <algorithm>
#include <cstddef>

#include "benchmarks/placement_record.h"
#include "benchmarks/runtime_schedule.h"
#include "benchmarks/wait_record.h"
#include "harness/aligned_floats.h"
#include "harness/placement_files.h"
#include "harness/result_files.h"

namespace {

// Long enough that a spinning thread's processor time stands far above the
// clock's tick, short enough to cost a study nothing.
constexpr double waitGapSeconds = 0.05;

}  // namespace

std::vector<const char*> settingRecordFiles(const SweepCommand& command) {
    std::vector<const char*> files{waitsFileFormat.fileName};
    if (command.vector || command.pi) files.push_back(placementFileFormat.fileName);
    return files;
}

void writeSettingRecords(const SweepCommand& command) {
    const Study& study = command.study;
    // The loops measured were the static ones unless the study varies the
    // schedule: the record's loop, which always takes the runtime's, is told
    // static so that it deals the iterations as they did.
    if (!study.runtimeSchedule) applyScheduleSetting(ScheduleSetting{});
    const int size = *std::max_element(study.sizes.begin(), study.sizes.end());
    if (command.vector || command.pi)
        writeHeaderLine(placementFileFormat.fileName, placementFileFormat);
    if (command.vector) {
        const auto length = static_cast<std::size_t>(size);
        AlignedFloats a = allocateAlignedFloats(length);
        AlignedFloats b = allocateAlignedFloats(length);
        AlignedFloats c = allocateAlignedFloats(length);
        std::fill(a.get(), a.get() + length, 1.0f);
        std::fill(b.get(), b.get() + length, 2.0f);
        for (const int nbThreads : study.teamSizes)
            appendPlacementRows(placementFileFormat.fileName, "vector", size, nbThreads,
                                recordVectorPlacement(a.get(), b.get(), c.get(), size, nbThreads));
    }
    if (command.pi) {
        for (const int nbThreads : study.teamSizes) {
            double som = 0;
            appendPlacementRows(placementFileFormat.fileName, "pi", size, nbThreads,
                                recordPiPlacement(size, 1.0 / size, nbThreads, som));
        }
    }
    writeHeaderLine(waitsFileFormat.fileName, waitsFileFormat);
    for (const int nbThreads : study.teamSizes)
        appendWaitRow(waitsFileFormat.fileName, nbThreads,
                      recordTeamWait(nbThreads, waitGapSeconds));
}
