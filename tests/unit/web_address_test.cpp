// Addresses of the web view: which are fetched, which file a file: address names, and what
// a link click may hand to the shell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/webview/WebAddress.h"

namespace {

// One table row: the text given to the function and the result it must return.
struct Pair {
    std::string input;
    std::string expected;
};

TEST(WebAddress, HttpAddresses) {
    // The scheme is compared without regard to letter case, but "//" must follow the colon, so
    // "http:a" is refused, as is the longer scheme "httpx".
    for (const char* yes : {"http://a/", "HTTPS://a/b", "hTtP://x"}) EXPECT_TRUE(IsHttpAddress(yes)) << yes;
    for (const char* no : {"C:\\a.htm", "file:///C:/a.htm", "ftp://a/", "http:a", "httpx://a", ""})
        EXPECT_FALSE(IsHttpAddress(no)) << no;
}

TEST(WebAddress, FileAddressesBecomePaths) {
    // Escapes are decoded once, so "c%25d" becomes "c%d". A host other than localhost becomes a
    // share path, a fragment is cut off, and a plain path comes back unchanged.
    const std::vector<Pair> cases = {
        {"file:///C:/Temp/abc1.tmp.htm", "C:\\Temp\\abc1.tmp.htm"},
        {"FILE:///c:/a%20b/c%25d.htm", "c:\\a b\\c%d.htm"},
        {"file://localhost/C:/x.htm", "C:\\x.htm"},
        {"file://C:/x.htm", "C:\\x.htm"},
        {"file://server/share/x.htm", "\\\\server\\share\\x.htm"},
        {"file:C:\\x.htm", "C:\\x.htm"},
        {"file:///C|/old.htm", "C:\\old.htm"},
        {"file:///C:/page.htm#part", "C:\\page.htm"},
        {"C:\\Temp\\doc.htm", "C:\\Temp\\doc.htm"},
        {"doc.htm", "doc.htm"},
    };
    for (const Pair& c : cases) EXPECT_EQ(FileAddressToPath(c.input), c.expected) << c.input;
}

TEST(WebAddress, LinkClicksOpenOnlyWebAndMailAddresses) {
    const std::string page = "http://host:8080/dir/page.htm?q=1#x";
    const std::vector<Pair> cases = {
        {"http://other/", "http://other/"},
        {"HTTPS://other/a", "HTTPS://other/a"},
        {"ftp://files/x.zip", "ftp://files/x.zip"},
        {"mailto:a@b.c", "mailto:a@b.c"},
        {"  http://t/  ", "http://t/"},
        {"sub/x.htm", "http://host:8080/dir/sub/x.htm"},
        {"/root.htm", "http://host:8080/root.htm"},
        {"//cdn/x", "http://cdn/x"},
        {"#top", ""},
        {"", ""},
        {"file:///C:/Windows/system32/calc.exe", ""},
        {"C:\\Windows\\notepad.exe", ""},
        {"javascript:alert(1)", ""},
    };
    // An empty result means that there is nothing to hand to the shell, as for a link within the
    // page, a local file or a script.
    for (const Pair& c : cases) EXPECT_EQ(ResolveLinkAddress(page, c.input), c.expected) << c.input;
    EXPECT_EQ(ResolveLinkAddress("http://host", "a.htm"), "http://host/a.htm");
    // A page loaded from a local file gives relative links no web address to build on, so they
    // yield nothing; a complete web address still works from there.
    EXPECT_EQ(ResolveLinkAddress("C:\\Temp\\abc.htm", "a.htm"), "");
    EXPECT_EQ(ResolveLinkAddress("C:\\Temp\\abc.htm", "\\\\server\\share\\run.exe"), "");
    EXPECT_EQ(ResolveLinkAddress("C:\\Temp\\abc.htm", "http://x/"), "http://x/");
}

}  // namespace
