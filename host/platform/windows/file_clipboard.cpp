// The file clipboard on Windows: one CF_HDROP drop list, the format that
// Explorer and mail programs paste as an attachment.
#include <windows.h>

#include <cstring>
#include <string>

#include "clipboard/clipboard_file.h"
#include "clipboard/drop_list_block.h"
#include "core/cleanup.h"
#include "platform/file_clipboard.h"

namespace folvento::platform {

namespace texts = clipboard::clipboardTexts;

Status putFileOnClipboard(void* ownerHandle, const std::filesystem::path& file) {
    const std::wstring& native = file.native();
    const std::u16string_view path(reinterpret_cast<const char16_t*>(native.data()), native.size());
    const std::vector<std::byte> block = clipboard::dropListBlock(path);

    HGLOBAL memory = ::GlobalAlloc(clipboard::dropListAllocationFlags, block.size());
    if (memory == nullptr) return fail(std::string(texts::cannotAllocate));
    // Until SetClipboardData succeeds the block is ours to free.
    ScopedCleanup freeMemory([memory] { ::GlobalFree(memory); });

    void* address = ::GlobalLock(memory);
    if (address == nullptr) return fail(std::string(texts::cannotLock));
    std::memcpy(address, block.data(), block.size());
    ::GlobalUnlock(memory);

    if (!::OpenClipboard(static_cast<HWND>(ownerHandle))) return fail(std::string(texts::busy));
    ScopedCleanup closeClipboard([] { ::CloseClipboard(); });
    if (!::EmptyClipboard()) return fail(std::string(texts::cannotEmpty));
    if (::SetClipboardData(clipboard::dropListClipboardFormat, memory) == nullptr)
        return fail(std::string(texts::cannotPlace));
    freeMemory.cancel();  // the system owns it now
    return {};
}

// The block placed with SetClipboardData belongs to the system and outlives
// the program, so nothing has to stay behind to offer it.
void keepFileOnClipboardAfterExit() {}

}  // namespace folvento::platform
