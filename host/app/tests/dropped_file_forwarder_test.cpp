/*
 * Checks how a dropped path becomes a page event and, when the file can be served, an entry in the
 * slot shared with the forwarder. Forward sends the event and replaces the previous entry;
 * detailFor returns the JSON detail by itself. A refused drop still gets a detail, but one without
 * a url.
 */
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/dropped_file_forwarder.h"

namespace folvento {
namespace {

class DroppedFileForwarderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("dropped-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
    std::shared_ptr<server::DroppedFileSlot> slot_ = std::make_shared<server::DroppedFileSlot>();
    std::vector<std::pair<std::string, std::string>> events_;
    // Must stay below slot_ and events_: members are initialised in declaration order, and the
    // forwarder receives slot_ while it is being built.
    DroppedFileForwarder forwarder_{slot_, [this](const std::string& name, const std::string& detail) {
                                        events_.emplace_back(name, detail);
                                    }};
};

TEST_F(DroppedFileForwarderTest, a_dropped_file_becomes_fetchable_until_the_next_drop) {
    auto first = folder_ / "Factura \"1\".pdf";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // forwarder looks at the file.
    std::ofstream(first) << "%PDF-1.7 first";
    auto second = folder_ / "otra.pdf";
    std::ofstream(second) << "%PDF";

    forwarder_.forward(first);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].first, "folvento-archivo-soltado");
    // The 14 bytes are "%PDF-1.7" (8), a space and "first" (5). The number in the url is the one
    // the slot is asked for next, and the second drop gets 2.
    EXPECT_EQ(events_[0].second, R"({"name":"Factura \"1\".pdf","size":14,"url":"soltado/1"})");
    ASSERT_TRUE(slot_->find(1));
    EXPECT_EQ(slot_->find(1)->size, 14u);

    forwarder_.forward(second);
    EXPECT_EQ(events_[1].second, R"({"name":"otra.pdf","size":4,"url":"soltado/2"})");
    EXPECT_FALSE(slot_->find(1));
    EXPECT_TRUE(slot_->find(2));
}

TEST_F(DroppedFileForwarderTest, unreadable_and_oversized_drops_expose_nothing) {
    auto large = folder_ / "grande.pdf";
    int descriptor = ::open(large.c_str(), O_CREAT | O_WRONLY, 0600);
    // One byte above 100 * 1024 * 1024 = 104,857,600, set as a length without writing data.
    ASSERT_EQ(::ftruncate(descriptor, 104'857'601), 0);
    ::close(descriptor);

    EXPECT_EQ(forwarder_.detailFor(folder_ / "falta.pdf"), R"({"name":"falta.pdf","error":true})");
    EXPECT_EQ(forwarder_.detailFor(folder_), R"({"name":")" + folder_.filename().string() + R"(","error":true})");
    // Too large is not an error here: the detail gives the real size and leaves out the url,
    // whereas a missing file or a folder gives error true and no size.
    EXPECT_EQ(forwarder_.detailFor(large), R"({"name":"grande.pdf","size":104857601})");
    EXPECT_FALSE(slot_->find(1));
}

}  // namespace
}  // namespace folvento
