// The real server on loopback with the compiled-in tree: framing, keep-alive,
// the header deadline, and closing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "assets/asset_tree.h"
#include "core/program_image.h"
#include "server/asset_server.h"
#include "server/run_token.h"
#include "test_files.h"
#include "test_http_client.h"

namespace folvento::server {
namespace {
namespace http = boost::beast::http;
using namespace std::chrono_literals;
using testing::Response;
using testing::TestConnection;
using testing::requestText;
using Clock = std::chrono::steady_clock;

// Larger than what loopback socket buffers hold, so a paused reader stalls the writer.
constexpr std::uint64_t kLargeFileBytes = 48 << 20;

// The length comes from the span, so zero bytes inside a file are kept and the result compares
// byte for byte with a received body.
std::string asText(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Each test gets its own fixture, so its own port, token and folder. Nothing runs until
// startServer is called, which lets a test set startFile first.
class AssetServerTest : public ::testing::Test {
protected:
    // Set startFile before calling this: it is copied into the config here, and a later change to
    // the member does not reach the running server. The return type has to stay void for the
    // ASSERT macros.
    void startServer(ConnectionLimits limits = {}, std::shared_ptr<const ProgramImage> programImage = nullptr) {
        auto listener = LoopbackListener::open();
        ASSERT_TRUE(listener.has_value()) << listener.error().text();
        auto token = drawRunToken();
        ASSERT_TRUE(token.has_value());
        // Read before the listener is moved into the server below. Tests use this text both to
        // connect and as the Host they send.
        address = listener->address();
        // With a token of abc the prefix is /abc/, so get("estado") asks for /abc/estado and
        // get("") for the prefix alone.
        prefix = "/" + *token + "/";
        ServerConfig config;
        config.address = address;
        config.urlPrefix = prefix;
        // The server gets a pointer to the fixture's own queue, so a test can wait on the same
        // object the server reports to. The queue has to outlive the server.
        config.closeRequests = &closeRequests;
        config.startFile = startFile;
        config.limits = limits;
        config.programImage = std::move(programImage);
        auto created = AssetServer::create(std::move(config), std::move(*listener));
        ASSERT_TRUE(created.has_value()) << created.error().text();
        server = std::move(*created);
        ASSERT_TRUE(server->start().has_value());
    }

    // Each line in extraLines has to bring its own CRLF, as the callers' "Range: bytes=4990-\r\n"
    // does.
    std::string get(std::string_view relative, std::string_view extraLines = {}) {
        return requestText("GET", prefix + std::string(relative), address, extraLines);
    }

    testing::TempFolder folder;
    std::optional<ServedFile> startFile;
    CloseRequestQueue closeRequests;
    std::string address;
    std::string prefix;
    // Declared last, so it is destroyed first, while the queue it points to and the folder holding
    // the document still exist. Keep it below them.
    std::unique_ptr<AssetServer> server;
};

TEST_F(AssetServerTest, the_listener_is_on_loopback_with_a_port_of_its_own) {
    auto first = LoopbackListener::open();
    auto second = LoopbackListener::open();
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_TRUE(first->address().starts_with("127.0.0.1:"));
    // Port 0 is what a program binds to let the system choose, so the address has to be read back
    // from the bound socket and not from the request.
    EXPECT_NE(first->address(), "127.0.0.1:0");
    EXPECT_NE(first->address(), second->address());
    // Closing twice has to be harmless. The closed listener is then offered to create, which has
    // to report failure through its result.
    first->close();
    first->close();
    EXPECT_FALSE(AssetServer::create(ServerConfig{}, std::move(*first)).has_value());
}

// Three requests share one connection, so each later answer also shows that the one before it was
// framed exactly. A byte too many or too few would spoil the next parse.
TEST_F(AssetServerTest, serves_the_compiled_in_tree_on_a_kept_alive_connection) {
    startServer();
    TestConnection connection(address);
    auto index = assets::find("index.html");
    ASSERT_TRUE(index.has_value());

    ASSERT_TRUE(connection.send(get("")));
    auto page = connection.receive();
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->result(), http::status::ok);
    EXPECT_EQ((*page)[http::field::content_type], "text/html; charset=utf-8");
    EXPECT_EQ((*page)[http::field::cache_control], "no-store");
    EXPECT_EQ(page->body(), asText(*index));
    EXPECT_TRUE(page->keep_alive());

    // A library notice lies in the tree but is never delivered.
    ASSERT_TRUE(assets::find("vendor/ocr/worker.min.js.LICENSE.txt").has_value());
    ASSERT_TRUE(connection.send(get("vendor/ocr/worker.min.js.LICENSE.txt")));
    auto notice = connection.receive();
    ASSERT_TRUE(notice.has_value());
    // The lookup just before proves the file is in the tree, so this 404 comes from a refusal and
    // not from a missing file.
    EXPECT_EQ(notice->result(), http::status::not_found);
    EXPECT_EQ(notice->body(), "404 page not found\n");

    ASSERT_TRUE(connection.send(requestText("GET", prefix, "localhost:" + address.substr(10))));
    auto foreign = connection.receive();
    ASSERT_TRUE(foreign.has_value());
    EXPECT_EQ(foreign->result(), http::status::not_found);
    EXPECT_EQ(foreign->count("Content-Security-Policy"), 0u);
}

TEST_F(AssetServerTest, files_of_the_compiled_tree_are_found_by_their_addresses) {
    startServer();
    TestConnection connection(address);
    // Each pair holds what follows the prefix and the tree file expected back; a pair without a
    // file expects 404. The third target would name a real file if its dot segments were resolved,
    // so its 404 shows that they are not.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "index.html"},                                          // the prefix itself: the reader page
        {"tools/fotos/jszip.min.js?v=2", "tools/fotos/jszip.min.js"},  // the query is not part of the path
        {"tools/fotos/../fotos/jszip.min.js", ""},
        {"vendor/cmaps", ""},                                        // a folder is no file
        {"vendor/cmaps/", ""},                                       // and has no index.html
        {"vendor/cmaps/LICENSE", ""},                                // licence notices are never served
    };
    // All targets go over one connection, so a 404 must also leave it usable for the next request.
    for (const auto& [target, file] : cases) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(connection.send(get(target)));
        auto answer = connection.receive();
        ASSERT_TRUE(answer.has_value());
        if (file.empty()) {
            EXPECT_EQ(answer->result(), http::status::not_found);
        } else {
            EXPECT_EQ(answer->result(), http::status::ok);
            EXPECT_EQ(answer->body(), asText(*assets::find(file)));
        }
    }
}

TEST_F(AssetServerTest, head_and_bodies_keep_the_connection_in_step) {
    startFile = testing::makeServedFile(folder.path() / "doc.pdf", testing::patternBytes(0, 5000));
    startServer();
    TestConnection connection(address);

    ASSERT_TRUE(connection.send(requestText("HEAD", prefix + "documento", address)));
    // The answer to HEAD announces 5000 bytes but must send none. Bytes sent anyway would be taken
    // for the start of the next answer on this connection.
    auto head = connection.receive(true);
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ((*head)[http::field::content_length], "5000");
    EXPECT_EQ((*head)[http::field::accept_ranges], "bytes");

    // A request body, though unused, is read past rather than taken for the next request.
    ASSERT_TRUE(connection.send(requestText("POST", prefix + "cerrar", address,
                                            "Origin: http://" + address + "\r\nContent-Length: 5\r\n") +
                                "hello"));
    // Were the five body bytes left in the stream, the next request would begin with helloGET and
    // the range test below would fail.
    auto closed = connection.receive();
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(closed->result(), http::status::no_content);
    EXPECT_TRUE(closeRequests.waitForRequestOrDone());

    // An open range runs to the end: from 4990 in a file of 5000 bytes it covers the last 10.
    ASSERT_TRUE(connection.send(get("documento", "Range: bytes=4990-\r\n")));
    auto tail = connection.receive();
    ASSERT_TRUE(tail.has_value());
    EXPECT_EQ(tail->result(), http::status::partial_content);
    EXPECT_EQ(tail->body(), testing::patternBytes(4990, 10));

    ASSERT_TRUE(connection.send(get("estado", "Connection: close\r\n")));
    auto state = connection.receive();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->body(), "doc.pdf");
    EXPECT_TRUE(connection.waitForClose(2s));
}

TEST_F(AssetServerTest, the_whole_large_document_arrives_intact) {
    startFile = testing::makePatternFile(folder.path() / "grande.pdf", kLargeFileBytes);
    startServer();
    TestConnection connection(address);
    ASSERT_TRUE(connection.send(get("documento")));
    auto answer = connection.receive(false, 60s);
    ASSERT_TRUE(answer.has_value());
    ASSERT_EQ(answer->body().size(), kLargeFileBytes);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings of about 50 million
    // bytes on a mismatch. The size check above gives the readable failure.
    EXPECT_TRUE(answer->body() == testing::patternBytes(0, kLargeFileBytes));
}

TEST_F(AssetServerTest, readers_gone_in_the_middle_of_a_file_leave_the_server_running) {
    startFile = testing::makePatternFile(folder.path() / "grande.pdf", kLargeFileBytes);
    startServer();
    // A second request left unread makes the close a reset; the sends that follow
    // it on the server's side then meet a broken connection.
    for (int reader = 0; reader < 20; ++reader) {
        TestConnection connection(address);
        // Both requests go out at once, but only about the first 1000 bytes are read before the
        // connection is destroyed at the end of the round, so the server is still in the middle of
        // the first file.
        ASSERT_TRUE(connection.send(get("documento") + get("documento")));
        EXPECT_FALSE(connection.receiveRaw(1000).empty());
    }
    // The server runs inside the test process, so a signal or an uncaught exception from a broken
    // send would end the whole test. This fresh connection shows that it also still accepts and
    // answers.
    TestConnection after(address);
    ASSERT_TRUE(after.send(get("estado")));
    auto answer = after.receive();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->result(), http::status::ok);
}

TEST_F(AssetServerTest, answers_sent_from_files_arrive_intact_beside_bytes_from_memory) {
    // Where the system has no page-cache send for sockets (Windows), there is
    // no program image and every answer goes from memory: the same bytes arrive.
    auto image = ProgramImage::open();
    // A null image is right only where sendsFromFile is false; on a platform that can send from
    // the file, failing to open one is an error.
    ASSERT_EQ(image != nullptr, ProgramImage::sendsFromFile);
    // This buffer lives on the heap and is no part of the program's file, so the image must find
    // no offset for it instead of giving a wrong one.
    const std::vector<std::byte> notInImage(100000, std::byte{7});
    if (image) {
        EXPECT_FALSE(image->offsetOf(notInImage).has_value());
    }
    startFile = testing::makePatternFile(folder.path() / "doc.pdf", 300000);
    startServer({}, image);
    TestConnection connection(address);

    // Large tree files go out from the program's file, small ones from memory.
    for (const char* file : {"vendor/pdf-worker.min.js", "index.html"}) {
        SCOPED_TRACE(file);
        auto bytes = assets::find(file);
        ASSERT_TRUE(bytes);
        if (image) {
            // Both files lie in the image, the small one too, so sending that one from memory is a
            // choice and not the result of a failed lookup.
            ASSERT_TRUE(image->offsetOf(*bytes).has_value());
        }
        ASSERT_TRUE(connection.send(get(file)));
        auto answer = connection.receive();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->body(), asText(*bytes));
    }

    // Part heads from memory between stretches of the file, in order.
    ASSERT_TRUE(connection.send(get("documento", "Range: bytes=0-9,200000-299999\r\n")));
    auto parts = connection.receive();
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->result(), http::status::partial_content);
    const std::string& body = parts->body();
    // The body opens with the first part's own head, which ends at a blank line; adding 4 steps
    // over the CRLF pair to the first data byte.
    const auto first = body.find("\r\n\r\n") + 4;
    EXPECT_EQ(body.substr(first, 10), testing::patternBytes(0, 10));
    // The search starts after the first part's 10 data bytes, so it finds the blank line that ends
    // the second part's head.
    const auto second = body.find("\r\n\r\n", first + 10) + 4;
    EXPECT_EQ(body.substr(second, 100000), testing::patternBytes(200000, 100000));
    EXPECT_TRUE(body.ends_with("--\r\n"));

    // A file that shrank cannot keep the promised length: the connection ends short.
    std::filesystem::resize_file(folder.path() / "doc.pdf", 1000);
    ASSERT_TRUE(connection.send(get("documento")));
    // At most 1000 body bytes can follow the head now, far below 300000. Padding the answer to the
    // promised length would reach the limit and fail here.
    EXPECT_LT(connection.receiveRaw(300000, 5s).size(), 300000u);
    EXPECT_TRUE(connection.waitForClose(2s));
    // Also for a short range, which is copied rather than sent from the file.
    TestConnection again(address);
    ASSERT_TRUE(again.send(get("documento", "Range: bytes=2000-2099\r\n")));
    // Bytes 2000 to 2099 lie past the new end at 1000, so the promised 100 bytes cannot come and
    // no complete answer can be parsed.
    EXPECT_FALSE(again.receive(false, 2s).has_value());
    EXPECT_TRUE(again.waitForClose(2s));
}

// Each connection is watched on its own thread, so that every close is timed where it happens.
struct ClosingWatch {
    std::thread thread;
    std::atomic<bool> closed = false;
    // Stays at -1 when no close is seen, which also fails the lower bound checked after the join.
    std::atomic<std::int64_t> closedAfterMs = -1;
};

TEST_F(AssetServerTest, a_head_over_the_limit_is_answered_431_and_the_connection_closes) {
    startServer();
    // [header line bytes, answered with]: the head limit lies between the two.
    const std::pair<std::size_t, unsigned> cases[] = {{4 * 1024, 200}, {64 * 1024, 431}};
    for (const auto& [size, status] : cases) {
        SCOPED_TRACE(size);
        // A new connection for each size, since the 431 answer ends the one it was sent on.
        TestConnection connection(address);
        ASSERT_TRUE(connection.send(get("estado", "X-Relleno: " + std::string(size, 'a') + "\r\n")));
        auto answer = connection.receive();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->result_int(), status);
        if (status != 431) continue;
        EXPECT_EQ(answer->body(), "431 request header fields too large\n");
        EXPECT_FALSE(answer->keep_alive());
        EXPECT_TRUE(connection.waitForClose(5s));
    }
}

TEST_F(AssetServerTest, request_headers_must_arrive_within_five_seconds) {
    startServer();
    // Taken before connecting, so a measured time cannot come out shorter than the connection's
    // real age. The kept-alive connection is timed from its answer instead, because its wait for
    // the next header begins there.
    const auto start = Clock::now();
    TestConnection silent(address);
    TestConnection halfHeader(address);
    TestConnection trickling(address);
    TestConnection keptAlive(address);
    ASSERT_TRUE(halfHeader.send("GET " + prefix + " HTTP/1.1\r\nHost: "));
    ASSERT_TRUE(keptAlive.send(get("estado")));
    ASSERT_TRUE(keptAlive.receive().has_value());
    const auto keptAliveReady = Clock::now();

    const std::string header = get("estado");
    std::vector<std::unique_ptr<ClosingWatch>> watches;
    auto watch = [&](TestConnection& connection, Clock::time_point from, bool trickle) {
        auto entry = std::make_unique<ClosingWatch>();
        // The thread keeps this raw pointer. It stays valid when the owner moves into the vector,
        // since only the unique_ptr moves and not the ClosingWatch.
        auto* state = entry.get();
        entry->thread = std::thread([&connection, from, trickle, state, &header] {
            // The 9 second bound ends the loop even if the server never closes, so the test fails
            // instead of hanging.
            for (std::size_t sent = 0; !state->closed && Clock::now() - from < 9s;) {
                // Sending one byte every half second never completes the header in time.
                if (trickle && sent < header.size()) connection.send(header.substr(sent++, 1));
                // For the trickling connection this wait is also the pace between bytes: about ten
                // are sent in five seconds, far fewer than the header holds. The others wait once
                // for the full time.
                if (connection.waitForClose(trickle ? 500ms : 9s)) {
                    state->closedAfterMs =
                        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
                    state->closed = true;
                }
            }
        });
        watches.push_back(std::move(entry));
    };
    watch(silent, start, false);
    watch(halfHeader, start, false);
    watch(trickling, start, true);
    watch(keptAlive, keptAliveReady, false);
    const char* names[] = {"silent", "half a header", "trickling", "idle after an answer"};
    for (std::size_t i = 0; i < watches.size(); ++i) {
        // Every thread has to be joined, as destroying a joinable std::thread ends the program.
        // The checks below are therefore EXPECT, which lets the loop go on after a failure.
        watches[i]->thread.join();
        SCOPED_TRACE(names[i]);
        EXPECT_TRUE(watches[i]->closed);
        EXPECT_GE(watches[i]->closedAfterMs, 4000);
        // The bounds leave room around five seconds for scheduling. A deadline restarted by each
        // byte would keep the trickling connection open past the 9 second watch and fail.
        EXPECT_LE(watches[i]->closedAfterMs, 8000);
    }
}

// Reads the head and some of the body, pauses, then reads on: the body bytes that arrived.
std::string readDocumentWithPause(TestConnection& connection, std::chrono::milliseconds pause) {
    std::string start = connection.receiveRaw(1000);
    auto headEnd = start.find("\r\n\r\n");
    if (headEnd == std::string::npos) return {};
    // The first read may hold body bytes behind the head. With a head of 300 bytes, 700 of the
    // 1000 belong to the body and have to count.
    std::string body = start.substr(headEnd + 4);
    std::this_thread::sleep_for(pause);
    // Asks only for what is still missing, so a connection that ends early yields a shorter body,
    // which the callers tell by its size.
    body += connection.receiveRaw(kLargeFileBytes - body.size(), 60s);
    return body;
}

TEST_F(AssetServerTest, a_slow_reader_is_not_cut_by_the_header_deadline) {
    startFile = testing::makePatternFile(folder.path() / "grande.pdf", kLargeFileBytes);
    startServer();
    TestConnection connection(address);
    ASSERT_TRUE(connection.send(get("documento")));
    // The pause is longer than the five seconds allowed for a header, so a header timer left
    // running during the answer would cut the download here.
    std::string body = readDocumentWithPause(connection, 6500ms);
    ASSERT_EQ(body.size(), kLargeFileBytes);
    EXPECT_TRUE(body == testing::patternBytes(0, kLargeFileBytes));
}

TEST_F(AssetServerTest, a_reader_that_stops_taking_bytes_loses_the_connection) {
    startFile = testing::makePatternFile(folder.path() / "grande.pdf", kLargeFileBytes);
    // One second without progress is allowed and the reader pauses for three, so the limit passes
    // during the pause. Limits not named keep their defaults.
    startServer({.writeStallLimit = 1s});
    TestConnection connection(address);
    ASSERT_TRUE(connection.send(get("documento")));
    std::string body = readDocumentWithPause(connection, 3s);
    // Bytes already in the socket buffers can still arrive after the cut, so the body is short but
    // not empty.
    EXPECT_GT(body.size(), 0u);
    EXPECT_LT(body.size(), kLargeFileBytes);
    EXPECT_TRUE(connection.waitForClose(1s));
}

TEST_F(AssetServerTest, close_cuts_idle_and_busy_connections_at_once) {
    startFile = testing::makePatternFile(folder.path() / "grande.pdf", kLargeFileBytes);
    startServer();
    TestConnection idle(address);
    ASSERT_TRUE(idle.send(get("estado")));
    ASSERT_TRUE(idle.receive().has_value());
    TestConnection downloading(address);
    ASSERT_TRUE(downloading.send(get("documento")));
    ASSERT_FALSE(downloading.receiveRaw(1000).empty());
    TestConnection waitingForHeader(address);

    const auto start = Clock::now();
    server->close();
    // Well below the five second header deadline, so close has to cut the connections itself and
    // cannot wait for their timers or for the download.
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_TRUE(idle.waitForClose(2s));
    EXPECT_TRUE(waitingForHeader.waitForClose(2s));
    // What was already in the socket buffers still drains, then the stream ends short.
    EXPECT_LT(downloading.receiveRaw(kLargeFileBytes, 5s).size(), kLargeFileBytes - 1000);
    EXPECT_TRUE(downloading.waitForClose(2s));
    // The listening socket has to be gone too, so a new connection is refused and the client's
    // constructor throws.
    EXPECT_THROW(TestConnection{address}, std::runtime_error);

    // A second close, and then destruction after it, must both be harmless.
    server->close();
    server.reset();
}

TEST_F(AssetServerTest, a_server_never_started_closes_cleanly) {
    auto listener = LoopbackListener::open();
    ASSERT_TRUE(listener.has_value());
    // Copied while the listener still holds its address, because the listener is moved into the
    // server below and the text is needed after the close.
    const std::string where = listener->address();
    ServerConfig config;
    config.address = where;
    auto created = AssetServer::create(std::move(config), std::move(*listener));
    ASSERT_TRUE(created.has_value());
    // The run's own close of the listener, after the hand-over, does nothing.
    listener->close();
    (*created)->close();
    EXPECT_THROW(TestConnection{where}, std::runtime_error);
}

}  // namespace
}  // namespace folvento::server
