// The main window on packages made with the builder: defaults, the settings lines, the
// document modes, the links, the not-branded warning.
#include "tests/gui/GuiDriver.h"
#include "tests/gui/MainWindowIds.h"

namespace {

using namespace gui;

const Section kFile = {"<root>\\readme.txt", "readme.txt", "hello"};

// An INFO.PAK record with every line at a value of its own.
std::vector<std::string> Record(std::vector<std::pair<int, std::string>> changes) {
    std::vector<std::string> lines = {"Title", "", "Sitename", "", "", "0", "0", "0", "", "", "0",
                                      "604", "669", "0", "1", "Extract", "0"};
    // Line numbers count from 1, as in the record itself, so {12, "800"} changes lines[11], the
    // window width. There is no range check: a number must lie between 1 and 17. If a line is
    // named twice, the later value stays.
    for (const auto& [line, value] : changes) lines[line - 1] = value;
    return lines;
}

Section Info(const std::vector<std::string>& lines) { return {"INFO.PAK", "info.txt", InfoLines(lines)}; }

// The id must arrive already percent-encoded, because it is pasted into the query as it is.
std::string SalesLinkFor(const std::string& encodedId) {
    return std::string(TS_SALES_URL) + "?adminid=" + TS_VENDOR_ID + "&id=" + encodedId + "&pid=" + TS_PRODUCT_ID;
}

// Exit code 0 is part of the check, so scenarios where the program ends with another code have to
// close it themselves.
void CloseAndExpectEnd(TProgram& program, HWND main) {
    Click(Child(main, kBtnClose));
    TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), 0LL);
}

// The first window of a class below `parent`, at any depth.
HWND ChildOfClass(HWND parent, const char* className) {
    struct Search {
        const char* className;
        HWND found;
    } search{className, nullptr};
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            char name[64] = {};
            GetClassNameA(window, name, sizeof name);
            if (lstrcmpiA(name, s->className) != 0) return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

TS_SCENARIO(defaults) {  // reads the screen
    // With no INFO.PAK in the package, the values below come from the program itself. They agree
    // with the defaults in Record, such as "Sitename" and 604 x 669.
    TProgram program(context.MakePackage("defaults.exe", {kFile}));
    HWND main = program.WaitForMainWindow();
    TS_CHECK_EQ(Text(main), std::string("Trovesmith"));
    TS_CHECK_EQ(Text(Child(main, kTitlePanel)), std::string("Title"));
    TS_CHECK_EQ(Text(Child(main, kLabel1)), std::string("Sitename"));
    TS_CHECK_EQ(Text(Child(main, kInfoLabel)), std::string("This file was branded with Trovesmith"));
    TS_CHECK_EQ(Text(Child(main, kBtnExtract)), std::string("Extract"));
    TS_CHECK_EQ(Text(Child(main, kBtnClose)), std::string("Close"));
    TS_CHECK(Visible(Child(main, kInfoLabel)));
    TS_CHECK(Visible(Child(main, kPanel2)));
    TS_CHECK(Visible(Child(main, kHtml)));
    TS_CHECK(!Visible(Child(main, kRtf)));
    TS_CHECK(!Visible(Child(main, kBtnHelp)));
    TS_CHECK_EQ(WindowSize(main), (Bounds{0, 0, 604, 669}));
    // The right edge is 392 + 111 = 503, which leaves 5 pixels before the Close button at 508.
    // extract_caption_width builds on these numbers.
    TS_CHECK_EQ(PlaceInParent(Child(main, kBtnExtract)), (Bounds{392, 2, 111, 25}));
    TS_CHECK_EQ(PlaceInParent(Child(main, kBtnClose)), (Bounds{508, 2, 75, 25}));
    TS_CHECK_EQ(PlaceInParent(Child(main, kInfoLabel)), (Bounds{344, 28, 238, 13}));
    TS_CHECK_EQ(PlaceInParent(Child(main, kTitlePanel)).height, 41);
    TS_CHECK_EQ(PlaceInParent(Child(main, kPanel1)).height, 43);
    TS_CHECK_EQ(PlaceInParent(Child(main, kPanel2)).height, 50);
    // At this width the 574-pixel banner fits and is drawn at its own size, centred: the
    // silver shape shows at the panel's left edge.
    TS_CHECK_EQ(static_cast<long long>(PixelAt(Child(main, kImage1), 2, 20)), static_cast<long long>(RGB(192, 192, 192)));
    Screenshot(main, "main-defaults");
    CloseAndExpectEnd(program, main);
}

TS_SCENARIO(every_setting) {
    TProgram program(context.MakePackage(
        "settings.exe",
        {{"DOCUMENT.PAK", "doc.txt", "Plain text document\r\nsecond line"},
         Info(Record({{1, "My Package"}, {2, "<root>\\readme.txt"}, {3, "Visit us"}, {4, "http://site.example/"},
                      {5, "partner"}, {6, "1"}, {7, "1"}, {8, "1"}, {9, "notepad.exe"},
                      {10, "http://start.example/"}, {11, "1"}, {12, "800"}, {13, "600"}, {15, "0"},
                      {16, "Unpack"}})),
         kFile}));
    HWND main = program.WaitForMainWindow();
    TS_CHECK_EQ(Text(main), std::string("Trovesmith"));
    TS_CHECK_EQ(Text(Child(main, kTitlePanel)), std::string("My Package"));
    TS_CHECK_EQ(Text(Child(main, kLabel1)), std::string("Visit us"));
    TS_CHECK(Visible(Child(main, kRtf)));
    // Compares the first 19 characters, the length of "Plain text document", so the check does not
    // depend on how the control reports line breaks.
    TS_CHECK_EQ(Text(Child(main, kRtf)).substr(0, 19), std::string("Plain text document"));
    TS_CHECK(!Visible(Child(main, kPanel2)));
    TS_CHECK_EQ(WindowSize(main), (Bounds{0, 0, 800, 600}));
    TS_CHECK(!Visible(Child(main, kInfoLabel)));
    // With the branding line hidden, the buttons sit at 10 instead of the 2 they have in the
    // defaults scenario, where that line takes the room below them.
    TS_CHECK_EQ(PlaceInParent(Child(main, kBtnExtract)).top, 10);
    TS_CHECK_EQ(PlaceInParent(Child(main, kBtnClose)).top, 10);
    TS_CHECK_EQ(PlaceInParent(Child(main, kBtnHelp)).top, 10);
    TS_CHECK_EQ(Text(Child(main, kBtnExtract)), std::string("Unpack"));
    // The buttons kept their distance to the right edge of the wider window.
    Bounds panel = PlaceInParent(Child(main, kPanel1));
    Bounds close = PlaceInParent(Child(main, kBtnClose));
    // In the default layout the panel is 596 wide and Close ends at 508 + 75 = 583, a gap of 13.
    // If the panel grows to 792, the button has to start at 792 - 13 - 75 = 704.
    TS_CHECK_EQ(panel.width - (close.left + close.width), 596 - 583);
    // A plain text document is shown without a temporary HTML file, so none may be lying in the
    // temp folder. A leftover from another program would fail this too.
    TS_CHECK(context.TempFiles(".htm").empty());
    Screenshot(main, "main-plain-text-800x600");
    Click(Child(main, kLabel1));
    ClickAt(Child(main, kLabel1), 3, 3);
    TS_CHECK_EQ(context.WaitForOpened(1)[0], std::string("http://site.example/"));
    CloseAndExpectEnd(program, main);
}

TS_SCENARIO(bad_integer_line) {
    TProgram program(context.MakePackage(
        "badinteger.exe", {Info(Record({{1, "Kept title"}, {3, "Kept link"}, {6, "3"}, {7, "x7g"}, {11, "1"}})),
                           kFile}));
    HWND box = program.WaitForMessageBox();
    TMessageBox answer = AnswerMessageBox(box);
    TS_CHECK_EQ(answer.caption, std::string("Trovesmith"));
    TS_CHECK_EQ(answer.text, std::string("Invalid numeric format."));
    // Settings that cannot be read whole make the package one that extracts nothing.
    for (int i = 0; i < 200 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(25);
    TMessageBox notice = AnswerMessageBox(program.WaitForMessageBox());
    TS_CHECK_EQ(notice.caption, std::string("Warning"));
    TS_CHECK_EQ(notice.text, std::string("This package is damaged: its INFO.PAK section cannot be read. Nothing can be "
                                         "extracted from it."));
    HWND main = program.WaitForMainWindow();
    TS_CHECK_EQ(Text(Child(main, kTitlePanel)), std::string("Kept title"));
    TS_CHECK_EQ(Text(Child(main, kLabel1)), std::string("Kept link"));
    TS_CHECK(Visible(Child(main, kRtf)));          // line 6 applied
    TS_CHECK(Visible(Child(main, kPanel2)));       // line 11 never read
    // The damaged package still opens its window, but the Extract button must not be usable.
    TS_CHECK(!IsWindowEnabled(Child(main, kBtnExtract)));
    Screenshot(main, "main-after-bad-integer");
    Click(Child(main, kBtnClose));
    // The program reports the damage through exit code 4, which is why CloseAndExpectEnd, with its
    // check for 0, is not used here.
    TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), 4LL);
}

TS_SCENARIO(second_record) {  // reads the screen
    // The first record is given values that differ clearly from what is expected below, so
    // anything that survives from it is noticed.
    auto lines = Record({{1, "First"}, {3, "Link"}, {11, "1"}, {12, "800"}, {13, "700"}, {16, "Go"}, {17, "0"}});
    lines.push_back("");  // one empty line after line 17 starts a second record
    TProgram program(context.MakePackage("second.exe", {Info(lines), kFile}));
    HWND main = program.WaitForMainWindow();
    // The second record has no content, so its empty lines replace the first record's texts, and
    // the 800 x 700 size gives way to the 500 x 300 minimum.
    TS_CHECK_EQ(Text(Child(main, kTitlePanel)), std::string(""));
    TS_CHECK_EQ(Text(Child(main, kLabel1)), std::string(""));
    TS_CHECK_EQ(Text(Child(main, kBtnExtract)), std::string(""));
    TS_CHECK(Visible(Child(main, kPanel2)));
    TS_CHECK(!Visible(Child(main, kInfoLabel)));
    TS_CHECK(Visible(Child(main, kHtml)));
    TS_CHECK(!Visible(Child(main, kRtf)));
    TS_CHECK_EQ(WindowSize(main), (Bounds{0, 0, 500, 300}));
    // At the minimum width the banner no longer fits and is squeezed: no silver shows.
    TS_CHECK(PixelAt(Child(main, kImage1), 2, 20) != RGB(192, 192, 192));
    Screenshot(main, "main-second-record-minimum");
    CloseAndExpectEnd(program, main);
}

// The package carries a valid record, yet the warning has to come first and the program has to end
// by itself with code 4 once it is answered. No button is clicked, and the title "Loaded anyway"
// is never looked for.
TS_SCENARIO(not_branded) {
    TProgram program(context.MakePackage("plain.exe", {Info(Record({{1, "Loaded anyway"}})), kFile}, false));
    HWND box = program.WaitForMessageBox();
    TMessageBox answer = AnswerMessageBox(box);
    TS_CHECK_EQ(answer.caption, std::string("Warning"));
    TS_CHECK_EQ(answer.text,
                std::string("This is not a branded executable! You must use Trovesmith to build a valid executable!"));
    TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), 4LL);
}

TS_SCENARIO(document_modes) {
    struct Case {
        const char* mode;
        const char* document;
        const char* shown;  // start of the view's text
    };
    // Both documents start with RTF markup. Mode 1 must show the markup as typed, while mode 3
    // must interpret it, so the two expected texts tell the modes apart.
    const Case cases[] = {
        {"1", "{\\rtf1 not read as rich text}", "{\\rtf1 not read"},
        {"3", "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}\\plain\\f0\\fs20 Rich {\\b bold} text\\par http://docs.example/page\\par}",
         "Rich bold text"},
    };
    for (const Case& c : cases) {
        TProgram program(context.MakePackage(std::string("mode") + c.mode + ".exe",
                                             {{"DOCUMENT.PAK", "doc.rtf", c.document},
                                              Info(Record({{6, c.mode}, {4, "http://site.example/"}})), kFile}));
        HWND main = program.WaitForMainWindow();
        HWND rtf = Child(main, kRtf);
        TS_CHECK(Visible(rtf));
        std::string text = Text(rtf);
        // Just the beginning is compared, as both documents may go on after it: the rich one has a
        // second paragraph with an address.
        TS_CHECK_EQ(text.substr(0, std::string(c.shown).size()), std::string(c.shown));
        TS_CHECK(context.TempFiles(".htm").empty());
        Screenshot(main, std::string("main-document-mode-") + c.mode);
        CloseAndExpectEnd(program, main);
    }
}

// Mode 0: the web view shows the HTML document and its file goes once the page is shown.
TS_SCENARIO(document_web_view) {
    const char* html =
        "<html><head><title>Hidden title</title><style>p {color: red}</style></head>"
        "<body><h1>Readme heading</h1><p>Some <b>bold</b> text.</p></body></html>";
    TProgram program(context.MakePackage(
        "mode0.exe", {{"DOCUMENT.PAK", "doc.htm", html}, Info(Record({{6, "0"}})), kFile}));
    HWND main = program.WaitForMainWindow();
    // The web view is found through the rich edit window inside it, since the text is held there
    // and not in the kHtml control.
    HWND view = ChildOfClass(Child(main, kHtml), "RICHEDIT50W");
    TS_CHECK(view != nullptr);
    std::string text;
    // Polls for up to 100 x 100 ms = 10 seconds, because the page and the removal of its file may
    // both lag behind the window. Running out of tries is not an error here; the checks that
    // follow then fail and name what is wrong.
    for (int tries = 0; tries < 100; ++tries) {
        text = view ? Text(view) : std::string();
        if (text.rfind("Readme heading", 0) == 0 && context.TempFiles(".htm").empty()) break;
        Sleep(100);
    }
    TS_CHECK_EQ(text.substr(0, 14), std::string("Readme heading"));
    TS_CHECK(text.find("Some bold text.") != std::string::npos);
    // The title and the style rules belong to the head of the page and must not turn up as body
    // text.
    TS_CHECK(text.find("Hidden title") == std::string::npos);
    TS_CHECK(context.TempFiles(".htm").empty());
    TS_CHECK(!Visible(Child(main, kRtf)));
    Screenshot(main, "main-document-mode-0");
    CloseAndExpectEnd(program, main);
}

TS_SCENARIO(links) {
    TProgram program(context.MakePackage(
        "links.exe", {Info(Record({{4, "http://site.example/home"}, {5, "a b&c=d"}})), kFile}));
    HWND main = program.WaitForMainWindow();
    ClickAt(Child(main, kLabel1), 3, 3);
    TS_CHECK_EQ(context.WaitForOpened(1)[0], std::string("http://site.example/home"));
    ClickAt(Child(main, kImage1), 100, 20);
    // The log grows by one address per click, so the second click is read at index 1 and the third
    // at index 2. Waiting after each click also keeps the order fixed.
    TS_CHECK_EQ(context.WaitForOpened(2)[1], SalesLinkFor("a%20b%26c%3Dd"));
    ClickAt(Child(main, kInfoLabel), 200, 5);
    TS_CHECK_EQ(context.WaitForOpened(3)[2], SalesLinkFor("a%20b%26c%3Dd"));
    // The links turn red under the mouse.
    HWND label = Child(main, kLabel1);
    // The colour is not checked in code; the screenshot records it.
    Hover(label);
    Settle(main);
    Screenshot(main, "main-site-link-hovered");
    CloseAndExpectEnd(program, main);
}

TS_SCENARIO(extract_caption_width) {
    struct Case {
        std::string caption;
    };
    const Case cases[] = {{"Extract the files of this package now"}, {"Go"}};
    for (const Case& c : cases) {
        TProgram program(context.MakePackage("caption.exe", {Info(Record({{16, c.caption}})), kFile}));
        HWND main = program.WaitForMainWindow();
        // The font must be the one the button uses, Tahoma with a character height of 11 pixels,
        // or the expected width is off.
        int width = TextWidth(c.caption, "Tahoma", -11, false);
        // Up to 111 pixels of text the button keeps its place. Wider text makes it text plus 50
        // wide and moves it left by the same growth, so its right edge stays at 503. For a text of
        // 180: left 392 - 69 - 50 = 273, width 230, and 273 + 230 = 503.
        Bounds expected = width > 111 ? Bounds{392 - (width - 111) - 50, 2, width + 50, 25} : Bounds{392, 2, 111, 25};
        TS_CHECK_EQ(PlaceInParent(Child(main, kBtnExtract)), expected);
        TS_CHECK_EQ(Text(Child(main, kBtnExtract)), c.caption);
        if (width > 111) Screenshot(main, "main-wide-extract-caption");
        // Both cases write caption.exe, so the first program has to be gone before the next round
        // replaces the file.
        CloseAndExpectEnd(program, main);
    }
}

// The window at the screen's dpi (the suite runs this also at 120, 144 and 192 dpi on screens of
// several sizes): its stored size, and a size set by the package larger than the screen, keep it
// inside the monitor's work area, its caption bar on the screen.
TS_SCENARIO(FitsTheScreen) {
    HDC screen = GetDC(nullptr);
    const std::string dpi = std::to_string(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    RECT work{};
    // The work area is the primary monitor without the taskbar, so a window that merely fits the
    // full screen can still fail.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const struct {
        const char* name;
        std::vector<Section> sections;
    } packages[] = {
        {"stored-size", {kFile}},
        {"large", {Info(Record({{12, "1800"}, {13, "1400"}})), kFile}},
    };
    for (const auto& p : packages) {
        TProgram program(context.MakePackage(std::string(p.name) + ".exe", p.sections));
        HWND main = program.WaitForMainWindow();
        RECT frame{};
        GetWindowRect(main, &frame);
        // Printed before the checks, so the measured numbers are in the output when one of them
        // fails.
        std::printf("  %s at %s dpi: %ld x %ld at %ld, %ld in a work area of %ld x %ld\n", p.name, dpi.c_str(),
                    frame.right - frame.left, frame.bottom - frame.top, frame.left, frame.top, work.right - work.left,
                    work.bottom - work.top);
        TS_CHECK(frame.left >= work.left && frame.top >= work.top);
        // Right and bottom of a RECT lie one past the last pixel, so being equal to the work area
        // still counts as inside.
        TS_CHECK(frame.right <= work.right && frame.bottom <= work.bottom);
        // The dpi is part of the name so that runs at different settings keep their own pictures.
        Screenshot(main, std::string("FitsTheScreen-") + p.name + "-" + dpi);
        CloseAndExpectEnd(program, main);
    }
}
