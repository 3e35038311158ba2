/*
 * Drives a ClipboardExport through begin, appendChunk, commit and cancel in a fresh temporary
 * folder, then checks the files it leaves, their contents and modes, and the failure texts it
 * returns. The fixture supplies two callbacks: one yields the cache folder, the other plays the
 * clipboard and records the file handed over. Tests make either callback fail by changing a
 * fixture member. A table runs the four operations from idle, from an open empty copy and from one
 * holding data. Separate tests take the size limits, a write that fails part-way, and the removal
 * of old copies, which begin triggers.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "clipboard/clipboard_export.h"

namespace folvento::clipboard {
namespace {
namespace fs = std::filesystem;

// Expected texts, compared character for character with what the exporter returns.
const std::string cannotPrepare = "No se pudo preparar el archivo.";
const std::string tooLarge = "El PDF supera los 150 MB.";
const std::string empty = "El archivo está vacío.";

// Packs up to three bytes into a 24-bit block and cuts it into four 6-bit indexes. Missing bytes
// count as zero, so the unused bits before the padding are zero, as the decoder requires.
std::string base64Of(const std::string& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t block = 0;
        for (std::size_t i = 0; i < 3; ++i)
            block = block << 8 | (i < count ? static_cast<unsigned char>(bytes[at + i]) : 0u);
        // A group of count bytes fills count + 1 characters and the rest are "=". The single byte
        // "A" (0x41) gives block 0x410000, indexes 16 and 16, hence "QQ==".
        for (std::size_t i = 0; i < 4; ++i) text += i <= count ? alphabet[(block >> (18 - 6 * i)) & 0x3F] : '=';
    }
    return text;
}

std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// lstat reports on a link itself instead of its target. The mask drops the file-type bits, leaving
// values such as 0600 to compare.
unsigned modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

struct Placement {
    void* owner;
    fs::path file;
    std::string contents;  // as the clipboard saw it
};

// The callbacks capture this and read the result members when they run, so a test can make a step
// fail after SetUp has already built the exporter.
class ClipboardExportTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "clipboard-export-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place, hence the mutable buffer that is
        // copied to cacheFolder afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        cacheFolder = pattern;
        exporter = makeExporter();
    }

    void TearDown() override {
        // The exporter goes first, because its destructor still deletes an unfinished copy inside
        // the folder removed below.
        exporter.reset();
        std::error_code ignored;
        fs::remove_all(cacheFolder, ignored);
    }

    std::unique_ptr<ClipboardExport> makeExporter() {
        return std::make_unique<ClipboardExport>(
            [this]() -> Result<fs::path> {
                if (!cacheFolderResult) return std::unexpected(cacheFolderResult.error());
                return cacheFolder;
            },
            [this](void* owner, const fs::path& file) -> Status {
                // The contents are read during the call, which shows whether the copy was complete
                // at the moment it was handed over.
                placements.push_back({owner, file, contentsOf(file)});
                return clipboardResult;
            });
    }

    fs::path shareFolder() const { return cacheFolder / "FolventoPDF" / "compartir"; }

    // Every file in every "copia-" folder.
    std::vector<fs::path> copies() const {
        std::vector<fs::path> found;
        std::error_code error;
        // With the error code, a share folder that does not exist yet yields an empty list. The
        // inner iterator has none and throws on a plain file, so this helper suits only a share
        // folder that holds nothing but folders.
        for (const auto& folder : fs::directory_iterator(shareFolder(), error))
            for (const auto& file : fs::directory_iterator(folder.path())) found.push_back(file.path());
        return found;
    }

    // A wrong count is recorded as a test failure without stopping the test; with no copy at all
    // the empty path avoids reading front() of an empty vector.
    fs::path onlyCopy() const {
        auto found = copies();
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? fs::path() : found.front();
    }

    fs::path cacheFolder;
    // Both statuses start as success, the default value of std::expected<void, Failure>.
    Status cacheFolderResult;
    Status clipboardResult;
    std::vector<Placement> placements;
    std::unique_ptr<ClipboardExport> exporter;
};

// Success maps to the empty string, so one comparison covers both the outcome and the wording.
std::string failureText(const Status& status) { return status ? std::string() : status.error().text(); }

// --- The state table: every operation in every state ---------------------

enum class State { idle, openEmpty, openFilling };
enum class Operation { begin, appendChunk, commit, cancel };

// One row: the starting state, the operation, and what must hold afterwards.
struct TransitionCase {
    State from;
    Operation operation;
    std::string failure;               // empty: success
    std::vector<std::uintmax_t> sizes;  // sizes of the copies on disk afterwards
    bool endsOpen;
    bool placedOnClipboard;
};

// GoogleTest prints the parameter of a failing row with this operator.
std::ostream& operator<<(std::ostream& out, const TransitionCase& c) {
    return out << "state " << static_cast<int>(c.from) << ", operation " << static_cast<int>(c.operation);
}

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class ExporterTransitionTest : public ClipboardExportTest, public testing::WithParamInterface<TransitionCase> {};

// Brings a new exporter into the starting state through its public calls, runs the operation, and
// compares the failure text, the files and the clipboard calls with the row.
TEST_P(ExporterTransitionTest, followsTheStateTable) {
    const TransitionCase& c = GetParam();
    fs::path earlierCopy;
    if (c.from != State::idle) {
        ASSERT_TRUE(exporter->begin("informe.pdf"));
        earlierCopy = onlyCopy();
    }
    // This state is reached through the previous step as well: begin first, then "ABC", so the
    // copy holds 3 bytes.
    if (c.from == State::openFilling) {
        ASSERT_TRUE(exporter->appendChunk("QUJD"));
    }

    Status result;
    switch (c.operation) {
        case Operation::begin: result = exporter->begin("informe.pdf"); break;
        case Operation::appendChunk: result = exporter->appendChunk("REVG"); break;
        case Operation::commit: result = exporter->commit(nullptr); break;
        // cancel reports nothing here, so result keeps its default success and matches the empty
        // failure text in the cancel rows.
        case Operation::cancel: exporter->cancel(); break;
    }
    EXPECT_EQ(failureText(result), c.failure);

    std::vector<std::uintmax_t> sizes;
    // The copy may still be open, so the sizes match only if appendChunk has got its bytes into
    // the file before it returns.
    for (const fs::path& copy : copies()) sizes.push_back(fs::file_size(copy));
    EXPECT_EQ(sizes, c.sizes);
    // The size alone could not tell a new empty copy from the old one, so the old path itself must
    // be gone. From idle there is no earlier path to check.
    if (c.operation == Operation::begin && !earlierCopy.empty()) {
        EXPECT_FALSE(fs::exists(earlierCopy)) << "the unfinished copy must go";
    }
    EXPECT_EQ(placements.size(), c.placedOnClipboard ? 1u : 0u);

    // Only an open copy takes another chunk.
    EXPECT_EQ(failureText(exporter->appendChunk("R0hJ")), c.endsOpen ? "" : cannotPrepare);
}

// Three states times four operations make twelve rows. Sizes follow from the chunks: "QUJD" leaves
// 3 bytes, "REVG" after it makes 6, and a new begin starts again at 0.
INSTANTIATE_TEST_SUITE_P(
    States, ExporterTransitionTest,
    testing::Values(
        TransitionCase{State::idle, Operation::begin, "", {0}, true, false},
        TransitionCase{State::idle, Operation::appendChunk, cannotPrepare, {}, false, false},
        TransitionCase{State::idle, Operation::commit, empty, {}, false, false},
        TransitionCase{State::idle, Operation::cancel, "", {}, false, false},
        TransitionCase{State::openEmpty, Operation::begin, "", {0}, true, false},
        TransitionCase{State::openEmpty, Operation::appendChunk, "", {3}, true, false},
        // An empty commit deletes nothing and keeps the copy open.
        TransitionCase{State::openEmpty, Operation::commit, empty, {0}, true, false},
        TransitionCase{State::openEmpty, Operation::cancel, "", {}, false, false},
        TransitionCase{State::openFilling, Operation::begin, "", {0}, true, false},
        TransitionCase{State::openFilling, Operation::appendChunk, "", {6}, true, false},
        // The committed copy stays on disk for the clipboard.
        TransitionCase{State::openFilling, Operation::commit, "", {3}, false, true},
        TransitionCase{State::openFilling, Operation::cancel, "", {}, false, false}));

// --- Begin ------------------------------------------------------------------

TEST_F(ClipboardExportTest, beginCreatesAPrivateCopyWithTheCleanedName) {
    ASSERT_TRUE(exporter->begin("Factura 03/2024.pdf"));

    const fs::path copy = onlyCopy();
    EXPECT_EQ(copy.filename(), "Folvento - Factura 03_2024.pdf");
    EXPECT_TRUE(std::regex_match(copy.parent_path().filename().string(), std::regex("copia-[0-9]+")));
    EXPECT_EQ(copy.parent_path().parent_path(), shareFolder());
    // Each folder level the exporter makes is open to the owner alone, and the file is readable
    // and writable by the owner alone.
    EXPECT_EQ(modeOf(cacheFolder / "FolventoPDF"), 0700u);
    EXPECT_EQ(modeOf(shareFolder()), 0700u);
    EXPECT_EQ(modeOf(copy.parent_path()), 0700u);
    EXPECT_EQ(modeOf(copy), 0600u);
}

TEST_F(ClipboardExportTest, eachShareGetsAFolderOfItsOwn) {
    ASSERT_TRUE(exporter->begin("a.pdf"));
    ASSERT_TRUE(exporter->appendChunk("QUJD"));
    // The commit matters: without it the second begin would delete the first copy and only one
    // would be left.
    ASSERT_TRUE(exporter->commit(nullptr));
    ASSERT_TRUE(exporter->begin("a.pdf"));

    const auto found = copies();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NE(found[0].parent_path(), found[1].parent_path());
    EXPECT_EQ(found[0].filename(), found[1].filename());
}

TEST_F(ClipboardExportTest, beginFailsWithTheCacheFolderFailureAndLeavesTheExporterIdle) {
    ASSERT_TRUE(exporter->begin("a.pdf"));
    // Set after a successful begin, so that the next one has an unfinished copy to drop before it
    // asks for the cache folder.
    cacheFolderResult = fail("no hay carpeta de caché");

    EXPECT_EQ(failureText(exporter->begin("b.pdf")), "no hay carpeta de caché");
    EXPECT_TRUE(copies().empty()) << "the earlier unfinished copy is dropped first";
    EXPECT_EQ(failureText(exporter->appendChunk("QUJD")), cannotPrepare);
}

TEST_F(ClipboardExportTest, beginFailsWithThePlatformTextWhenTheShareFolderCannotBeMade) {
    // A regular file in the place of the first folder makes the creation fail with ENOTDIR. The
    // expected text names that path, not the share folder below it.
    std::ofstream(cacheFolder / "FolventoPDF") << "a file where the folder should be";

    EXPECT_EQ(failureText(exporter->begin("a.pdf")),
              (cacheFolder / "FolventoPDF").string() + ": Not a directory");
    EXPECT_EQ(failureText(exporter->appendChunk("QUJD")), cannotPrepare);
}

// --- Chunks -------------------------------------------------------------------

TEST_F(ClipboardExportTest, chunksAreWrittenInOrderAndCommittedToTheClipboard) {
    std::string whole;
    // As 7 and 256 share no factor, the 768 bytes run through all 256 byte values three times,
    // zero and those above 0x7F included.
    for (int i = 0; i < 256 * 3; ++i) whole.push_back(static_cast<char>(i * 7));
    ASSERT_TRUE(exporter->begin("datos.pdf"));
    // 100 is not a multiple of 3, so the seven full chunks end in "==" and the last one, 68 bytes,
    // in "=". Each chunk must therefore be decoded by itself.
    for (std::size_t at = 0; at < whole.size(); at += 100) ASSERT_TRUE(exporter->appendChunk(base64Of(whole.substr(at, 100))));

    // Only the address is used, to show that commit passes the owner through unchanged.
    int window = 0;
    ASSERT_TRUE(exporter->commit(&window));

    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0].owner, &window);
    EXPECT_EQ(placements[0].file.filename(), "Folvento - datos.pdf");
    EXPECT_EQ(placements[0].contents, whole);
    EXPECT_EQ(contentsOf(placements[0].file), whole) << "the copy stays where the clipboard points";
}

TEST_F(ClipboardExportTest, aChunkOfExactly360000CharactersIsTheLongestAccepted) {
    ASSERT_TRUE(exporter->begin("a.pdf"));
    // Four characters carry three bytes, so 360,000 characters decode to 270,000, here all zero
    // because "A" is index 0.
    ASSERT_TRUE(exporter->appendChunk(std::string(360'000, 'A')));
    EXPECT_EQ(fs::file_size(onlyCopy()), 270'000u);

    // Refused for its length before it is decoded (360,001 is no Base64 length).
    EXPECT_EQ(failureText(exporter->appendChunk(std::string(360'001, 'A'))), cannotPrepare);
    EXPECT_EQ(fs::file_size(onlyCopy()), 270'000u);
}

TEST_F(ClipboardExportTest, anInvalidChunkIsRefusedWithItsPositionAndWritesNothing) {
    ASSERT_TRUE(exporter->begin("a.pdf"));
    ASSERT_TRUE(exporter->appendChunk("QUJD"));

    // The "-" is the seventh character. The four valid characters before it would decode to "ABC",
    // but a chunk is written whole or not at all.
    EXPECT_EQ(failureText(exporter->appendChunk("QUJDRE-G")), "Texto Base64 no válido en el carácter 7.");
    EXPECT_EQ(contentsOf(onlyCopy()), "ABC");
    ASSERT_TRUE(exporter->appendChunk("REVG")) << "the copy stays open";
    EXPECT_EQ(contentsOf(onlyCopy()), "ABCDEF");
}

TEST_F(ClipboardExportTest, aCopyReachesExactly150MegabytesAndNotOneByteMore) {
    ASSERT_TRUE(exporter->begin("grande.pdf"));
    const std::string fullChunk(360'000, 'A');  // 270,000 zero bytes
    std::int64_t written = 0;
    // The strict comparison stops with 1 to 270,000 bytes still to go, so the rest, one byte less
    // than that, always fits a single chunk.
    while (written + 270'000 < maximumCopyBytes) {
        ASSERT_TRUE(exporter->appendChunk(fullChunk));
        written += 270'000;
    }
    const std::string rest(static_cast<std::size_t>(maximumCopyBytes - written - 1), '\0');
    ASSERT_TRUE(exporter->appendChunk(base64Of(rest)));
    const fs::path copy = onlyCopy();
    ASSERT_EQ(fs::file_size(copy), static_cast<std::uintmax_t>(maximumCopyBytes - 1));

    // Two bytes would pass the limit: refused whole.
    EXPECT_EQ(failureText(exporter->appendChunk("AAA=")), tooLarge);
    EXPECT_EQ(fs::file_size(copy), static_cast<std::uintmax_t>(maximumCopyBytes - 1));
    ASSERT_TRUE(exporter->appendChunk("AA=="));
    EXPECT_EQ(failureText(exporter->appendChunk("AA==")), tooLarge);

    ASSERT_TRUE(exporter->commit(nullptr));
    EXPECT_EQ(fs::file_size(copy), static_cast<std::uintmax_t>(maximumCopyBytes));
}

// A soft file-size limit makes the next write fail part-way (EFBIG), the way
// a full disk would.
class FileSizeLimit {
public:
    // The limit applies to the whole process. Only the soft limit is lowered, so the destructor
    // may raise it again without privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process; once it is ignored, the write returns EFBIG
        // instead.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        // The handler comes back after the limit, so no write can meet the low limit with the
        // default action in force.
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(ClipboardExportTest, aFailedWriteLeavesTheCopyAsItWas) {
    ASSERT_TRUE(exporter->begin("a.pdf"));
    const std::string first(600, 'x');
    const std::string second(600, 'y');
    {
        // The first 600 bytes fit under 1000. The second 600 can get only 400 bytes in before the
        // failure, and those must be cut off again.
        FileSizeLimit limit(1000);
        ASSERT_TRUE(exporter->appendChunk(base64Of(first)));
        const std::string text = failureText(exporter->appendChunk(base64Of(second)));
        EXPECT_EQ(text, onlyCopy().string() + ": File too large");
        EXPECT_EQ(contentsOf(onlyCopy()), first) << "the part written before the failure is cut off";
    }
    // The same chunk is sent again and must land at byte 600. Written at byte 1000, it would leave
    // a gap of 400 zero bytes and the final comparison would fail.
    ASSERT_TRUE(exporter->appendChunk(base64Of(second)));
    ASSERT_TRUE(exporter->commit(nullptr));
    EXPECT_EQ(placements.at(0).contents, first + second);
}

// --- Commit and cancel ---------------------------------------------------------

TEST_F(ClipboardExportTest, aClipboardFailureDeletesTheCopyAndPassesItsText) {
    clipboardResult = fail("El portapapeles está ocupado. Inténtalo de nuevo.");
    ASSERT_TRUE(exporter->begin("a.pdf"));
    ASSERT_TRUE(exporter->appendChunk("QUJD"));
    const fs::path copy = onlyCopy();

    EXPECT_EQ(failureText(exporter->commit(nullptr)), "El portapapeles está ocupado. Inténtalo de nuevo.");
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(copy.parent_path())) << "its folder waits for a later tidy";
    // The failed commit also closed the copy, so a second one answers as it does from idle.
    EXPECT_EQ(failureText(exporter->commit(nullptr)), empty);
}

TEST_F(ClipboardExportTest, theEndOfTheExporterDeletesAnUnfinishedCopy) {
    ASSERT_TRUE(exporter->begin("a.pdf"));
    ASSERT_TRUE(exporter->appendChunk("QUJD"));
    // Neither commit nor cancel was called, so the deletion must come from the destructor.
    exporter.reset();
    EXPECT_TRUE(copies().empty());
}

// --- Tidy ------------------------------------------------------------------------

void setModifiedHoursAgo(const fs::path& path, double hours) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec when{now.tv_sec - static_cast<time_t>(hours * 3600), 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void makeFile(const fs::path& path) { std::ofstream(path) << "x"; }

TEST_F(ClipboardExportTest, beginRemovesOnlyCopiesOlderThan48Hours) {
    ASSERT_TRUE(fs::create_directories(shareFolder()));
    const fs::path share = shareFolder();
    const fs::path outside = cacheFolder / "elsewhere";
    fs::create_directories(outside);
    makeFile(outside / "ajeno.pdf");

    struct Entry {
        std::string name;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        double hoursAgo;
    };
    // Each row varies one condition of the tidy: the folder's name, its age, or what lies in it.
    // 48.1 hours is about six minutes past the limit.
    const std::vector<Entry> entries = {
        {"copia-1", {"Folvento - a.pdf", "b.pdf"}, {}, 49},
        {"copia-2", {"Folvento - a.pdf", "notas.txt"}, {}, 49},
        {"copia-3", {"MAYUSCULAS.PDF"}, {}, 49},
        {"copia-4", {}, {"sub.pdf"}, 49},
        {"copia-5", {"Folvento - a.pdf"}, {}, 47},
        {"copia-6", {}, {}, 48.1},
        {"otra-1", {"Folvento - a.pdf"}, {}, 49},
    };
    for (const Entry& entry : entries) {
        fs::create_directory(share / entry.name);
        for (const auto& file : entry.files) makeFile(share / entry.name / file);
        for (const auto& folder : entry.folders) fs::create_directory(share / entry.name / folder);
        // The time is set after the folder is filled, since creating an entry in it would make its
        // modification time current again.
        setModifiedHoursAgo(share / entry.name, entry.hoursAgo);
    }
    makeFile(share / "copia-archivo.pdf");
    setModifiedHoursAgo(share / "copia-archivo.pdf", 49);
    fs::create_directory_symlink(outside, share / "copia-enlace");
    setModifiedHoursAgo(share / "copia-enlace", 49);
    // The target is made old too, so its age cannot be what saves ajeno.pdf if the link were
    // followed.
    setModifiedHoursAgo(outside, 49);

    ASSERT_TRUE(exporter->begin("nuevo.pdf"));

    EXPECT_FALSE(fs::exists(share / "copia-1"));
    EXPECT_FALSE(fs::exists(share / "copia-2" / "Folvento - a.pdf"));
    EXPECT_TRUE(fs::exists(share / "copia-2" / "notas.txt")) << "another kind of file keeps its folder";
    EXPECT_TRUE(fs::exists(share / "copia-3" / "MAYUSCULAS.PDF")) << "only \".pdf\" in lower case";
    EXPECT_TRUE(fs::exists(share / "copia-4" / "sub.pdf")) << "folders are never removed from inside";
    EXPECT_TRUE(fs::exists(share / "copia-5" / "Folvento - a.pdf")) << "47 hours is young";
    EXPECT_FALSE(fs::exists(share / "copia-6")) << "an empty old folder goes";
    EXPECT_TRUE(fs::exists(share / "otra-1" / "Folvento - a.pdf"));
    EXPECT_TRUE(fs::exists(share / "copia-archivo.pdf")) << "only folders are tidied";
    EXPECT_TRUE(fs::exists(outside / "ajeno.pdf")) << "links are not followed";
    EXPECT_TRUE(fs::is_symlink(share / "copia-enlace"));
}

}  // namespace
}  // namespace folvento::clipboard
