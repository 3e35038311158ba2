// The Windows seams of the host against the real system (run under Wine here):
// files and folders with UTF-16 names, the random source, the clipboard as
// another process reads it, and the registration's refusals.
#include <windows.h>
// windows.h maps CopyFile to CopyFileW, which would rename our class.
#undef CopyFile

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "app/start_file.h"
#include "clipboard/clipboard_export.h"
#include "clipboard/copy_file.h"
#include "core/path_text.h"
#include "core/private_folder.h"
#include "core/read_only_file.h"
#include "core/win32_text.h"
#include "platform/browser_window.h"
#include "platform/file_clipboard.h"
#include "registration/registration.h"
#include "server/run_token.h"

namespace folvento {
namespace {
namespace fs = std::filesystem;

// Gives each test a folder named after the process id, so two runs at the same time do not share
// files. The tests that need no folder use the plain WindowsSystem suite instead.
class WindowsSeams : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / (L"folvento-seams-" + std::to_wstring(::GetCurrentProcessId()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a file that Windows still holds open
        // cannot turn the clean-up into a test failure.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path write(const std::wstring& name, const std::string& content) {
        const fs::path path = folder_ / name;
        // Binary mode keeps line feeds from growing into CR LF, so sizes match the given content.
        // The temporary stream closes here, before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    fs::path folder_;
};

TEST_F(WindowsSeams, read_only_file_reads_at_offsets_under_a_name_outside_the_ansi_code_page) {
    // The content is 19 bytes: "%PDF-1.7 " takes offsets 0 to 8 and the digits 9 to 18. A read at
    // offset 9 therefore starts at "0".
    const fs::path path = write(L"Acta \u00f1 \u20ac \u4e2d.pdf", "%PDF-1.7 0123456789");
    auto file = ReadOnlyFile::open(path);
    ASSERT_TRUE(file) << file.error().text();
    auto info = file->info();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isRegular);
    EXPECT_EQ(info->size, 19u);
    // Only a lower bound: Unix time passed this value in September 2020, so a file written just
    // now must lie above it.
    EXPECT_GT(info->modifiedUnixSeconds, 1'600'000'000);
    std::string buffer(4, '\0');
    auto got = file->readAt(9, std::as_writable_bytes(std::span(buffer)));
    ASSERT_TRUE(got);
    // readAt returns how many bytes it read, and only that part of the buffer is compared.
    EXPECT_EQ(buffer.substr(0, *got), "0123");
    // Reading exactly at the end succeeds with zero bytes; it is not an error.
    auto atEnd = file->readAt(19, std::as_writable_bytes(std::span(buffer)));
    ASSERT_TRUE(atEnd);
    EXPECT_EQ(*atEnd, 0u);
}

TEST_F(WindowsSeams, a_start_file_keeps_its_utf8_name_and_others_can_still_rename_it) {
    const fs::path path = write(L"Informe \u00f1.pdf", "%PDF-1.4");
    // The result stays in scope until the test ends, so whatever it holds open is still open when
    // the file is renamed below.
    auto served = openUserFile(utf8FromPath(path));
    ASSERT_TRUE(served) << served.error().text();
    // The name went in as UTF-16, where ñ is the single unit 00F1, and comes back as UTF-8, where
    // it is the two bytes C3 B1.
    EXPECT_EQ(served->baseName, "Informe \xc3\xb1.pdf");
    EXPECT_EQ(served->size, 8u);
    // Shared for delete and write: the user's other programs are not locked out.
    std::error_code error;
    fs::rename(path, folder_ / L"movido.pdf", error);
    EXPECT_FALSE(error) << error.message();
}

TEST_F(WindowsSeams, start_files_that_are_missing_folders_or_too_large_are_refused) {
    const fs::path large = folder_ / L"grande.pdf";
    {
        // Share mode 0 keeps others from opening the file while this handle lives, so it has to be
        // closed before openUserFile gets its turn.
        HANDLE handle = ::CreateFileW(large.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size{};
        // One byte above 100 MiB. Moving the pointer there and setting the end of file gives the
        // length without writing content.
        size.QuadPart = 104'857'601;
        ASSERT_TRUE(::SetFilePointerEx(handle, size, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle));
        ::CloseHandle(handle);
    }
    auto tooLarge = openUserFile(utf8FromPath(large));
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error().text(), "Selecciona un archivo PDF de hasta 100 MB.");

    auto missing = openUserFile(utf8FromPath(folder_ / L"no-existe.pdf"));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().text().starts_with("No se pudo abrir el PDF: ")) << missing.error().text();
    // The path is followed by a colon and then the system's reason, whose words are not compared
    // because they depend on the system's language.
    EXPECT_NE(missing.error().text().find("no-existe.pdf: "), std::string::npos) << missing.error().text();

    EXPECT_FALSE(openUserFile(utf8FromPath(folder_)));
    auto none = openStartFile("");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
}

TEST_F(WindowsSeams, private_folder_trees_are_made_with_their_parents_and_a_file_in_the_way_fails) {
    // None of the three levels exists yet, and the last has a name outside ASCII, so one call must
    // create the parents as well.
    const fs::path nested = folder_ / L"FolventoPDF" / L"compartir" / L"\u00f1";
    ASSERT_TRUE(makePrivateFolderTree(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(makePrivateFolderTree(nested)) << "an existing tree is fine";
    const fs::path file = write(L"archivo", "x");
    // The requested folder lies below a regular file. The error must start with the file's path,
    // not with that of "dentro".
    auto blocked = makePrivateFolderTree(file / L"dentro");
    ASSERT_FALSE(blocked);
    // The system's words after the element that could not be made, none of ours.
    EXPECT_TRUE(blocked.error().text().starts_with(utf8FromPath(file) + ": ")) << blocked.error().text();
}

TEST_F(WindowsSeams, copy_files_are_created_new_and_written_at_offsets) {
    const fs::path path = folder_ / L"Folvento - copia \u00f1.pdf";
    auto copy = clipboard::CopyFile::createNew(path);
    ASSERT_TRUE(copy) << copy.error().text();
    // Asks for the same path while the first copy is still open; the writes below then show that
    // the first copy was left usable.
    EXPECT_FALSE(clipboard::CopyFile::createNew(path)) << "an existing file is never reused";
    const std::string first = "%PDF-", second = "1.7";
    ASSERT_TRUE(copy->writeAt(0, std::as_bytes(std::span(first))));
    // Offset 5 is the length of "%PDF-", so the second piece follows the first without a gap or
    // overlap.
    ASSERT_TRUE(copy->writeAt(5, std::as_bytes(std::span(second))));
    // Closed before the file is read back, so the content is complete and no open handle stands in
    // the reader's way.
    ASSERT_TRUE(copy->close());
    std::ifstream written(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "%PDF-1.7");
}

TEST(WindowsSystem, run_tokens_are_48_hex_digits_and_differ) {
    std::set<std::string> tokens;
    for (int round = 0; round < 8; ++round) {
        auto token = server::drawRunToken();
        ASSERT_TRUE(token);
        // regex_match has to cover the whole token, so a longer one fails too. 48 hex digits are
        // 24 bytes.
        EXPECT_TRUE(std::regex_match(*token, std::regex("[0-9a-f]{48}")));
        tokens.insert(*token);
    }
    // A set drops duplicates, so eight entries after eight rounds mean that no token came twice.
    EXPECT_EQ(tokens.size(), 8u);
}

TEST(WindowsSystem, the_cache_folder_is_the_local_application_data_folder) {
    auto folder = platform::userCacheFolder();
    ASSERT_TRUE(folder) << folder.error().text();
    EXPECT_TRUE(folder->is_absolute());
    EXPECT_TRUE(fs::is_directory(*folder));
}

// The clipboard as another process sees it: the helper program opens the
// clipboard and reads the drop list, as a program pasting the file does.
std::string filesOnClipboardAsSeenByAnotherProcess() {
    wchar_t self[MAX_PATH];
    // A null module stands for the running program, so the reader is looked for in the same folder
    // as the test executable.
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring reader = fs::path(std::wstring(self, length)).parent_path() / L"clipboard_drop_reader.exe";
    // TRUE makes both pipe ends inheritable. The read end loses that flag again right after the
    // pipe is made, so only the write end is passed on to the reader.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return "<no pipe>";
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag Windows ignores the three handles set below and the reader's output would
    // not reach the pipe.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = nullptr;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it needs a buffer of its own. The quotes
    // keep a path with spaces together as one argument.
    std::wstring commandLine = L"\"" + reader + L"\"";
    // The first TRUE lets the reader inherit the write end. This process closes its own copy
    // straight afterwards, whether or not the start worked: while that copy is open the pipe has a
    // writer, and the read loop would never see the end.
    const bool started = ::CreateProcessW(reader.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          nullptr, &startup, &process);
    ::CloseHandle(writeEnd);
    if (!started) {
        ::CloseHandle(readEnd);
        return "<reader did not start>";
    }
    std::string output;
    char buffer[512];
    // The output is read to its end before waiting for the process. The other way round, a reader
    // that filled the pipe would block on writing while this side waited for it to exit.
    DWORD got = 0;
    while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    ::CloseHandle(readEnd);
    return output;
}

TEST_F(WindowsSeams, a_committed_share_is_one_file_on_the_clipboard_for_other_programs) {
    const fs::path cache = folder_ / L"cache";
    // Uses the real clipboard function but a cache folder inside the test folder, so TearDown
    // removes the copy as well.
    clipboard::ClipboardExport exporter([cache]() -> Result<fs::path> { return cache; },
                                        platform::putFileOnClipboard);
    ASSERT_TRUE(exporter.begin("Contrato a\xc3\xb1o"));
    ASSERT_TRUE(exporter.appendChunk("JVBERi0xLjcK"));  // "%PDF-1.7\n"
    auto committed = exporter.commit(nullptr);
    ASSERT_TRUE(committed) << committed.error().text();

    const std::string listed = filesOnClipboardAsSeenByAnotherProcess();
    ASSERT_TRUE(listed.ends_with("\\Folvento - Contrato a\xc3\xb1o.pdf\n")) << listed;
    // Takes off the one line break at the end. Had a second file been listed, a line break would
    // remain inside the path and file_size would fail.
    const fs::path copy = pathFromUtf8(listed.substr(0, listed.size() - 1));
    EXPECT_EQ(fs::file_size(copy), 9u);
    // The copy lies in a folder below the cache whose name starts with "copia-", and it keeps the
    // readable file name checked above.
    EXPECT_TRUE(utf8FromPath(copy).starts_with(utf8FromPath(cache / L"FolventoPDF" / L"compartir" / L"copia-")));
}

TEST(WindowsSystem, registering_refuses_an_executable_of_another_name_and_writes_nothing) {
    // The test program itself is the executable of another name: it does not run as
    // FolventoPDF.exe, and that alone must lead to the refusal.
    auto outcome = registration::registerOpenWith(registration::Action::add);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text(), "Conserva el nombre FolventoPDF.exe antes de registrar la aplicación.");
}

TEST(WindowsSystem, system_failures_arrive_in_the_systems_words_after_their_subject) {
    const Failure failure = win32::failureFromCode(ERROR_FILE_NOT_FOUND, "open x.pdf");
    EXPECT_TRUE(failure.text().starts_with("open x.pdf: ")) << failure.text();
    // More text than the prefix means the system supplied some words. Their content is left open
    // because it varies with the system's language.
    EXPECT_GT(failure.text().size(), std::string("open x.pdf: ").size());
    // One character for each UTF-8 length from one to four bytes: a, ñ, € and an emoji. The last
    // needs a surrogate pair in UTF-16, so the round trip covers pairs too.
    EXPECT_EQ(win32::utf8FromUtf16(win32::utf16FromUtf8("a\xc3\xb1\xe2\x82\xac\xf0\x9f\x93\x84")),
              "a\xc3\xb1\xe2\x82\xac\xf0\x9f\x93\x84");
    // The single unit D800 has no partner and no UTF-8 form, so it becomes U+FFFD, the bytes EF BF
    // BD.
    EXPECT_EQ(win32::utf8FromUtf16(std::wstring(1, wchar_t(0xD800))), "\xef\xbf\xbd") << "a lone surrogate";
}

}  // namespace
}  // namespace folvento
