#include "window/SalesLink.h"

#ifndef TS_SALES_URL
#error "TS_SALES_URL, TS_VENDOR_ID and TS_PRODUCT_ID are build-time settings"
#endif

std::string PercentEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.' || c == '~';
        if (unreserved) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

// The affiliate id comes from the package, so it is encoded: it must not be able to add
// keys to the sales address or change its vendor and product numbers.
std::string SalesLink(const std::string& affiliateId) {
    return std::string(TS_SALES_URL) + "?adminid=" + TS_VENDOR_ID + "&id=" + PercentEncode(affiliateId) +
           "&pid=" + TS_PRODUCT_ID;
}
