#include <link.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/program_image.h"

namespace folvento {
namespace {

struct Search {
    std::uintptr_t address = 0;
    std::size_t length = 0;
    std::optional<std::uint64_t> offset;
};

// Only the main program's loaded segments (the first object listed), and only
// the part of a segment that comes from the file (not its zero-filled tail).
int findInMainProgram(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (search->address < start || search->address - start + search->length > segment.p_filesz) continue;
        search->offset = segment.p_offset + (search->address - start);
        break;
    }
    return 1;
}

bool sameBytes(const ReadOnlyFile& file, std::uint64_t offset, std::span<const std::byte> expected) {
    std::array<std::byte, 64> read{};
    auto got = file.readAt(offset, std::span(read).first(expected.size()));
    return got && *got == expected.size() && std::memcmp(read.data(), expected.data(), expected.size()) == 0;
}

}  // namespace

const bool ProgramImage::sendsFromFile = true;

std::shared_ptr<const ProgramImage> ProgramImage::open() {
    // The link names the running file even if it was replaced on disk since.
    auto file = ReadOnlyFile::open("/proc/self/exe");
    if (!file) return nullptr;
    return std::make_shared<ProgramImage>(std::make_shared<const ReadOnlyFile>(std::move(*file)));
}

std::optional<std::uint64_t> ProgramImage::offsetOf(std::span<const std::byte> bytes) const {
    if (bytes.empty()) return std::nullopt;
    Search search{reinterpret_cast<std::uintptr_t>(bytes.data()), bytes.size(), std::nullopt};
    dl_iterate_phdr(findInMainProgram, &search);
    if (!search.offset) return std::nullopt;
    // A cheap guard against a mapping that is not what it seems: both ends must match.
    const std::size_t probe = std::min<std::size_t>(64, bytes.size());
    if (!sameBytes(*file_, *search.offset, bytes.first(probe)) ||
        !sameBytes(*file_, *search.offset + bytes.size() - probe, bytes.last(probe)))
        return std::nullopt;
    return search.offset;
}

}  // namespace folvento
