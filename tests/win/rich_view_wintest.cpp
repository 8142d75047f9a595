// The rich-text view's documents under Wine: plain text and RTF show as written, and a huge
// or hostile document loads in bounded time and memory, cut with a note that the rest is not
// shown.
#include <windows.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/TextEncoding.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

namespace {

constexpr ui::ControlDescription kControls[] = {
    {.kind = ui::ControlKind::RichText, .name = "plain", .width = 600, .height = 200,
     .options = ui::optPlainText | ui::optReadOnly | ui::optVScroll},
    {.kind = ui::ControlKind::RichText, .name = "rich", .top = 200, .width = 600, .height = 200,
     .options = ui::optReadOnly | ui::optVScroll},
};
const ui::FormDescription kForm = {.name = "Documents", .caption = "Documents", .width = 640, .height = 440,
                                   .controls = kControls, .controlCount = 2};

const std::wstring kNote = L"\u2026 The rest of the document is too long to be shown here.";

std::string Repeat(const std::string& unit, size_t bytes) {
    std::string out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes) out += unit;
    return out;
}

class RichViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Application.Initialize();
        form_.Create();
        char folder[MAX_PATH] = "";
        GetTempPathA(MAX_PATH, folder);
        path_ = std::string(folder) + "rich-view-wintest.doc";
    }
    void TearDown() override { DeleteFileA(path_.c_str()); }

    // Loads the document into the plain or the rich view and returns the view's text.
    std::wstring Load(bool plain, const std::string& document) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << document;
        auto& view = form_.Control<ui::TRichView>(plain ? "plain" : "rich");
        view.LoadFromFile(path_);
        GETTEXTLENGTHEX length = {GTL_NUMCHARS, 1200};
        std::wstring text(SendMessageW(view.Handle(), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0), L'\0');
        TEXTRANGEW range = {{0, static_cast<LONG>(text.size())}, text.data()};
        text.resize(SendMessageW(view.Handle(), EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)));
        return text;
    }

    ui::TForm form_{kForm};
    std::string path_;
};

TEST_F(RichViewTest, OrdinaryDocumentsShowAsWritten) {
    const std::string line(2000, 'w');
    EXPECT_EQ(L"Read me\rfirst\r" + std::wstring(line.begin(), line.end()) + L" end",
              Load(true, "Read me\r\nfirst\n" + line + " end"));
    EXPECT_EQ(L"Rich bold text\rCaf\u00E9 \u20AC\r" + std::wstring(line.begin(), line.end()) + L" end",
              Load(false, "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}{\\*\\generator hidden;}\\f0\\fs20 Rich {\\b bold} "
                          "text\\par Caf\\'e9 \\u8364?\\par " + line + " end\\par}"));
}

// A document of megabytes (here 17), or one enormous line, would keep the window from showing
// for minutes and take gigabytes: the view shows the beginning, in lines of bounded length,
// and says that the rest is not shown.
TEST_F(RichViewTest, HugeDocumentsAreCutWithANote) {
    struct Case {
        const char* name;
        bool plain;
        std::string document;
        std::wstring start;
        size_t most = 101000;  // characters of the control's text
    };
    const std::string words = Repeat("word ", 2u << 20);
    const Case cases[] = {
        {"plain lines", true, Repeat("A line of an enormous document.\r\n", 17u << 20), L"A line of an enormous document.\rA"},
        {"a plain line of words", true, words, L"word word"},
        {"a plain line without blanks", true, std::string(3u << 20, 'x'), L"xxx"},
        {"RTF paragraphs", false, "{\\rtf1\\ansi " + Repeat("A paragraph of an enormous document.\\par\n", 17u << 20),
         L"A paragraph of an enormous document.\rA"},
        {"one RTF paragraph", false, "{\\rtf1\\ansi {\\b " + words + "}}", L"word word"},
        {"RTF table rows", false,
         "{\\rtf1\\ansi " + Repeat("\\trowd\\cellx3000\\cellx6000\\intbl First cell\\cell Second cell\\cell\\row\n", 2u << 20),
         L"\r\nFirst cell\tSecond cell", 125000},  // the control adds marks of its own to each row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring text = Load(c.plain, c.document);
        if (!text.empty() && text.back() == L'\r') text.pop_back();  // the RTF note's paragraph end
        EXPECT_LT(text.size(), c.most);
        ASSERT_GE(text.size(), kNote.size());
        EXPECT_EQ(kNote, text.substr(text.size() - kNote.size()));
        const wchar_t before = text[text.size() - kNote.size() - 1];
        EXPECT_TRUE(before == L'\r' || before == L'\n') << int(before);  // on a line of its own (a row ends in both)
        EXPECT_EQ(c.start, text.substr(0, c.start.size()));
        if (!c.plain) continue;  // the control's text shows a line break within a paragraph as a blank
        size_t longest = 0;
        for (size_t start = 0, end; start < text.size(); start = end + 1) {
            end = std::min(text.find_first_of(L"\r\v", start), text.size());
            longest = std::max(longest, end - start);
        }
        EXPECT_LE(longest, 2560u);
    }
}

}  // namespace
