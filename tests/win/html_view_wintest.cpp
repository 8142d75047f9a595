// The web view under Wine: documents from files, file: and http: addresses, the posted
// navigate-complete event, link clicks, and failures that leave the view empty.
#include <winsock2.h>
#include <windows.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/TextEncoding.h"
#include "platform/webview/HtmlView.h"

namespace {

// Runs a THtmlView in a host window and checks what it shows by sending messages to its edit
// control. The fixture builds a new view for each test and collects the addresses reported as
// completed or clicked. Documents come from the demo page, temporary files or a one-shot server on
// the loopback address. Navigate has the text and links in place, or has thrown, when it returns.
// The completion event arrives later through the message loop, so tests must pump messages before
// they look at completed_.
std::string WindowsPath(const std::string& unixPath) {
    // Wine shows the Unix root as drive Z:, so /a/b.htm becomes Z:\a\b.htm.
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string TempFile(const std::string& name, const std::string& contents) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string path = std::string(folder) + name;
    // Binary mode keeps the bytes exactly as given. The unnamed stream closes at the end of this
    // statement, so the view can open the file afterwards. Deleting it is left to the caller.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

// Answers one HTTP request on a loopback port with a fixed response.
class OneShotServer {
public:
    explicit OneShotServer(std::string response) : response_(std::move(response)) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in address is still 0, which lets the system choose a free one; getsockname
        // then tells which it was.
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        int size = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        // The socket listens before the constructor returns, so a client may connect at once, even
        // if the thread has not reached accept yet.
        listen(listener_, 1);
        thread_ = std::thread([this] {
            SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) return;
            char buffer[4096];
            std::string request;
            // A request may arrive in several pieces. The headers end at the first empty line, and
            // a closed or failed connection ends the wait as well.
            while (request.find("\r\n\r\n") == std::string::npos) {
                int got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, got);
            }
            requestLine_ = request.substr(0, request.find("\r\n"));
            send(client, response_.data(), static_cast<int>(response_.size()), 0);
            shutdown(client, SD_SEND);
            closesocket(client);
        });
    }
    ~OneShotServer() {
        Stop();
        WSACleanup();
    }
    // Closing the listener makes a waiting accept fail, so the thread ends even if no client came;
    // otherwise join would block. Resetting the handle allows a second call, which the destructor
    // makes after a test has called Stop itself.
    void Stop() {
        if (listener_ != INVALID_SOCKET) closesocket(listener_), listener_ = INVALID_SOCKET;
        if (thread_.joinable()) thread_.join();
    }
    int Port() const { return port_; }
    // The server thread writes this string, so call Stop first: its join guarantees that the write
    // is finished.
    const std::string& RequestLine() const { return requestLine_; }

private:
    std::string response_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::thread thread_;
    std::string requestLine_;
};

class HtmlViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "HtmlViewTestHost";
        // The class stays registered for the whole process. In later tests this call fails and the
        // existing class is used, so the result is not checked.
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, "HtmlViewTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 620, 560,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        view_ = std::make_unique<THtmlView>(host_, 100);
        view_->SetBounds(0, 0, 600, 520);
        view_->OnNavigateComplete2 = [this](const std::string& url) { completed_.push_back(url); };
        view_->OnLinkClick = [this](const std::string& url) { clicked_.push_back(url); };
    }
    void TearDown() override {
        // The view goes first, while the host window it was created with still exists.
        view_.reset();
        DestroyWindow(host_);
    }

    // Lets queued messages through until `done` holds (or a generous number of rounds).
    template <typename Done>
    void PumpUntil(Done done) {
        // Gives up after 2000 rounds of at least about 5 ms, some ten seconds, and returns without
        // an error. Callers must therefore check the result themselves.
        for (int round = 0; round < 2000 && !done(); ++round) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            if (!done()) Sleep(5);
        }
    }
    // For tests that expect no event: 50 rounds with a pause of 2 ms give a stray message about
    // 100 ms to arrive.
    void PumpPending() {
        MSG msg;
        for (int i = 0; i < 50; ++i) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            Sleep(2);
        }
    }

    // Asks for the length, then for the text, both in code page 1200, which is UTF-16. The buffer
    // has one character more for the closing null, and the final resize cuts it off. Paragraphs
    // end in a single \r, as the expected strings show.
    std::wstring Text() const {
        GETTEXTLENGTHEX length = {GTL_DEFAULT, 1200};
        LRESULT size = SendMessageW(view_->EditHandle(), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
        std::wstring text(static_cast<size_t>(size) + 1, L'\0');
        GETTEXTEX get = {};
        // The size is wanted in bytes, not characters.
        get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        get.flags = GT_DEFAULT;
        get.codepage = 1200;
        LRESULT got = SendMessageW(view_->EditHandle(), EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                   reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(got));
        return text;
    }
    // Reads the characters from start up to but not including end, so its positions fit those in
    // HtmlLink directly.
    std::wstring Range(int32_t start, int32_t end) const {
        std::wstring text(static_cast<size_t>(end - start) + 1, L'\0');
        TEXTRANGEW range{{start, end}, text.data()};
        LRESULT got = SendMessageW(view_->EditHandle(), EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
        text.resize(static_cast<size_t>(got));
        return text;
    }
    // Selects the one character and asks for the format of the selection. This moves the control's
    // selection as a side effect.
    bool IsLink(int32_t position) const {
        CHARRANGE range{position, position + 1};
        SendMessageW(view_->EditHandle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        CHARFORMAT2W format = {};
        format.cbSize = sizeof format;
        SendMessageW(view_->EditHandle(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        return (format.dwEffects & CFE_LINK) != 0;
    }
    void Click(int32_t position) {
        POINTL point = {};
        SendMessageW(view_->EditHandle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point), position);
        // The position returned is the character's top left corner; the small offset puts the
        // click inside the character.
        LPARAM at = MAKELPARAM(point.x + 2, point.y + 4);
        // SendMessage returns after the control has handled the message, so the tests can look at
        // clicked_ without pumping.
        SendMessageW(view_->EditHandle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(view_->EditHandle(), WM_LBUTTONUP, 0, at);
    }

    HWND host_ = nullptr;
    std::unique_ptr<THtmlView> view_;
    std::vector<std::string> completed_;
    std::vector<std::string> clicked_;
};

TEST_F(HtmlViewTest, ShowsDemoDocumentAndCompletesAfterNavigateReturns) {
    std::string path = WindowsPath(TS_SOURCE_DIR "/tests/webview/demo.htm");
    view_->Navigate(path);
    EXPECT_TRUE(completed_.empty()) << "the event must come from the message loop";
    PumpUntil([&] { return !completed_.empty(); });
    ASSERT_EQ(completed_, std::vector<std::string>{path});

    std::wstring text = Text();
    // List markers and their tabs are part of the text, so bullets and letters can be searched for
    // like words.
    for (const wchar_t* expected : {L"Welcome to the Demo Package", L"three sample files", L"What is inside",
                                    L"\u2022\tThe program itself", L"a.\tprices & tables",
                                    L"caf\u00e9 menu \u2014 2\u00bd pages", L"demo.exe", L"120 KB",
                                    L"\u201cSmall and fast matter.\u201d", L"C:\\Program Files\\Demo\\demo.exe  /quiet",
                                    L"[Demo logo]", L"\u00a9 2024"})
        EXPECT_NE(text.find(expected), std::wstring::npos) << "missing: " << testing::PrintToString(std::wstring(expected));
    // The search respects case: Demo Package with a capital P is expected above, while Demo
    // package must not appear.
    for (const wchar_t* hidden : {L"Demo package", L"never shown", L"font-family"})
        EXPECT_EQ(text.find(hidden), std::wstring::npos);
}

TEST_F(HtmlViewTest, LinksCoverTheirTextAndClicksReportTheAddress) {
    view_->Navigate(WindowsPath(TS_SOURCE_DIR "/tests/webview/demo.htm"));
    const std::vector<HtmlLink> links = view_->Links();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(Range(links[0].start, links[0].end), L"our web site");
    EXPECT_EQ(Range(links[1].start, links[1].end), L"write to us");
    EXPECT_TRUE(IsLink(links[0].start));
    EXPECT_FALSE(IsLink(links[0].start - 2));

    Click(links[0].start + 3);
    Click(links[1].start + 1);
    EXPECT_EQ(clicked_, (std::vector<std::string>{"http://www.example.com/demo", "mailto:help@example.com"}));
}

TEST_F(HtmlViewTest, FileIsFreeForDeletionWhenTheEventArrives) {
    std::string path = TempFile("htmlview-doc.htm", "<p>Temporary <b>document</b></p>");
    // Replaces the fixture's handler, so it has to record the address itself, or PumpUntil would
    // wait until its limit. The deletion happens inside the event and succeeds only if the view
    // has let go of the file.
    view_->OnNavigateComplete2 = [&](const std::string& url) {
        completed_.push_back(url);
        DeleteFileA(path.c_str());
    };
    view_->Navigate(path);
    PumpUntil([&] { return !completed_.empty(); });
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Text(), L"Temporary document");
}

// A package's document that names no charset is in the package's encoding: Windows-1252 as
// always for a plain package, UTF-8 for a package marked so.
TEST_F(HtmlViewTest, DocumentWithoutCharsetIsInThePackagesEncoding) {
    struct Case {
        text::Encoding encoding;
        std::wstring shown;
    };
    // The same four bytes, C3 BC C3 9F, are four characters in Windows-1252 but two, ü and ß, in
    // UTF-8.
    const Case cases[] = {{text::Encoding::Ansi, L"Gr\u00C3\u00BC\u00C3\u0178e"},
                          {text::Encoding::Utf8, L"Gr\u00FC\u00DFe"}};
    // The literal is split before the e because e is a hex digit and would otherwise be read as
    // part of \x9F.
    std::string path = TempFile("htmlview-encoding.htm", "<p>Gr\xC3\xBC\xC3\x9F" "e</p>");
    for (const Case& c : cases) {
        text::SetEncoding(c.encoding);
        view_->Navigate(path);
        EXPECT_EQ(Text(), c.shown);
    }
    // The encoding is set outside the view and outlives it, so it is put back for the tests that
    // follow.
    text::SetEncoding(text::Encoding::Ansi);
    DeleteFileA(path.c_str());
}

// A document of megabytes (here 17 MB) would keep the window from showing for minutes: the
// view shows its beginning and says that the rest is not shown.
TEST_F(HtmlViewTest, HugeDocumentIsCutWithANote) {
    std::string unit = "<p>A paragraph of an enormous document.</p>\n";
    std::string html;
    // The loop can overshoot the 17 MB by less than one paragraph, so room for one more avoids a
    // reallocation.
    html.reserve((17u << 20) + unit.size());
    while (html.size() < (17u << 20)) html += unit;
    std::string path = TempFile("htmlview-huge.htm", html);
    view_->Navigate(path);
    std::wstring text = Text();
    const std::wstring note = L"\u2026 The rest of the document is too long to be shown here.";
    EXPECT_LT(text.size(), 101000u);
    // Guards the subtraction below: the sizes are unsigned and would wrap if the text were shorter
    // than the note.
    ASSERT_GE(text.size(), note.size());
    EXPECT_EQ(text.substr(text.size() - note.size()), note);
    // The sentence has 36 characters; the \r and the next paragraph's A make 38.
    EXPECT_EQ(text.substr(0, 38), L"A paragraph of an enormous document.\rA");
    DeleteFileA(path.c_str());
}

TEST_F(HtmlViewTest, FileAddressesAreOpened) {
    std::string path = TempFile("html view file.htm", "<p>From a <i>file:</i> address</p>");
    std::string address = "file:///" + path;
    for (char& c : address)
        if (c == '\\') c = '/';
    // Replaces just the first blank. The second one in the file name stays as it is, so the view
    // has to accept both forms.
    address.replace(address.find(' '), 1, "%20");
    view_->Navigate(address);
    EXPECT_NE(Text().find(L"From a file: address"), std::wstring::npos);
    DeleteFileA(path.c_str());
}

TEST_F(HtmlViewTest, MissingDocumentRaisesAndEmptiesTheView) {
    view_->Navigate(WindowsPath(TS_SOURCE_DIR "/tests/webview/demo.htm"));
    ASSERT_FALSE(Text().empty());
    // Takes the first document's event out of the queue, so that anything in completed_ later must
    // come from the failed navigation.
    PumpUntil([&] { return !completed_.empty(); });
    completed_.clear();
    EXPECT_THROW(view_->Navigate("C:\\no such folder\\missing.htm"), Exception);
    EXPECT_TRUE(Text().empty());
    EXPECT_TRUE(view_->Links().empty());
    PumpPending();
    EXPECT_TRUE(completed_.empty());
}

TEST_F(HtmlViewTest, LoadsPageFromLoopbackServerAndResolvesRelativeLinks) {
    std::string page = "<html><body><h2>Start page</h2><p>Gr\xC3\xBC\xC3\x9F" "e <a href=\"more/info.htm\">more</a></p></body></html>";
    // Content-Length counts bytes, which is what page.size() gives, although ü and ß take two
    // bytes each. The charset in this header is what makes the view decode them as UTF-8.
    OneShotServer server("HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                         std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
    std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/start/index.htm";
    view_->Navigate(address);
    server.Stop();
    EXPECT_EQ(server.RequestLine(), "GET /start/index.htm HTTP/1.1");
    EXPECT_NE(Text().find(L"Start page\rGr\u00fc\u00dfe more"), std::wstring::npos);
    PumpUntil([&] { return !completed_.empty(); });
    EXPECT_EQ(completed_, std::vector<std::string>{address});

    ASSERT_EQ(view_->Links().size(), 1u);
    Click(view_->Links()[0].start + 1);
    // The link is resolved against the page's folder: index.htm is dropped from /start/index.htm
    // and more/info.htm is appended to /start/.
    EXPECT_EQ(clicked_, std::vector<std::string>{"http://127.0.0.1:" + std::to_string(server.Port()) + "/start/more/info.htm"});
}

TEST_F(HtmlViewTest, UnreachableServerRaisesAndLeavesTheViewEmpty) {
    int port;
    {
        // Used just to obtain a port number that was free a moment ago. No client connects, so its
        // destructor has to end the waiting accept.
        OneShotServer closed("");
        port = closed.Port();
    }  // nothing listens there any more
    EXPECT_THROW(view_->Navigate("http://127.0.0.1:" + std::to_string(port) + "/"), Exception);
    EXPECT_TRUE(Text().empty());
    PumpPending();
    EXPECT_TRUE(completed_.empty());
}

}  // namespace
