// The address behind the banner and the brand label.
#pragma once
#include <string>

// Every byte but the unreserved characters of a web address as %XX.
std::string PercentEncode(const std::string& text);
// The sales page address with the vendor number, the affiliate id and the product number.
std::string SalesLink(const std::string& affiliateId);
