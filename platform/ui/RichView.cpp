/*
 * Shows a text or RTF document in a rich edit control and reports clicks on web addresses. A file
 * is read into memory and handed to the text loader, which limits its size, then either sets it as
 * plain text or streams it in as RTF through a callback. Link notifications come back through
 * Reflected, which passes the address to the click handler.
 */
#include "platform/ui/Controls.h"

#include <richedit.h>

#include <algorithm>
#include <cstring>

#include "platform/DocumentBounds.h"
#include "platform/Stream.h"
#include "platform/TextEncoding.h"
#include "platform/ui/Form.h"

namespace ui {
namespace {

// Keeps the read position between callbacks. The string is only pointed to and must outlive the
// streaming, which ends before EM_STREAMIN returns.
struct StreamSource {
    const std::string* data;
    size_t position;
};

DWORD CALLBACK ReadChunk(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* delivered) {
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    // Delivers what is left, up to the amount wanted; a count of zero ends the stream. With 10000
    // bytes and requests of 4096 the calls give 4096, 4096, 1808 and 0.
    size_t count = std::min(static_cast<size_t>(wanted), source->data->size() - source->position);
    memcpy(buffer, source->data->data() + source->position, count);
    source->position += count;
    *delivered = static_cast<LONG>(count);
    return 0;
}

}  // namespace

void TRichView::CreateHandle(HWND parentWindow, int id) {
    plainText_ = (description_->options & optPlainText) != 0;
    DWORD style = WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL |
                  (visible_ ? WS_VISIBLE : 0);
    if (description_->options & optReadOnly) style |= ES_READONLY;
    if (description_->options & optVScroll) style |= WS_VSCROLL;
    // This window class exists only once Msftedit.dll is loaded in the process.
    CreateSystem(WS_EX_CLIENTEDGE, "RICHEDIT50W", "", style, Scale(left_), Scale(top_),
                 Scale(width_), Scale(height_), parentWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
    SendMessageW(Handle(), EM_AUTOURLDETECT, TRUE, 0);
    // Without this mask the control would detect addresses but send no EN_LINK, and Reflected
    // would have nothing to report.
    SendMessageW(Handle(), EM_SETEVENTMASK, 0, ENM_LINK);
}

void TRichView::LoadFromFile(const std::string& path) {
    std::string data;
    {
        // Writers are shut out so that the size taken next still holds during the read; the block
        // closes the file before the text is loaded.
        TFileStream file(path, FileMode::OpenRead, os::Share::DenyWrite);
        // A larger file is read only up to the limit, and an empty one skips the read.
        data.resize(static_cast<size_t>(std::clamp<int64_t>(file.Size(), 0, bounds::kMaxDocumentBytes)));
        if (!data.empty()) file.ReadBuffer(data.data(), data.size());
    }
    LoadFromText(std::move(data));
}

void TRichView::LoadFromText(std::string data) {
    if (data.size() > bounds::kMaxDocumentBytes) data.resize(bounds::kMaxDocumentBytes);
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle(form_->Dpi())), FALSE);
    if (plainText_) {
        // Set as UTF-16 so that a text that happens to begin like RTF is still shown as text.
        // The text is in the package's encoding, as its names are; a UTF-8 text may open
        // with a byte-order mark, which is no part of it.
        std::string_view bytes = data;
        const bool utf8 = text::CurrentEncoding() == text::Encoding::Utf8;
        if (utf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        const std::wstring wide = bounds::BoundPlainText<wchar_t>(utf8 ? text::Widen(bytes) : text::WidenAnsi(bytes));
        SETTEXTEX setting = {ST_DEFAULT | ST_UNICODE, 1200};
        SendMessageW(Handle(), EM_SETTEXTEX, reinterpret_cast<WPARAM>(&setting), reinterpret_cast<LPARAM>(wide.c_str()));
    } else {
        // The bounded text replaces data before the source takes its address, so the stream reads
        // the bounded version.
        data = bounds::BoundRtf(data);
        StreamSource source = {&data, 0};
        EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&source), 0, ReadChunk};
        SendMessageW(Handle(), EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    }
    // Puts the caret at the start of the new document.
    SendMessageW(Handle(), EM_SETSEL, 0, 0);
}

std::string TRichView::Text() const { return Caption(); }

// Returns false for anything but a link notification, which leaves the message to the caller.
bool TRichView::Reflected(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
    if (message != WM_NOTIFY) return false;
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code != EN_LINK) return false;
    auto* link = reinterpret_cast<ENLINK*>(lParam);
    result = 0;
    // Acts when a button is released over the link; other mouse messages there count as handled
    // but do nothing.
    if (link->msg == WM_LBUTTONUP || link->msg == WM_RBUTTONUP || link->msg == WM_MBUTTONUP) {
        // One more than the range for the terminator: positions 10 to 25 need 16 characters.
        std::wstring buffer(link->chrg.cpMax - link->chrg.cpMin + 1, L'\0');
        TEXTRANGEW range = {link->chrg, buffer.data()};
        LRESULT length = SendMessageW(Handle(), EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
        if (OnURLClick) OnURLClick(this, text::Narrow(std::wstring_view(buffer.data(), static_cast<size_t>(length))));
    }
    return true;
}

}  // namespace ui
