/*
 * Fetches a page over WinINet or from disk, has it converted to RTF and streams the result into a
 * read-only rich-text control that fills the view's window. Navigate does all of that before it
 * returns, then queues the address and posts a message, so the completion handler runs later, from
 * HandleMessage. Show marks the link ranges in the control and keeps them in links_; a click
 * travels from a point to a character position, to a range in links_, and to an address resolved
 * against base_.
 */
#include "platform/webview/HtmlView.h"

#include <windows.h>
#include <richedit.h>
#include <wininet.h>

#include <windowsx.h>

#include <algorithm>

#include "platform/DocumentBounds.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "platform/TextEncoding.h"
#include "platform/ui/Gdi.h"
#include "platform/webview/HtmlCss.h"
#include "platform/webview/WebAddress.h"

namespace {

constexpr char kClassName[] = "TsHtmlView";
// Lies in the WM_APP range, which is left to applications. HandleMessage takes one address off
// completed_ for each of these messages, so every post needs its own entry in the queue.
constexpr UINT kNavigateComplete = WM_APP + 0x51;
// Applies to connecting, sending and receiving separately, so a slow download may take longer in
// total.
constexpr DWORD kNetworkTimeoutMs = 15000;
// Bytes of a page or document that are read: far more than the converter shows (it stops
// after some thirty pages of text), and a file of gigabytes is not read whole into memory.
using bounds::kMaxDocumentBytes;

// Closes a WinINet handle on every way out.
class InternetHandle {
public:
    explicit InternetHandle(HINTERNET handle) : handle_(handle) {}
    ~InternetHandle() {
        if (handle_) InternetCloseHandle(handle_);
    }
    // Two copies would close the same handle twice.
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET Get() const { return handle_; }

private:
    HINTERNET handle_;
};

// The error code is a parameter so that it is read before the message is put together, which could
// overwrite the thread's last error.
[[noreturn]] void RaiseNotLoaded(const std::string& address, DWORD error) {
    throw Exception("The page " + address + " could not be opened. " + os::ErrorText(error));
}

// The charset parameter of a Content-Type header value.
std::string CharsetOf(const std::string& contentType) {
    // The search runs on the lower-case copy but the value is cut from the original, which relies
    // on both having the same length. For text/html; Charset="UTF-8" the result is UTF-8 without
    // its quotes.
    std::string lower = LowerCaseAscii(contentType);
    size_t at = lower.find("charset=");
    if (at == std::string::npos) return {};
    std::string value = contentType.substr(at + 8);
    value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
    return std::string(TrimAscii(value.substr(0, value.find(';'))));
}

// Leaves `charset` as it was when the server sends no usable Content-Type. The request is declared
// after the session and so is closed before it.
std::string Download(const std::string& address, std::string& charset) {
    InternetHandle session(InternetOpenW(L"Mozilla/4.0 (compatible; Trovesmith)", INTERNET_OPEN_TYPE_PRECONFIG,
                                         nullptr, nullptr, 0));
    if (!session.Get()) RaiseNotLoaded(address, GetLastError());
    DWORD timeout = kNetworkTimeoutMs;
    // Set on the session before the address is opened, because the request inherits the session's
    // timeouts.
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        InternetSetOptionW(session.Get(), option, &timeout, sizeof timeout);
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES;
    // The address is in the package's encoding, as every text of the package is.
    InternetHandle request(InternetOpenUrlW(session.Get(), text::Widen(address).c_str(), nullptr, 0, flags, 0));
    if (!request.Get()) RaiseNotLoaded(address, GetLastError());
    char type[256];
    DWORD typeSize = sizeof type - 1, index = 0;
    if (HttpQueryInfoA(request.Get(), HTTP_QUERY_CONTENT_TYPE, type, &typeSize, &index))
        charset = CharsetOf(std::string(type, typeSize));
    std::string body;
    char buffer[16384];
    for (;;) {
        DWORD got = 0;
        if (!InternetReadFile(request.Get(), buffer, sizeof buffer, &got)) RaiseNotLoaded(address, GetLastError());
        if (got == 0) break;
        // The loop ends as soon as the limit is reached, so body.size() is below it here and the
        // subtraction cannot wrap; the last block is cut to fit.
        body.append(buffer, std::min<size_t>(got, kMaxDocumentBytes - body.size()));
        if (body.size() >= kMaxDocumentBytes) break;  // more than a document: show what came
    }
    return body;
}

std::string ReadLocalFile(const std::string& path) {
    // Sharing is left open, so a document that another program holds open can still be shown.
    TFileStream file(path, FileMode::OpenRead, os::Share::DenyNone);
    int64_t size = std::clamp<int64_t>(file.Size(), 0, kMaxDocumentBytes);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!bytes.empty()) file.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// The cookie of EM_STREAMIN. It only points at the text, which must outlive the message.
struct StreamSource {
    const std::string* data;
    size_t position;
};

// The control calls this again and again until nothing is delivered: 20 bytes asked for in eights
// arrive as 8, 8, 4 and 0. A result other than 0 would stop the loading.
DWORD CALLBACK ReadRtf(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* delivered) {
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    size_t count = std::min<size_t>(static_cast<size_t>(wanted), source->data->size() - source->position);
    std::copy_n(source->data->data() + source->position, count, buffer);
    source->position += count;
    *delivered = static_cast<LONG>(count);
    return 0;
}

// Twips that tables may take: the control's width less room for its scroll bar.
int TableWidth(HWND edit) {
    RECT client;
    GetClientRect(edit, &client);
    int pixels = client.right - client.left - GetSystemMetrics(SM_CXVSCROLL) - 8;
    // A view that has not been sized yet has no useful width; 8400 is also the default of
    // RtfWriter.
    if (pixels < 100) return 8400;
    int dpi = GetDeviceCaps(ui::TClientDC(edit).Get(), LOGPIXELSX);
    // An inch has 1440 twips: 800 pixels at 96 dpi become 12000.
    return MulDiv(pixels, 1440, dpi > 0 ? dpi : 96);
}

}  // namespace

THtmlView::THtmlView(HWND parent, int controlId) {
    // The library registers the window class used for edit_ below and stays loaded for the life of
    // the process. If loading fails, creating the control fails too and is reported there.
    static const bool richEditLoaded = LoadLibraryA("msftedit.dll") != nullptr;
    (void)richEditLoaded;
    CreateOwn(0, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
              reinterpret_cast<HMENU>(static_cast<intptr_t>(controlId)), ui::TWindowClass{kClassName, 0});
    edit_ = CreateWindowExW(WS_EX_CLIENTEDGE, MSFTEDIT_CLASS, L"",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                            0, 0, 0, 0, Handle(), reinterpret_cast<HMENU>(1), GetModuleHandleA(nullptr), nullptr);
    if (!edit_) {
        // Read before DestroyHandle, which may change it. The window must go here, because the
        // destructor does not run when the constructor throws.
        DWORD error = GetLastError();
        DestroyHandle();
        throw Exception("The web view could not be created. " + os::ErrorText(error));
    }
    SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    // The limit also holds for RTF that is streamed in; at the control's default a long document
    // would be cut off.
    SendMessageW(edit_, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    // Only the ranges that Show marks are to act as links, not text that happens to look like an
    // address.
    SendMessageW(edit_, EM_AUTOURLDETECT, FALSE, 0);
    // Without this mask the control sends no EN_LINK and clicks go unnoticed.
    SendMessageW(edit_, EM_SETEVENTMASK, 0, ENM_LINK);
}

// The parent may have gone first and taken the window with it; otherwise it goes now, while
// the handlers' members still live.
THtmlView::~THtmlView() { DestroyHandle(); }

void THtmlView::SetVisible(bool visible) {
    visible_ = visible;
    ShowWindow(Handle(), visible ? SW_SHOWNA : SW_HIDE);
}

void THtmlView::BringToFront() {
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The WM_SIZE that follows fits the control to the view. Table widths stay as they were at the
// last Navigate, the only place that measures them.
void THtmlView::SetBounds(int left, int top, int width, int height) {
    MoveWindow(Handle(), left, top, width, height, TRUE);
}

void THtmlView::Navigate(const std::string& address) {
    std::string bytes, charset;
    try {
        if (IsHttpAddress(address)) bytes = Download(address, charset);
        else bytes = ReadLocalFile(FileAddressToPath(address));
    } catch (...) {
        Show(RtfDocument{});  // a failed navigation leaves the view empty
        base_.clear();
        throw;
    }
    base_ = address;
    // A document that names no charset is in the package's encoding when it comes from the
    // package; a page from the web keeps the web's default.
    const bool utf8Package = text::CurrentEncoding() == text::Encoding::Utf8 && !IsHttpAddress(address);
    Show(HtmlToRtf(bytes, charset, TableWidth(edit_), utf8Package ? HtmlCharset::Utf8 : HtmlCharset::Windows1252));
    // One entry for each posted message: two navigations before the message loop runs give two
    // events, in order.
    completed_.push_back(address);
    if (Handle()) PostMessageW(Handle(), kNavigateComplete, 0, 0);
}

void THtmlView::Show(const RtfDocument& document) {
    links_.clear();
    if (document.rtf.empty()) {
        SetWindowTextW(edit_, L"");
        return;
    }
    // Keeps the control from painting while the selection jumps from link to link.
    SendMessageW(edit_, WM_SETREDRAW, FALSE, 0);
    // May live on the stack, because SendMessageW returns only after the whole stream has been
    // read.
    StreamSource source{&document.rtf, 0};
    EDITSTREAM stream = {};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = &ReadRtf;
    SendMessageW(edit_, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    CHARFORMAT2W link = {};
    link.cbSize = sizeof link;
    link.dwMask = CFM_LINK;
    link.dwEffects = CFE_LINK;
    // Start and end are positions in the control's own text, so the document must be loaded before
    // the ranges are applied.
    for (const HtmlLink& l : document.links) {
        CHARRANGE range{l.start, l.end};
        SendMessageW(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        SendMessageW(edit_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&link));
    }
    links_ = document.links;
    SendMessageW(edit_, EM_SETSEL, 0, 0);
    SendMessageW(edit_, WM_VSCROLL, SB_TOP, 0);
    SendMessageW(edit_, WM_SETREDRAW, TRUE, 0);
    // Turning redraw back on does not paint what changed in the meantime.
    InvalidateRect(edit_, nullptr, TRUE);
}

void THtmlView::LinkClicked(int32_t position) {
    // Needs links_ sorted by start. With links at 10 to 15 and 40 to 52, position 12 finds the
    // second as the first one after it and so tests the one before; position 20 tests the same
    // link and fails at its end, which is exclusive.
    auto after = std::upper_bound(links_.begin(), links_.end(), position,
                                  [](int32_t p, const HtmlLink& l) { return p < l.start; });
    if (after == links_.begin()) return;
    const HtmlLink& link = *std::prev(after);
    if (position >= link.end) return;
    std::string target = ResolveLinkAddress(base_, link.url);
    if (!target.empty() && OnLinkClick) OnLinkClick(target);
}

LRESULT THtmlView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        // The view's window exists before the control does, so messages can arrive while edit_ is
        // still null.
        if (edit_) MoveWindow(edit_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        if (edit_) SetFocus(edit_);
        return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (edit_ && header->hwndFrom == edit_ && header->code == EN_LINK) {
            auto* link = reinterpret_cast<ENLINK*>(lParam);
            if (link->msg == WM_LBUTTONUP) {
                POINTL point{GET_X_LPARAM(link->lParam), GET_Y_LPARAM(link->lParam)};
                // A rich-text control takes a pointer to the point here, unlike a plain edit
                // control, and returns the character index.
                LRESULT at = SendMessageW(edit_, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&point));
                LinkClicked(static_cast<int32_t>(at));
                // Nonzero tells the control not to handle the mouse message itself.
                return 1;
            }
        }
        break;
    }
    case WM_DESTROY:  // the rich-text control goes next, with the view
        edit_ = nullptr;
        break;
    case kNavigateComplete:
        if (!completed_.empty()) {
            // Taken off the queue before the handler runs, since the handler may call Navigate and
            // add to it.
            std::string address = std::move(completed_.front());
            completed_.pop_front();
            if (OnNavigateComplete2) OnNavigateComplete2(address);
        }
        return 0;
    }
    return CallDefault(message, wParam, lParam);
}
