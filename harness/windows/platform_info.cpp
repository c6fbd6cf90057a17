/*
 * Describes the machine and the process's surroundings: environment, processor count and model,
 * host name and caches. Text that Windows returns in UTF-16 passes through utf8Of, and a name that
 * cannot be read becomes "unknown". The cache list turns each processor mask into both a count and
 * a readable list.
 */
#include "harness/platform_info.h"

#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

std::string utf8Of(const std::wstring& text) {
    if (text.empty()) return std::string();
    // The first call only measures. Passing the size explicitly keeps a terminator out of the
    // count.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string converted(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(),
                        length, nullptr, nullptr);
    return converted;
}

// The processors of a mask as a list such as "0-1,4".
std::string processorList(ULONG_PTR mask) {
    // Mask 0x13 has bits 0, 1 and 4 set: the run from 0 extends to 1 and gives "0-1", then 4
    // stands alone.
    std::string list;
    const int nbBits = static_cast<int>(sizeof mask * 8);
    for (int first = 0; first < nbBits; ++first) {
        if ((mask >> first & 1) == 0) continue;
        int last = first;
        while (last + 1 < nbBits && (mask >> (last + 1) & 1) != 0) ++last;
        if (!list.empty()) list += ",";
        list += std::to_string(first);
        if (last > first) list += "-" + std::to_string(last);
        // The loop's increment resumes at last + 1, which is clear or past the end, so no
        // processor is listed twice.
        first = last;
    }
    return list;
}

int bitCount(ULONG_PTR mask) {
    int count = 0;
    for (; mask != 0; mask >>= 1) count += static_cast<int>(mask & 1);
    return count;
}

int kindOrder(char kind) { return kind == 'd' ? 0 : kind == 'i' ? 1 : 2; }

}  // namespace

std::vector<std::string> environmentVariables() {
    std::vector<std::string> variables;
    // _environ itself can be null in a program with a wide entry point.
    for (char** entry = _environ; entry != nullptr && *entry != nullptr; ++entry)
        variables.emplace_back(*entry);
    return variables;
}

// The Windows build links the OpenMP runtime statically.
std::string openmpRuntimeName() { return "linked into the executable"; }

int machineProcessorCount() {
    // Counting across all groups matters beyond 64 logical processors, where one group holds only
    // part of them.
    return static_cast<int>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
}

std::string hostName() {
    wchar_t name[256];
    // This size is in characters, while the registry call in processorModel takes bytes.
    DWORD length = sizeof name / sizeof name[0];
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &length) || length == 0)
        return "unknown";
    return utf8Of(std::wstring(name, length));
}

std::string processorModel() {
    wchar_t name[256];
    DWORD size = sizeof name;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                     L"ProcessorNameString", RRF_RT_REG_SZ, nullptr, name,
                     &size) != ERROR_SUCCESS) {
        return "unknown";
    }
    // RegGetValueW guarantees the terminator that this constructor relies on.
    std::wstring model(name);
    // Some makers pad the name with blanks.
    const auto first = model.find_first_not_of(L' ');
    if (first == std::wstring::npos) return "unknown";
    // For two blanks, "AB" and one blank, first is 2 and the last non-blank 3, so two characters
    // remain.
    model = model.substr(first, model.find_last_not_of(L' ') - first + 1);
    const std::string converted = utf8Of(model);
    return converted.empty() ? "unknown" : converted;
}

std::vector<CacheLevel> processorCaches() {
    DWORD length = 0;
    // This call is meant to fail: it only stores the bytes needed in length.
    GetLogicalProcessorInformation(nullptr, &length);
    if (length == 0) return {};
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries(
        length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (!GetLogicalProcessorInformation(entries.data(), &length)) return {};
    // The second call sets length to the bytes really written, so surplus entries are dropped.
    entries.resize(length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));

    std::vector<CacheLevel> caches;
    for (const auto& entry : entries) {
        // Every core's caches are listed: keep those of processor 0.
        if (entry.Relationship != RelationCache || (entry.ProcessorMask & 1) == 0) continue;
        CacheLevel cache;
        cache.level = entry.Cache.Level;
        switch (entry.Cache.Type) {
            case CacheData:
                cache.kind = 'd';
                break;
            case CacheInstruction:
                cache.kind = 'i';
                break;
            case CacheUnified:
                cache.kind = 'u';
                break;
            default:
                // Inside the switch, continue moves on to the next entry, so a cache of another
                // type is never added.
                continue;
        }
        cache.sizeKiB = entry.Cache.Size / 1024;
        // A cache shared by processors 0 and 1 has mask 3, giving 2 and "0-1".
        cache.nbSharing = bitCount(entry.ProcessorMask);
        cache.sharedBy = processorList(entry.ProcessorMask);
        caches.push_back(cache);
    }
    // Within a level, data comes before instruction and unified last.
    std::sort(caches.begin(), caches.end(), [](const CacheLevel& a, const CacheLevel& b) {
        return a.level != b.level ? a.level < b.level : kindOrder(a.kind) < kindOrder(b.kind);
    });
    return caches;
}
