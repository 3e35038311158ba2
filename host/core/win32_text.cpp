/*
 * Converts text between UTF-8 and UTF-16 and turns Win32 error codes into failures that carry the
 * system's message. Both converters go through whole code points and put U+FFFD for malformed
 * input instead of failing. The failure functions use the second one to bring the message into
 * UTF-8.
 */
#include "core/win32_text.h"

#include <windows.h>

#include "core/utf8.h"

namespace folvento::win32 {

std::wstring utf16FromUtf8(std::string_view text) {
    std::wstring wide;
    // Enough for any input: no UTF-8 sequence gives more UTF-16 units than it has bytes.
    wide.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character character = decodeUtf8At(text, at);
        // The length is at least 1 even for a malformed sequence, so the loop always ends.
        at += character.length;
        char32_t code = character.codePoint;
        if (code >= 0x10000) {
            // A surrogate pair carries 20 bits: U+1F600 leaves 0xF600, whose upper ten bits 0x3D
            // give 0xD83D and lower ten 0x200 give 0xDE00.
            code -= 0x10000;
            wide.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(code));
        }
    }
    return wide;
}

std::string utf8FromUtf16(std::wstring_view text) {
    std::string narrow;
    narrow.reserve(text.size());
    // The lead byte tells the length and each later byte holds six bits: U+20AC becomes E2 82 AC.
    auto put = [&narrow](char32_t code) {
        if (code < 0x80) {
            narrow.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            narrow.push_back(static_cast<char>(0xC0 | (code >> 6)));
            narrow.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            narrow.push_back(static_cast<char>(0xE0 | (code >> 12)));
            narrow.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            narrow.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            narrow.push_back(static_cast<char>(0xF0 | (code >> 18)));
            narrow.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            narrow.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            narrow.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char32_t unit = static_cast<char16_t>(text[at]);
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        // A high half at the very end has no partner to read and falls through to the replacement.
        if (high && at + 1 < text.size()) {
            const char32_t next = static_cast<char16_t>(text[at + 1]);
            if (next >= 0xDC00 && next < 0xE000) {
                put(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                // The low half is used up here; without this step it would be read again as a lone
                // surrogate.
                ++at;
                continue;
            }
        }
        // A lone surrogate cannot be written as UTF-8.
        put(unit >= 0xD800 && unit < 0xE000 ? replacementCharacter : unit);
    }
    return narrow;
}

Failure failureFromCode(unsigned long code, std::string_view subject) {
    wchar_t* message = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string reason = length > 0 ? utf8FromUtf16(std::wstring_view(message, length))
                                    : "Error " + std::to_string(code);
    // FormatMessageW allocated this buffer, and the text has been copied into reason by now.
    if (message) ::LocalFree(message);
    // System messages usually end in a line break, which would otherwise end up inside the failure
    // text.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    if (subject.empty()) return Failure::withText(std::move(reason));
    return Failure::withText(std::string(subject) + ": " + reason);
}

Failure lastFailure(std::string_view subject) { return failureFromCode(::GetLastError(), subject); }

}  // namespace folvento::win32
