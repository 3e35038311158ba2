// The answering rules, request by request, without sockets.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/path_text.h"
#include "server/answer.h"
#include "server/beast_text.h"
#include "server/http_date.h"
#include "test_files.h"

namespace folvento::server {
namespace {
namespace http = boost::beast::http;
using testing::kFileTime;
using testing::TempFolder;

// The one Host value the fixture's config accepts; cases that should miss differ from it by name,
// by port or by a single trailing dot.
constexpr std::string_view kAddress = "127.0.0.1:4000";
// Has 48 hexadecimal digits, the same length as the foreign token of 48 'f' characters in the path
// table, so that case fails on its content and not on its length.
constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kPrefix = "/" + std::string(kToken) + "/";
// The answer's clock stands one hour after the files' modification time. Last-Modified can then be
// the file's own time, and that date is old enough for If-Range to accept it.
constexpr std::int64_t kNow = kFileTime + 3600;
// Counts 19 bytes with the line feed, which is where the literal "19" in the Content-Length checks
// comes from; a change to this text must change those too.
constexpr std::string_view kNotFound = "404 page not found\n";

// A small tree of our own, so that every path rule has a file to find or miss.
const std::map<std::string, std::string, std::less<>>& testTree() {
    // Static, so the strings live until the program ends and the spans handed out by
    // findInTestTree stay valid. The transparent comparison std::less<> lets a string_view be
    // looked up without building a string.
    static const std::map<std::string, std::string, std::less<>> tree{
        {"index.html", "<!doctype html>reader"},
        {"tools/escaner/index.html", "<!doctype html>escaner"},
        {"tools/fotos/app.js", "export {};"},
        {"vendor/ocr/worker.min.js.LICENSE.txt", "MIT"},
        {"vendor/LICENSE", "MIT"},
        {"upper.CSS", "body{}"},
        {"data.json", "{}"},
        {"types/a.html", "html"},
        {"types/a.js", "js"},
        {"types/a.mjs", "mjs"},
        {"types/a.css", "css"},
        {"types/a.bcmap", "bcmap"},
        {"types/a.gz", "gz"},
        {"types/a.traineddata", "traineddata"},
        {"types/a.pfb", "pfb"},
        {"types/a.wasm", "wasm"},
        {"types/a.png", "png"},
        {"types/a.ttf", "ttf"},
        // Reachable only by a lookup that is handed an unclean path.
        {"tools/../index.html", "unclean"},
    };
    return tree;
}

// Matches the key exactly and does no path cleaning of its own. A path with '..' or an empty
// element must therefore be refused by the answering code; the lookup would not hide a mistake
// there. The returned span views the tree's string and copies nothing.
std::optional<std::span<const std::byte>> findInTestTree(std::string_view path) {
    auto found = testTree().find(path);
    if (found == testTree().end()) return std::nullopt;
    return std::as_bytes(std::span(found->second.data(), found->second.size()));
}

// What came out of one body. `failed` tells a writer error from a body that simply ended, and
// `largestBuffer` records the biggest single buffer, which shows whether a large file was read in
// bounded pieces.
struct Body {
    std::string bytes;
    bool failed = false;
    std::size_t largestBuffer = 0;
};

// Drives the body writer the way the serializer does.
Body bodyOf(const Answer& answer) {
    Body body;
    AnswerBody::writer writer(answer.base(), answer.body());
    boost::beast::error_code ec;
    writer.init(ec);
    for (;;) {
        // Each successful call yields one buffer and a flag that says whether more follow. The
        // bytes are appended before the next call, so nothing here depends on a buffer staying
        // valid after the writer moves on.
        auto next = writer.get(ec);
        if (ec) {
            body.failed = true;
            return body;
        }
        // No buffer and no error means the body is over, possibly without a single byte.
        if (!next) return body;
        body.bytes.append(static_cast<const char*>(next->first.data()), next->first.size());
        body.largestBuffer = std::max(body.largestBuffer, next->first.size());
        if (!next->second) return body;
    }
}

template <class Name>
std::string field(const Answer& answer, Name name) {
    auto found = answer.find(name);
    return found == answer.end() ? std::string("<none>") : std::string(found->value());
}

// Compares the three values as whole strings. A changed order, an added source or a lost directive
// in the policy fails the tests, so an intended policy change has to be made here as well.
bool hasSecurityHeaders(const Answer& answer) {
    return field(answer, http::field::cache_control) == "no-store" &&
           field(answer, "Referrer-Policy") == "no-referrer" &&
           field(answer, "Content-Security-Policy") ==
               "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; connect-src 'self' "
               "blob:; worker-src 'self' blob:; img-src 'self' data: blob:; font-src 'self' data: blob:; "
               "object-src 'none'; base-uri 'none'; frame-ancestors 'none'";
}

// This is not the negation of hasSecurityHeaders: an answer that carries just one of the three
// fields, or a wrong value, fails both checks. A refusal must have none of them.
bool hasNoSecurityHeaders(const Answer& answer) {
    return answer.count(http::field::cache_control) == 0 && answer.count("Referrer-Policy") == 0 &&
           answer.count("Content-Security-Policy") == 0;
}

using Headers = std::vector<std::pair<http::field, std::string>>;

// Builds the head directly, without parsing, so targets and methods reach the answering code
// exactly as written. An empty host leaves the field out altogether; it does not send an empty
// one.
RequestHead requestFor(std::string_view method, std::string_view target, Headers headers = {},
                       std::string_view host = kAddress) {
    RequestHead request;
    // Set as text and not as a verb, so the lower-case "get" of the path table stays as it is and
    // can be told from "GET".
    request.method_string(toBeast(method));
    request.target(toBeast(target));
    request.version(11);
    if (!host.empty()) request.set(http::field::host, toBeast(host));
    // insert adds a field even when the name is already there, whereas set would replace it. The
    // case with two Origin values needs both to arrive, in the order given.
    for (auto& [name, value] : headers) request.insert(name, value);
    return request;
}

// GoogleTest builds a new fixture object for each test, so a test may replace config.startFile or
// config.droppedFiles without affecting the others. By default there is neither a start file nor a
// slot for drops.
class AnswerTest : public ::testing::Test {
protected:
    AnswerTest() {
        config.address = std::string(kAddress);
        config.urlPrefix = kPrefix;
        config.closeRequests = &closeRequests;
        config.findAsset = findInTestTree;
    }

    // Puts the run prefix before the target and uses the accepted Host, so these requests get past
    // both checks. Tests about a wrong host or prefix have to call answerRequest with requestFor
    // themselves.
    Answer ask(std::string_view method, std::string_view relativeTarget, Headers headers = {}) {
        return answerRequest(requestFor(method, kPrefix + std::string(relativeTarget), std::move(headers)), config,
                             kNow);
    }

    // Checks the whole refusal, head and body. The flag tells the two kinds apart: a request that
    // fails the Host or prefix check gets no security headers, while a miss beneath the right
    // prefix carries them.
    void expectNotFound(const Answer& answer, bool withSecurityHeaders) {
        EXPECT_EQ(answer.result(), http::status::not_found);
        EXPECT_EQ(field(answer, http::field::content_type), "text/plain; charset=utf-8");
        EXPECT_EQ(field(answer, "X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(answer.count("X-Content-Type-Options"), 1u);
        EXPECT_EQ(bodyOf(answer).bytes, kNotFound);
        EXPECT_EQ(field(answer, http::field::content_length), "19");
        if (withSecurityHeaders)
            EXPECT_TRUE(hasSecurityHeaders(answer));
        else
            EXPECT_TRUE(hasNoSecurityHeaders(answer));
    }

    // Declared before config, which points to it, so it is built first and destroyed last.
    CloseRequestQueue closeRequests;
    ServerConfig config;
    TempFolder folder;
};

struct PathCase {
    const char* why;
    std::string method;
    std::string target;  // whole request target
    std::string host;
    int status;
    bool securityHeaders;
    std::string contentType;
    std::string body;
};

// The securityHeaders column shows how far a request got. A wrong Host, token or escape stops at
// the prefix check and is false; anything later is true. For example, kPrefix + "/" still begins
// with the prefix, so its empty path element gives a 404 with the headers. The test tree does hold
// "tools/../index.html", so the 404 for that target proves that the path is refused before the
// lookup and is not merely missing.
TEST_F(AnswerTest, requests_are_answered_by_host_prefix_method_and_clean_path) {
    const std::string ours(kAddress);
    const std::string html = "text/html; charset=utf-8";
    const std::string js = "application/javascript; charset=utf-8";
    const std::string plain = "text/plain; charset=utf-8";
    const std::string nf(kNotFound);
    const std::vector<PathCase> cases{
        {"the reader page at the prefix itself", "GET", kPrefix, ours, 200, true, html, "<!doctype html>reader"},
        {"another name for the right port", "GET", kPrefix, "localhost:4000", 404, false, plain, nf},
        {"the right name with another port", "GET", kPrefix, "127.0.0.1:4001", 404, false, plain, nf},
        {"host compared byte for byte", "GET", kPrefix, "127.0.0.1:4000.", 404, false, plain, nf},
        {"token without its final slash", "GET", "/" + std::string(kToken), ours, 404, false, plain, nf},
        {"a token of another run", "GET", "/" + std::string(48, 'f') + "/", ours, 404, false, plain, nf},
        {"a broken escape fails the prefix check", "GET", kPrefix + "index.html%2", ours, 404, false, plain, nf},
        {"a non-hex escape", "GET", kPrefix + "%zzindex.html", ours, 404, false, plain, nf},
        {"not origin-form", "GET", "http://" + ours + kPrefix, ours, 404, false, plain, nf},
        {"a doubled slash after the prefix", "GET", kPrefix + "/", ours, 404, true, plain, nf},
        {"an empty element inside", "GET", kPrefix + "tools//fotos/app.js", ours, 404, true, plain, nf},
        {"a '..' element", "GET", kPrefix + "tools/../index.html", ours, 404, true, plain, nf},
        {"a '..' element written as escapes", "GET", kPrefix + "tools/%2e%2e/index.html", ours, 404, true, plain,
         nf},
        {"a '.' element", "GET", kPrefix + "./index.html", ours, 404, true, plain, nf},
        {"a folder without its slash", "GET", kPrefix + "tools/escaner", ours, 404, true, plain, nf},
        {"a folder with its slash", "GET", kPrefix + "tools/escaner/", ours, 200, true, html,
         "<!doctype html>escaner"},
        {"a folder without index.html", "GET", kPrefix + "tools/", ours, 404, true, plain, nf},
        {"the query is not part of the path", "GET", kPrefix + "tools/fotos/app.js?v=2", ours, 200, true, js,
         "export {};"},
        {"escapes are decoded before the lookup", "GET", kPrefix + "%69ndex.html", ours, 200, true, html,
         "<!doctype html>reader"},
        {"licence notices are never served", "GET", kPrefix + "vendor/ocr/worker.min.js.LICENSE.txt", ours, 404,
         true, plain, nf},
        {"a file without extension", "GET", kPrefix + "vendor/LICENSE", ours, 404, true, plain, nf},
        {"extensions are case-sensitive", "GET", kPrefix + "upper.CSS", ours, 404, true, plain, nf},
        {"an extension outside the table", "GET", kPrefix + "data.json", ours, 404, true, plain, nf},
        {"a missing file", "GET", kPrefix + "nada.js", ours, 404, true, plain, nf},
        {"cerrar by GET is a lookup", "GET", kPrefix + "cerrar", ours, 404, true, plain, nf},
        {"cerrar without Origin", "POST", kPrefix + "cerrar", ours, 405, true, "<none>", ""},
        {"another method on a file", "PUT", kPrefix + "index.html", ours, 405, true, "<none>", ""},
        {"methods are compared exactly", "get", kPrefix + "index.html", ours, 405, true, "<none>", ""},
        {"estado only by GET or HEAD", "POST", kPrefix + "estado", ours, 405, true, "<none>", ""},
        {"estado without a start file", "GET", kPrefix + "estado", ours, 200, true, plain, ""},
        {"documento without a start file", "GET", kPrefix + "documento", ours, 404, true, plain, nf},
        {"soltado without a slot", "GET", kPrefix + "soltado/1", ours, 404, true, plain, nf},
    };
    // The trace adds the row's `why` to failure messages; without it, a failed check in this loop
    // would not say which request it belongs to.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Answer answer = answerRequest(requestFor(c.method, c.target, {}, c.host), config, kNow);
        EXPECT_EQ(answer.result_int(), c.status);
        EXPECT_EQ(field(answer, http::field::content_type), c.contentType);
        EXPECT_EQ(bodyOf(answer).bytes, c.body);
        // The length must be stated even when the body is empty: the 405 rows and the empty estado
        // answer expect "0", not an absent field.
        EXPECT_EQ(field(answer, http::field::content_length), std::to_string(c.body.size()));
        EXPECT_EQ(field(answer, "X-Content-Type-Options"), "nosniff");
        if (c.securityHeaders)
            EXPECT_TRUE(hasSecurityHeaders(answer));
        else
            EXPECT_TRUE(hasNoSecurityHeaders(answer));
    }
}

// Exactly one Host is required. Both requests use the right prefix, so the missing or repeated
// field alone causes the refusal, and it comes without security headers, as for a wrong host.
TEST_F(AnswerTest, a_request_without_host_is_not_found) {
    expectNotFound(answerRequest(requestFor("GET", kPrefix, {}, ""), config, kNow), false);
    auto twice = requestFor("GET", kPrefix);
    // The second value equals the first and is the accepted one, so the request is refused for the
    // repetition itself and not for a differing value.
    twice.insert(http::field::host, toBeast(kAddress));
    expectNotFound(answerRequest(twice, config, kNow), false);
}

// Holds the extension table as the server should apply it. The files under types/ have different
// contents, so the body check also shows that the right file was found, not just the right type.
TEST_F(AnswerTest, every_extension_of_the_table_has_its_type) {
    const std::vector<std::pair<std::string, std::string>> rows{
        {"a.html", "text/html; charset=utf-8"},
        {"a.js", "application/javascript; charset=utf-8"},
        {"a.mjs", "application/javascript; charset=utf-8"},
        {"a.css", "text/css; charset=utf-8"},
        {"a.bcmap", "application/octet-stream"},
        {"a.gz", "application/octet-stream"},
        {"a.traineddata", "application/octet-stream"},
        {"a.pfb", "application/octet-stream"},
        {"a.wasm", "application/wasm"},
        {"a.png", "image/png"},
        {"a.ttf", "font/ttf"},
    };
    for (const auto& [name, type] : rows) {
        SCOPED_TRACE(name);
        Answer answer = ask("GET", "types/" + name);
        EXPECT_EQ(answer.result(), http::status::ok);
        EXPECT_EQ(field(answer, http::field::content_type), type);
        // The result of find is dereferenced unchecked, so a new row here needs a file of the same
        // name under types/ in testTree.
        EXPECT_EQ(bodyOf(answer).bytes, testTree().find("types/" + name)->second);
    }
}

// Content-Length is what a GET would have sent: "<!doctype html>" is 15 bytes and "escaner" 7,
// which gives 22. The same holds for a miss, whose HEAD answer announces the 19 bytes of the 404
// text and sends none of them.
TEST_F(AnswerTest, head_gives_the_length_without_the_body) {
    Answer answer = ask("HEAD", "tools/escaner/");
    EXPECT_EQ(answer.result(), http::status::ok);
    EXPECT_EQ(field(answer, http::field::content_length), "22");
    EXPECT_EQ(bodyOf(answer).bytes, "");
    Answer missing = ask("HEAD", "nada.js");
    EXPECT_EQ(missing.result(), http::status::not_found);
    EXPECT_EQ(field(missing, http::field::content_length), "19");
    EXPECT_EQ(bodyOf(missing).bytes, "");
}

TEST_F(AnswerTest, cerrar_with_the_right_origin_queues_one_request) {
    const std::string origin = "http://" + std::string(kAddress);
    Answer wrong = ask("POST", "cerrar", {{http::field::origin, "http://localhost:4000"}});
    EXPECT_EQ(wrong.result(), http::status::method_not_allowed);
    EXPECT_TRUE(hasSecurityHeaders(wrong));

    Answer first = ask("POST", "cerrar", {{http::field::origin, origin}});
    EXPECT_EQ(first.result(), http::status::no_content);
    EXPECT_TRUE(hasSecurityHeaders(first));
    // A 204 has no body, so the field must be absent here, unlike the 405 answers, which state a
    // length of 0.
    EXPECT_EQ(first.count(http::field::content_length), 0u);
    EXPECT_EQ(bodyOf(first).bytes, "");
    // The second finds the slot taken and is dropped, yet answered the same.
    EXPECT_EQ(ask("POST", "cerrar", {{http::field::origin, origin}}).result(), http::status::no_content);
    // Only the first value of Origin counts.
    EXPECT_EQ(ask("POST", "cerrar", {{http::field::origin, "http://evil"}, {http::field::origin, origin}}).result(),
              http::status::method_not_allowed);

    // The first wait finds the request that the accepted posts queued. Once done is raised, the
    // second wait must report false, so the repeated post is not seen as another request.
    EXPECT_TRUE(closeRequests.waitForRequestOrDone());
    closeRequests.raiseDone();
    EXPECT_FALSE(closeRequests.waitForRequestOrDone());
}

// The name has a space and a letter outside ASCII, and the body must give both back as plain
// UTF-8, without escapes. The folder is not part of the answer.
TEST_F(AnswerTest, estado_names_the_start_file) {
    config.startFile = testing::makeServedFile(folder.path() / pathFromUtf8("Informe año.pdf"), "%PDF-1.7");
    Answer answer = ask("GET", "estado");
    EXPECT_EQ(answer.result(), http::status::ok);
    EXPECT_EQ(field(answer, http::field::content_type), "text/plain; charset=utf-8");
    EXPECT_EQ(bodyOf(answer).bytes, "Informe año.pdf");
    EXPECT_TRUE(hasSecurityHeaders(answer));
}

// ---- documento and soltado: the same file rules ----

class FileAnswerTest : public AnswerTest {
protected:
    // Runs after the AnswerTest constructor, so config is already filled in and gains only a start
    // file here. The file is 1000 bytes long, which is the total in the Content-Range values
    // below, and a test that needs another file replaces config.startFile.
    FileAnswerTest() {
        content = testing::patternBytes(0, 1000);
        config.startFile = testing::makeServedFile(folder.path() / "doc.pdf", content);
    }
    std::string content;
    // Assumes that makeServedFile stamps files with kFileTime unless it is given another time. It
    // is the date form in which the server must report that time and accept it back in conditions.
    const std::string lastModified = formatHttpDate(kFileTime);
};

// One request for the start file. For HEAD, `body` is empty although the announced length is that
// of the file, so the length cannot be derived from it in those rows.
struct FileCase {
    const char* why;
    std::string method;
    Headers headers;
    int status;
    std::string contentRange;  // "<none>" when absent
    std::string body;          // of a single-part answer
};

// Ranges are resolved against 1000 bytes: "bytes=-10" starts at 1000 - 10 = 990, "995-5000" is cut
// to 999, and "1000-" begins just past the last byte, hence 416. A range that cannot be parsed is
// ignored and gives 200. Conditions are settled before ranges, so a failed If-Unmodified-Since
// gives 412 even with a valid range, and a failed If-Range falls back to the whole file.
TEST_F(FileAnswerTest, ranges_and_conditions_follow_the_start_up_length_and_time) {
    // HTTP dates count whole seconds, so one second to either side is the smallest difference a
    // condition can see; these two values test the comparison right at its edge.
    const std::string earlier = formatHttpDate(kFileTime - 1);
    const std::string later = formatHttpDate(kFileTime + 1);
    const std::string none = "<none>";
    const std::vector<FileCase> cases{
        {"whole file", "GET", {}, 200, none, content},
        {"first 100 bytes", "GET", {{http::field::range, "bytes=0-99"}}, 206, "bytes 0-99/1000", content.substr(0, 100)},
        {"open-ended range", "GET", {{http::field::range, "bytes=990-"}}, 206, "bytes 990-999/1000", content.substr(990)},
        {"suffix range", "GET", {{http::field::range, "bytes=-10"}}, 206, "bytes 990-999/1000", content.substr(990)},
        {"last position past the end", "GET", {{http::field::range, "bytes=995-5000"}}, 206, "bytes 995-999/1000",
         content.substr(995)},
        {"unit in capitals", "GET", {{http::field::range, "Bytes=0-0"}}, 206, "bytes 0-0/1000", content.substr(0, 1)},
        {"unsatisfiable", "GET", {{http::field::range, "bytes=1000-"}}, 416, "bytes */1000", ""},
        {"zero suffix", "GET", {{http::field::range, "bytes=-0"}}, 416, "bytes */1000", ""},
        {"malformed range is ignored", "GET", {{http::field::range, "bytes=9-1"}}, 200, none, content},
        {"another unit is ignored", "GET", {{http::field::range, "items=0-1"}}, 200, none, content},
        {"HEAD ignores Range", "HEAD", {{http::field::range, "bytes=0-99"}}, 200, none, ""},
        {"If-Modified-Since equal", "GET", {{http::field::if_modified_since, lastModified}}, 304, none, ""},
        {"If-Modified-Since later", "GET", {{http::field::if_modified_since, later}}, 304, none, ""},
        {"If-Modified-Since earlier", "GET", {{http::field::if_modified_since, earlier}}, 200, none, content},
        {"If-Modified-Since not a date", "GET", {{http::field::if_modified_since, "yesterday"}}, 200, none, content},
        {"If-Modified-Since on HEAD", "HEAD", {{http::field::if_modified_since, lastModified}}, 304, none, ""},
        {"If-Modified-Since in asctime form", "GET",
         {{http::field::if_modified_since, "Tue Nov 14 22:13:20 2023"}}, 304, none, ""},
        {"If-None-Match wins over If-Modified-Since", "GET",
         {{http::field::if_none_match, "\"x\""}, {http::field::if_modified_since, lastModified}}, 200, none, content},
        {"If-None-Match star", "GET", {{http::field::if_none_match, "*"}}, 304, none, ""},
        {"If-Unmodified-Since earlier", "GET", {{http::field::if_unmodified_since, earlier}}, 412, none, ""},
        {"If-Unmodified-Since equal", "GET", {{http::field::if_unmodified_since, lastModified}}, 200, none, content},
        {"If-Unmodified-Since before a range", "GET",
         {{http::field::if_unmodified_since, earlier}, {http::field::range, "bytes=0-9"}}, 412, none, ""},
        {"If-Match with a tag we never give", "GET", {{http::field::if_match, "\"x\""}}, 412, none, ""},
        {"If-Match star", "GET", {{http::field::if_match, "*"}}, 200, none, content},
        {"If-Range with the date", "GET", {{http::field::range, "bytes=0-9"}, {http::field::if_range, lastModified}},
         206, "bytes 0-9/1000", content.substr(0, 10)},
        {"If-Range with another date", "GET", {{http::field::range, "bytes=0-9"}, {http::field::if_range, earlier}},
         200, none, content},
        {"If-Range with an entity tag", "GET", {{http::field::range, "bytes=0-9"}, {http::field::if_range, "\"x\""}},
         200, none, content},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Answer answer = ask(c.method, "documento", c.headers);
        EXPECT_EQ(answer.result_int(), c.status);
        EXPECT_EQ(field(answer, http::field::content_range), c.contentRange);
        EXPECT_EQ(bodyOf(answer).bytes, c.body);
        EXPECT_TRUE(hasSecurityHeaders(answer));
        // Last-Modified is expected with each status in the table, including 304, 412 and 416. No
        // entity tag is given, which is why If-Match with a tag fails and If-None-Match with one
        // lets the file through.
        EXPECT_EQ(field(answer, http::field::last_modified), lastModified);
        EXPECT_EQ(answer.count(http::field::etag), 0u);
        EXPECT_EQ(answer.count(http::field::content_disposition), 0u);
        if (c.status == 200 || (c.status == 206 && c.contentRange != none)) {
            EXPECT_EQ(field(answer, http::field::content_type), "application/pdf");
            EXPECT_EQ(field(answer, http::field::accept_ranges), "bytes");
        }
        // A 200 is checked against the fixed 1000 because the HEAD rows have an empty body but
        // must announce the full length. A 304 states no length at all, while 412 and 416 state 0
        // for their empty bodies.
        if (c.status == 200)
            EXPECT_EQ(field(answer, http::field::content_length), "1000");
        else if (c.status != 304)
            EXPECT_EQ(field(answer, http::field::content_length), std::to_string(c.body.size()));
        else
            EXPECT_EQ(answer.count(http::field::content_length), 0u);
    }
}

// The header mixes the three range forms and puts a space after one comma, which must be
// tolerated. Against 1000 bytes, "-3" becomes 997-999. The parts come in the order requested.
TEST_F(FileAnswerTest, several_ranges_come_as_multipart_byteranges) {
    Answer answer = ask("GET", "documento", {{http::field::range, "bytes=0-9, 500-504,-3"}});
    ASSERT_EQ(answer.result(), http::status::partial_content);
    const std::string type = field(answer, http::field::content_type);
    const std::string lead = "multipart/byteranges; boundary=";
    ASSERT_TRUE(type.starts_with(lead)) << type;
    // The boundary is read from the answer itself, so the test does not depend on how it is
    // chosen, only on the body using the announced one.
    const std::string boundary = type.substr(lead.size());
    ASSERT_FALSE(boundary.empty());
    // The line break before a delimiter belongs to the delimiter, not to the bytes of the previous
    // part. The first part has nothing before it, so it starts without one.
    auto part = [&](std::string_view range, std::string_view bytes, bool first) {
        return std::string(first ? "" : "\r\n") + "--" + boundary +
               "\r\nContent-Type: application/pdf\r\nContent-Range: bytes " + std::string(range) + "\r\n\r\n" +
               std::string(bytes);
    };
    const std::string expected = part("0-9/1000", content.substr(0, 10), true) +
                                 part("500-504/1000", content.substr(500, 5), false) +
                                 part("997-999/1000", content.substr(997), false) + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(bodyOf(answer).bytes, expected);
    EXPECT_EQ(field(answer, http::field::content_length), std::to_string(expected.size()));
    // In a multipart answer each part names its own range, so the head must not carry a
    // Content-Range as well.
    EXPECT_EQ(answer.count(http::field::content_range), 0u);
}

// Each "0-" asks for all 1000 bytes, so the three add up to 3000, more than the file holds.
// Sending it whole with 200 is cheaper than repeating it in parts.
TEST_F(FileAnswerTest, ranges_that_add_up_past_the_file_get_the_whole_file) {
    Answer answer = ask("GET", "documento", {{http::field::range, "bytes=0-,0-,0-"}});
    EXPECT_EQ(answer.result(), http::status::ok);
    EXPECT_EQ(bodyOf(answer).bytes, content);
}

// No byte position exists in an empty file, yet a range on it must give 200 with length 0 and not
// the 416 that "bytes=1000-" gets on the full file. The empty string in the loop stands for a
// request without a Range field.
TEST_F(FileAnswerTest, an_empty_file_is_served_whole) {
    config.startFile = testing::makeServedFile(folder.path() / "vacio.pdf", "");
    for (std::string range : {"", "bytes=0-", "bytes=-5"}) {
        SCOPED_TRACE(range);
        Answer answer = ask("GET", "documento", range.empty() ? Headers{} : Headers{{http::field::range, range}});
        EXPECT_EQ(answer.result(), http::status::ok);
        EXPECT_EQ(field(answer, http::field::content_length), "0");
        EXPECT_EQ(bodyOf(answer).bytes, "");
    }
}

TEST_F(FileAnswerTest, a_modification_time_in_the_future_is_not_claimed) {
    // The file is dated one day, 86400 seconds, after the answer's clock, so the reported time has
    // to be cut back to kNow.
    config.startFile = testing::makeServedFile(folder.path() / "futuro.pdf", "x", kNow + 86400);
    Answer answer = ask("GET", "documento");
    EXPECT_EQ(field(answer, http::field::last_modified), formatHttpDate(kNow));
    // A date as new as the answer itself is weak, so If-Range cannot hold.
    Answer ranged = ask("GET", "documento",
                        {{http::field::range, "bytes=0-0"}, {http::field::if_range, formatHttpDate(kNow)}});
    EXPECT_EQ(ranged.result(), http::status::ok);
}

// Growing the file to 2000 bytes after the fixture opened it must not show: "900-" still ends at
// 999 of 1000, and the date stays the first one although the resize touched the file.
TEST_F(FileAnswerTest, the_size_and_time_are_those_taken_at_start_up) {
    std::filesystem::resize_file(folder.path() / "doc.pdf", 2000);
    Answer answer = ask("GET", "documento", {{http::field::range, "bytes=900-"}});
    EXPECT_EQ(field(answer, http::field::content_range), "bytes 900-999/1000");
    EXPECT_EQ(field(answer, http::field::last_modified), lastModified);
}

// The answer is made first, so its head already promises 1000 bytes when the file drops to 500.
// The body writer must report an error then; ending quietly would leave the reader with a short
// file that looks complete.
TEST_F(FileAnswerTest, a_file_that_shrank_fails_the_body_instead_of_sending_it_short) {
    Answer answer = ask("GET", "documento");
    std::filesystem::resize_file(folder.path() / "doc.pdf", 500);
    EXPECT_TRUE(bodyOf(answer).failed);
}

TEST_F(FileAnswerTest, large_ranges_are_read_in_bounded_chunks) {
    // The 17 extra bytes keep the size off a chunk boundary. Starting at 5 leaves 3 *
    // kFileChunkBytes + 12 bytes, so at least four buffers are needed and the last one is partly
    // filled.
    config.startFile = testing::makePatternFile(folder.path() / "grande.pdf", 3 * kFileChunkBytes + 17);
    Answer answer = ask("GET", "documento", {{http::field::range, "bytes=5-"}});
    Body body = bodyOf(answer);
    EXPECT_EQ(body.bytes, testing::patternBytes(5, 3 * kFileChunkBytes + 12));
    EXPECT_LE(body.largestBuffer, kFileChunkBytes);
}

// put returns the number under which the file is served, 1 and then 2. The second drop takes the
// place of the first, so soltado/1 works with ranges and conditions until then and is a plain 404
// afterwards.
TEST_F(FileAnswerTest, soltado_serves_only_the_current_drop) {
    config.droppedFiles = std::make_shared<DroppedFileSlot>();
    ServedFile first = testing::makeServedFile(folder.path() / "uno.pdf", "primero");
    EXPECT_EQ(config.droppedFiles->put(first), 1u);
    Answer ranged = ask("GET", "soltado/1", {{http::field::range, "bytes=0-3"}});
    EXPECT_EQ(ranged.result(), http::status::partial_content);
    EXPECT_EQ(bodyOf(ranged).bytes, "prim");
    EXPECT_EQ(field(ranged, http::field::content_type), "application/pdf");
    EXPECT_EQ(ask("GET", "soltado/1", {{http::field::if_modified_since, lastModified}}).result(),
              http::status::not_modified);

    EXPECT_EQ(config.droppedFiles->put(testing::makeServedFile(folder.path() / "dos.pdf", "segundo")), 2u);
    EXPECT_EQ(bodyOf(ask("GET", "soltado/2")).bytes, "segundo");
    // Only the exact spelling "2" may match. "02", "+2" and "2x" are forms a lenient number parser
    // would accept, and 18446744073709551618 is 2^64 + 2, which would wrap round to 2 in 64 bits
    // if overflow went unnoticed.
    for (const char* stale : {"soltado/1", "soltado/3", "soltado/02", "soltado/+2", "soltado/2x", "soltado/",
                              "soltado/0", "soltado/2/", "soltado/18446744073709551618"}) {
        SCOPED_TRACE(stale);
        expectNotFound(ask("GET", stale), true);
    }
    // The number is the current one, so the refusal is due to the method: 405, not 404.
    EXPECT_EQ(ask("POST", "soltado/2").result(), http::status::method_not_allowed);
}

}  // namespace
}  // namespace folvento::server
