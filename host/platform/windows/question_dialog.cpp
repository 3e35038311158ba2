#include "platform/windows/question_dialog.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/win32_text.h"

namespace folvento::platform::windows {

namespace {

// An in-memory dialog template (DLGTEMPLATE and its items), word by word.
class DialogTemplate {
public:
    DialogTemplate(const std::string& title, short width, short height) {
        dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER);
        dword(0);
        countAt_ = words_.size();
        words_.push_back(0);
        for (const short value : {short(0), short(0), width, height}) words_.push_back(static_cast<WORD>(value));
        words_.push_back(0);  // no menu
        words_.push_back(0);  // the standard dialog class
        text(title);
        words_.push_back(9);  // points
        text("Segoe UI");
    }

    // `atom`: 0x0080 a button, 0x0082 a static text.
    void item(WORD atom, DWORD style, short x, short y, short width, short height, WORD id, const std::string& label) {
        if (words_.size() % 2 != 0) words_.push_back(0);  // items start on a DWORD
        dword(WS_CHILD | WS_VISIBLE | style);
        dword(0);
        for (const short value : {x, y, width, height}) words_.push_back(static_cast<WORD>(value));
        words_.push_back(id);
        words_.push_back(0xFFFF);
        words_.push_back(atom);
        text(label);
        words_.push_back(0);  // no creation data
        ++words_[countAt_];
    }

    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void dword(DWORD value) {
        words_.push_back(LOWORD(value));
        words_.push_back(HIWORD(value));
    }
    void text(const std::string& utf8) {
        for (const wchar_t c : win32::utf16FromUtf8(utf8)) words_.push_back(static_cast<WORD>(c));
        words_.push_back(0);
    }

    std::vector<WORD> words_;
    std::size_t countAt_ = 0;
};

constexpr WORD buttonClass = 0x0080;
constexpr WORD staticClass = 0x0082;

INT_PTR CALLBACK answer(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            // The dialog manager's default is IDOK otherwise.
            ::SendMessageW(dialog, DM_SETDEFID, IDCANCEL, 0);
            return TRUE;  // the focus goes to the first button in tab order: the refusal
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                ::EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

bool userAgrees(HWND owner, const UserQuestion& question) {
    // Dialog units; the buttons sit at the bottom right, the default one last.
    DialogTemplate dialog(question.title, 260, 86);
    dialog.item(buttonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, 198, 66, 55, 14, IDCANCEL, std::string("&") + question.no);
    dialog.item(buttonClass, BS_PUSHBUTTON | WS_TABSTOP, 138, 66, 55, 14, IDOK, std::string("&") + question.yes);
    dialog.item(staticClass, SS_LEFT | SS_NOPREFIX, 10, 10, 240, 12, 100, question.question);
    dialog.item(staticClass, SS_LEFT | SS_NOPREFIX, 10, 26, 240, 32, 101, question.detail);
    const INT_PTR chosen = ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), dialog.get(), owner, answer, 0);
    return chosen == IDOK;
}

}  // namespace folvento::platform::windows
