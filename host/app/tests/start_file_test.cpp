/*
 * Checks what openStartFile makes of the path given at start-up: no file, an opened file with its
 * name, size and time, or an error in the user's words. The cases sit on both sides of the size
 * limit and include things that are not regular files. The fixture creates large files by length
 * alone, in a folder named after the process.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/start_file.h"

namespace folvento {
namespace {

class StartFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("start-file-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Sparse, so the 100 MB edge costs no disk.
    std::string fileOfSize(const std::string& name, off_t size) {
        auto path = folder_ / name;
        int descriptor = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
        // does not compile in a function that returns a string.
        EXPECT_GE(descriptor, 0);
        EXPECT_EQ(::ftruncate(descriptor, size), 0);
        ::close(descriptor);
        return path.string();
    }

    std::filesystem::path folder_;
};

TEST_F(StartFileTest, empty_path_means_no_start_file) {
    auto result = openStartFile("");
    ASSERT_TRUE(result);
    // Two layers: the result succeeded, and the optional inside it is empty. An empty path is thus
    // not reported as a failure.
    EXPECT_FALSE(result->has_value());
}

TEST_F(StartFileTest, a_file_of_exactly_100_mb_is_accepted_with_its_information) {
    // 100 * 1024 * 1024 bytes, the largest size still accepted; the next test uses one byte more.
    auto path = fileOfSize("Informe final.pdf", 104'857'600);
    auto result = openStartFile(path);
    ASSERT_TRUE(result) << result.error().text();
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->baseName, "Informe final.pdf");
    EXPECT_EQ((*result)->size, 104'857'600u);
    // The expected time is read back from the file system, since the test cannot know in which
    // second the file was written.
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ((*result)->modifiedUnixSeconds, status.st_mtim.tv_sec);
}

TEST_F(StartFileTest, irregular_or_oversized_files_are_refused_with_one_text) {
    auto oversized = fileOfSize("grande.pdf", 104'857'601);
    // A plain blocking open of a FIFO for reading waits until a writer appears, so opening it that
    // way would make this case hang rather than fail.
    auto fifo = (folder_ / "tubo.pdf").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {oversized, folder_.string(), fifo, std::string("/dev/null")}) {
        auto result = openStartFile(path);
        ASSERT_FALSE(result) << path;
        EXPECT_EQ(result.error().text(), "Selecciona un archivo PDF de hasta 100 MB.") << path;
    }
}

TEST_F(StartFileTest, a_missing_file_names_the_path_and_the_reason) {
    auto path = (folder_ / "no-existe.pdf").string();
    auto result = openStartFile(path);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().text().starts_with("No se pudo abrir el PDF: ")) << result.error().text();
    EXPECT_NE(result.error().text().find(path), std::string::npos);
    // Matches the system's English wording, which is what the default C locale gives.
    EXPECT_NE(result.error().text().find("No such file"), std::string::npos);
}

}  // namespace
}  // namespace folvento
