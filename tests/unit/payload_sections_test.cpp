// Section reading against a literal transcription of the reading rules (one scan per
// question, 1-based positions), on hand-made images and on random ones.
#include <gtest/gtest.h>

#include <random>

#include "payload/ExeMod.h"

namespace {

const std::string S = "SO!#";
const std::string E = "EO!#";
const std::string T = "\xB6";

std::string Section(const std::string& name, const std::string& data) { return S + name + T + data + E + name; }

// The rules, position by position.
struct Reference {
    std::string b;
    bool StartAt(size_t i) const {  // 1-based
        return b[i - 1] == 'S' && b[i] == 'O' && b[i + 1] == '!' && b[i + 2] == '#';
    }
    int32_t Count() const {
        int64_t last = static_cast<int64_t>(b.size()) - 10;
        int32_t count = 0;
        for (int64_t i = 1; i <= last; ++i) count += StartAt(static_cast<size_t>(i));
        return count;
    }
    std::string Name(int32_t n) const {
        int64_t last = static_cast<int64_t>(b.size()) - 10;
        int32_t count = 0;
        for (int64_t i = 1; i <= last; ++i) {
            if (!StartAt(static_cast<size_t>(i)) || ++count != n) continue;
            size_t end = b.find('\xB6', static_cast<size_t>(i) + 3);
            return end == std::string::npos ? std::string() : b.substr(static_cast<size_t>(i) + 3, end - i - 3);
        }
        return std::string();
    }
    std::string Read(const std::string& name) const {
        size_t p = b.find(S + name + T);
        if (p == std::string::npos) return std::string();
        size_t d = p + S.size() + name.size() + 1;
        size_t q = b.find(E + name);
        return (q == std::string::npos || q <= d) ? std::string() : b.substr(d, q - d);
    }
};

void ExpectSameAsRules(const std::string& bytes, const std::vector<std::string>& probes) {
    TSectionImage image(bytes);
    Reference ref{bytes};
    ASSERT_EQ(image.SectionCount(), ref.Count());
    for (int32_t n = -1; n <= ref.Count() + 1; ++n) EXPECT_EQ(image.SectionName(n), ref.Name(n)) << "n=" << n;
    for (const std::string& name : probes) EXPECT_EQ(image.ReadSection(name), ref.Read(name)) << name;
}

const std::string kImage = "MZ\x90" + std::string(61, 'x');

}  // namespace

TEST(PayloadSections, MarkerWordsAreBuiltAtRunTime) {
    EXPECT_EQ(StartMarker(), S);
    EXPECT_EQ(EndMarker(), E);
}

struct SectionCase {
    const char* what;
    std::string bytes;
    int32_t count;
    std::vector<std::string> names;                               // SectionName(1..count)
    std::vector<std::pair<std::string, std::string>> reads;       // name -> data
};

TEST(PayloadSections, RulesAndQuirks) {
    const SectionCase cases[] = {
        {"ten bytes or fewer", std::string("SO!#a\xB6zEO!#", 10), 0, {}, {}},
        {"no start word", kImage, 0, {}, {{"a", ""}}},
        {"one section", kImage + Section("DOCUMENT.PAK", "abc"), 1, {"DOCUMENT.PAK"}, {{"DOCUMENT.PAK", "abc"}}},
        {"letter case matters", kImage + Section("DOCUMENT.PAK", "abc"), 1, {"DOCUMENT.PAK"}, {{"document.pak", ""}}},
        {"empty section of 9 bytes at the very end is not counted", kImage + Section("a", "1") + Section("", ""), 1,
         {"a"}, {{"a", "1"}, {"", ""}}},
        {"eleven bytes at the end are counted", kImage + Section("k", ""), 1, {"k"}, {{"k", ""}}},
        {"a start word in the last ten bytes is still found by name", kImage + Section("", "v"), 0, {},
         {{"", "v"}}},
        {"longer name first cuts the shorter one", kImage + Section("a.txt2", "one") + Section("a.txt", "two"), 2,
         {"a.txt2", "a.txt"}, {{"a.txt2", "one"}, {"a.txt", ""}}},
        {"shorter name first reads both", kImage + Section("a.txt", "two") + Section("a.txt2", "one"), 2,
         {"a.txt", "a.txt2"}, {{"a.txt2", "one"}, {"a.txt", "two"}}},
        {"data holding its own end word is cut short", kImage + Section("n", "ab" + E + "ncd"), 1, {"n"},
         {{"n", "ab"}}},
        {"data holding a start word add a section", kImage + Section("n", "x" + S + "ghost" + T + "y"), 2,
         {"n", "ghost"}, {{"n", "x" + S + "ghost" + T + "y"}, {"ghost", ""}}},
        {"same name twice: both named, first read", kImage + Section("d", "1") + Section("d", "22"), 2, {"d", "d"},
         {{"d", "1"}}},
        {"empty data", kImage + Section("e", "") + Section("f", "1"), 2, {"e", "f"}, {{"e", ""}, {"f", "1"}}},
        {"immediately following terminator gives an empty name", kImage + Section("", "zz") + Section("f", "1"), 2,
         {"", "f"}, {{"", "zz"}}},
        {"start word without terminator names nothing", kImage + S + "abcdefghijklmnop", 1, {""}, {}},
        {"start without end reads empty", kImage + S + "x" + T + "data" + std::string(20, '.'), 1, {"x"},
         {{"x", ""}}},
        {"end word before the data reads empty", kImage + E + "x" + Section("x", "data"), 1, {"x"}, {{"x", ""}}},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSectionImage image(c.bytes);
        EXPECT_EQ(image.SectionCount(), c.count);
        for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(image.SectionName(static_cast<int32_t>(i + 1)), c.names[i]);
        EXPECT_EQ(image.SectionName(0), "");
        EXPECT_EQ(image.SectionName(c.count + 1), "");
        for (const auto& [name, data] : c.reads) EXPECT_EQ(image.ReadSection(name), data) << name;
        std::vector<std::string> probes;
        for (const auto& r : c.reads) probes.push_back(r.first);
        ExpectSameAsRules(c.bytes, probes);
    }
}

// Random images dense in marker fragments: the index must answer exactly as the rules.
TEST(PayloadSections, IndexAgreesWithTheRulesOnRandomImages) {
    const std::string pieces[] = {S, E, T, "S", "O!#", "EO", "a", "ab", "b", "\xB6\xB6", "#", "SO!"};
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        int parts = static_cast<int>(random() % 24);
        for (int i = 0; i < parts; ++i) bytes += pieces[random() % std::size(pieces)];
        ExpectSameAsRules(bytes, {"", "a", "ab", "b", "ba", "aa", "S", "\xB6"});
        if (HasFailure()) {
            ADD_FAILURE() << "image: " << testing::PrintToString(bytes);
            return;
        }
    }
}

TEST(PayloadSections, ManySectionsAreNamedInOrder) {
    std::string bytes = kImage;
    for (int i = 0; i < 2000; ++i) bytes += Section("<root>\\f" + std::to_string(i), std::string(i % 7, 'd'));
    TSectionImage image(bytes);
    ASSERT_EQ(image.SectionCount(), 2000);
    EXPECT_EQ(image.SectionName(1), "<root>\\f0");
    EXPECT_EQ(image.SectionName(2000), "<root>\\f1999");
    EXPECT_EQ(image.ReadSection("<root>\\f1999"), std::string(1999 % 7, 'd'));
    // f1 is a prefix of f10..f19, which come later: it still reads.
    EXPECT_EQ(image.ReadSection("<root>\\f1"), std::string(1, 'd'));
}

// A tail of 30,000 start words with one terminator behind them: every start word counts, but
// only those whose terminator lies within the name bound have a name, so listing and reading
// every section stays linear.
TEST(PayloadSections, NamesAreBoundedSoATailOfStartWordsStaysLinear) {
    constexpr int32_t kWords = 30000;
    std::string tail;
    for (int32_t i = 0; i < kWords; ++i) tail += S;
    const std::string bytes = kImage + tail + T + "data" + E + std::string(20, '.');
    TSectionImage image(bytes);
    ASSERT_EQ(image.SectionCount(), kWords);
    const int32_t longest = static_cast<int32_t>(kMaxSectionNameLength / 4);  // start words in the longest name
    size_t named = 0, total = 0;
    for (int32_t n = 1; n <= kWords; ++n) {
        const std::string name = image.SectionName(n);
        named += !name.empty();
        total += name.size();
        // Every start word without a name reads as the last one, directly followed by the terminator.
        EXPECT_EQ(image.ReadSection(name), name.empty() ? "data" : "") << n;
        if (HasFailure()) return;
    }
    EXPECT_EQ(named, static_cast<size_t>(longest));
    EXPECT_EQ(total, 4u * static_cast<size_t>(longest) * (longest + 1) / 2);
    std::string name;
    for (int32_t i = 0; i < longest; ++i) name += S;
    EXPECT_EQ(image.SectionName(kWords - longest), name);
    EXPECT_EQ(image.SectionName(kWords - longest - 1), "") << "one start word more is past the bound";
    EXPECT_EQ(image.SectionName(kWords), "");
    EXPECT_EQ(image.ReadSection(name + S), "") << "a name past the bound is never looked up";
}

// A prefix and a number, appended rather than added so that the compiler's overlap check
// (which misreads a literal added to a temporary string) stays quiet.
static std::string Numbered(const char* prefix, int i) {
    std::string text = prefix;
    text += std::to_string(i);
    return text;
}

// Many end words, each followed by text that begins many names: each lookup still finds the
// first end word followed by its name.
TEST(PayloadSections, ManyEndWordsStillGiveTheFirstMatch) {
    std::string bytes = kImage;
    for (int i = 0; i < 200; ++i) bytes += Section(Numbered("<root>\\n", i), Numbered("d", i));
    for (int i = 0; i < 20000; ++i) bytes += E + "<root>\\n";
    ExpectSameAsRules(bytes, {"<root>\\n1", "<root>\\n12", "<root>\\n199", "<root>\\n", "<root>\\n200"});
    TSectionImage image(bytes);
    for (int i = 0; i < 200; ++i) {
        const std::string name = Numbered("<root>\\n", i);
        // n1 is a prefix of n10..n19 further on, which is no matter: its own end word comes first.
        EXPECT_EQ(image.ReadSection(name), Numbered("d", i)) << name;
    }
}
