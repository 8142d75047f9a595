/*
 * Tells addresses apart by their scheme, turns file: addresses into Windows paths and completes
 * links relative to a web page. The public functions rest on Scheme, which answers in lower case,
 * so their comparisons hold for any letter case. Nothing is kept between calls.
 */
#include "platform/webview/WebAddress.h"

#include "platform/webview/HtmlCss.h"

namespace {

// The scheme of an absolute address in lower case ("" when there is none; a single letter
// before the colon is a drive, not a scheme).
std::string Scheme(std::string_view address) {
    size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon < 2) return {};
    // Only a letter may come first, and a slash is not allowed, so the colon in "docs/a:b" makes
    // no scheme.
    for (size_t i = 0; i < colon; ++i) {
        char c = address[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return {};
    }
    return LowerCaseAscii(address.substr(0, colon));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool IsHttpAddress(std::string_view address) {
    std::string scheme = Scheme(address);
    return (scheme == "http" || scheme == "https") && address.substr(scheme.size(), 3) == "://";
}

std::string FileAddressToPath(std::string_view address) {
    if (Scheme(address) != "file") return std::string(address);
    std::string_view rest = address.substr(5);
    bool unc = false;
    // After the slashes, "/C:/a" loses one more and "C:/a" stays as it is, while "host/share" is
    // marked as a network path.
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        if (rest.substr(0, 1) == "/") rest.remove_prefix(1);          // file:///C:/...
        else if (rest.substr(0, 10) == "localhost/") rest.remove_prefix(10);
        else if (!(rest.size() > 1 && rest[1] == ':')) unc = true;    // file://host/share
    }
    std::string path = unc ? "\\\\" : "";
    for (size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        // "%20" gives 2 * 16 + 0 = 32, a blank. A percent sign without two hex digits after it
        // stays as written. Decoded characters skip the test below, so "%23" puts a '#' into the
        // name while a bare '#' ends the path.
        if (c == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 && HexDigit(rest[i + 2]) >= 0) {
            c = static_cast<char>(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2]));
            i += 2;
        } else if (c == '#' || c == '?') {
            break;
        }
        path += c == '/' ? '\\' : c;
    }
    if (path.size() >= 2 && path[1] == '|') path[1] = ':';  // file:///C|/old/form
    return path;
}

std::string ResolveLinkAddress(std::string_view base, std::string_view href) {
    href = TrimAscii(href);
    if (href.empty() || href[0] == '#') return {};
    std::string scheme = Scheme(href);
    if (!scheme.empty()) {
        bool web = scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto";
        return web ? std::string(href) : std::string();
    }
    // Scheme does not count a single letter before a colon, so drive paths are caught here.
    bool localPath = href[0] == '\\' || (href.size() > 1 && href[1] == ':');
    if (localPath || !IsHttpAddress(base)) return {};
    std::string baseScheme = Scheme(base);
    if (href.substr(0, 2) == "//") return baseScheme + ":" + std::string(href);
    // Skips the "://" that IsHttpAddress has just confirmed.
    size_t hostStart = baseScheme.size() + 3;
    // When nothing follows the host this is npos, and the whole base is the origin.
    size_t pathStart = base.find_first_of("/?#", hostStart);
    std::string_view origin = base.substr(0, pathStart);
    if (href[0] == '/') return std::string(origin) + std::string(href);
    std::string_view path = pathStart == std::string_view::npos ? std::string_view() : base.substr(pathStart);
    path = path.substr(0, path.find_first_of("?#"));
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string_view::npos ? "/" : std::string(path.substr(0, slash + 1));
    return std::string(origin) + directory + std::string(href);
}
