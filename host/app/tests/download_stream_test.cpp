/*
 * Drives a DownloadStream through begin, appendChunk, commit and cancel against a real temporary
 * folder, and checks both the files left there and the events reported. The fixture hands the
 * stream two callbacks, one that supplies the folder and one that records events, so a test can
 * compare the disk with what the page would be told. An unfinished file belongs to the stream from
 * begin on: cancel, another begin, a bad piece or destruction deletes it. Commit gives the file up
 * and is the step that reports it.
 */
#include "app/download_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "core/json_text.h"
#include "core/path_text.h"

namespace folvento {
namespace {
namespace fs = std::filesystem;

const std::string notStarted = "No hay ningún archivo en curso. Vuelve a intentarlo.";

struct Event {
    std::string name;
    std::string detail;
};

// Binary mode matters on Windows, where text mode would turn CR LF pairs into single line feeds
// and the comparison would no longer be byte for byte.
std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DownloadStreamTest : public testing::Test {
protected:
    void SetUp() override {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        // The clock's tick count sets the folders of different tests apart. If a name did clash,
        // create_directory would return false and the setup would fail rather than run among
        // another test's files.
        folder = fs::temp_directory_path() / ("download-stream-" + std::to_string(stamp));
        ASSERT_TRUE(fs::create_directory(folder));
    }
    void TearDown() override {
        stream.cancel();  // Windows deletes no folder with a file open in it
        fs::remove_all(folder);
    }

    std::vector<std::string> filesInFolder() const {
        std::vector<std::string> names;
        // A directory iterator gives entries in no specified order, so the names are sorted before
        // a test compares them with a fixed list.
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(utf8FromPath(entry.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
    std::vector<Event> events;
    // Both callbacks read the fixture through this when called, so the folder chosen later in
    // SetUp is the one used. Declared last, the stream is destroyed first, while folder and events
    // still exist.
    DownloadStream stream{[this]() -> Result<fs::path> { return folder; },
                          [this](const std::string& name, const std::string& detail) { events.push_back({name, detail}); }};
};

TEST_F(DownloadStreamTest, writesThePiecesInOrderUnderAFreeNameAndReportsAsADownload) {
    std::ofstream(folder / "Informe_jpg.zip") << "older";
    ASSERT_TRUE(stream.begin("Informe_jpg.zip"));
    EXPECT_TRUE(events.empty());
    // The pieces decode separately to 3, 3, 0 and 2 bytes, which makes the 8 bytes expected below.
    // The empty piece must succeed and add nothing.
    for (const char* piece : {"UEsD", "BAoA", "", "AAA="}) ASSERT_TRUE(stream.appendChunk(piece)) << piece;
    ASSERT_TRUE(stream.commit());

    const fs::path saved = folder / "Informe_jpg (1).zip";
    // The explicit length 8 keeps the three trailing NUL bytes, at which a plain C string would
    // stop.
    EXPECT_EQ(contentsOf(saved), std::string("PK\x03\x04\x0a\x00\x00\x00", 8));
    EXPECT_EQ(contentsOf(folder / "Informe_jpg.zip"), "older");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "folvento-descarga");
    // The name is the one given to begin, while the path carries the " (1)" added because the
    // plain name was taken.
    EXPECT_EQ(events[0].detail, "{\"name\":\"Informe_jpg.zip\",\"path\":" + jsonString(utf8FromPath(saved)) + "}");
    // Once committed, the file is no longer the stream's to cancel.
    stream.cancel();
    EXPECT_TRUE(fs::exists(saved));
}

TEST_F(DownloadStreamTest, theFileNameFollowsTheDownloadRulesWhileTheReportKeepsThePagesName) {
    ASSERT_TRUE(stream.begin("a/b.zip"));
    ASSERT_TRUE(stream.appendChunk("eA=="));
    ASSERT_TRUE(stream.commit());
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"a_b.zip"});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].detail, "{\"name\":\"a/b.zip\",\"path\":" + jsonString(utf8FromPath(folder / "a_b.zip")) + "}");
}

TEST_F(DownloadStreamTest, cancelAndAnotherBeginDeleteTheUnfinishedFile) {
    ASSERT_TRUE(stream.begin("x.zip"));
    ASSERT_TRUE(stream.appendChunk("eA=="));
    stream.cancel();
    EXPECT_TRUE(filesInFolder().empty());

    ASSERT_TRUE(stream.begin("x.zip"));
    // No cancel comes between the two calls: the second begin itself has to drop x.zip before
    // y.zip is started.
    ASSERT_TRUE(stream.begin("y.zip"));
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"y.zip"});
    {
        // The inner scope ends this stream without commit or cancel, so its destructor is what
        // must delete z.zip before the folder is listed again.
        DownloadStream ending{[this]() -> Result<fs::path> { return folder; }, [](const std::string&, const std::string&) {}};
        ASSERT_TRUE(ending.begin("z.zip"));
    }
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"y.zip"});
    EXPECT_TRUE(events.empty());
}

TEST_F(DownloadStreamTest, callsOutsideAStreamFailWithTheUsersText) {
    auto committed = stream.commit();
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().text(), notStarted);
    auto appended = stream.appendChunk("eA==");
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error().text(), notStarted);

    ASSERT_TRUE(stream.begin("x.zip"));
    // A stream that received no piece can still be committed, and it accounts for the single event
    // counted at the end; the refused commits add none.
    ASSERT_TRUE(stream.commit());
    committed = stream.commit();
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().text(), notStarted);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(DownloadStreamTest, aBadPieceEndsTheStreamAndDeletesItsFile) {
    ASSERT_TRUE(stream.begin("x.zip"));
    ASSERT_TRUE(stream.appendChunk("eA=="));
    // The space is outside the base64 alphabet. The failure ends the whole stream, not just this
    // piece, so the commit below is refused although an earlier piece was good.
    ASSERT_FALSE(stream.appendChunk("e A=="));
    EXPECT_TRUE(filesInFolder().empty());
    EXPECT_FALSE(stream.commit());
    EXPECT_TRUE(events.empty());
}

TEST_F(DownloadStreamTest, aMissingFolderFailsWithTheFolderSourcesText) {
    DownloadStream homeless{[]() -> Result<fs::path> { return fail("«/x» no es una carpeta."); },
                            [](const std::string&, const std::string&) {}};
    auto begun = homeless.begin("x.zip");
    ASSERT_FALSE(begun);
    EXPECT_EQ(begun.error().text(), "«/x» no es una carpeta.");
    // The folder source still returns this path, so the failure now comes from creating the file
    // and carries the stream's own text instead of the source's. TearDown copes, since remove_all
    // accepts a missing folder.
    fs::remove(folder);
    begun = stream.begin("x.zip");
    ASSERT_FALSE(begun);
    EXPECT_EQ(begun.error().text(), "No se pudo crear el archivo en «" + utf8FromPath(folder) + "».");
}

}  // namespace
}  // namespace folvento
