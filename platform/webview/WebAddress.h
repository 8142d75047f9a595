// Addresses the web view deals with: what it fetches over the network, which local file a
// file: address names, and what a link click hands on.
#pragma once
#include <string>
#include <string_view>

// http: and https: addresses (any letter case).
bool IsHttpAddress(std::string_view address);

// The local path of a file: address ("file:///C:/a%20b.htm" is "C:\a b.htm", "file://host/x"
// is "\\host\x"); any other address is taken as a path already and comes back unchanged.
std::string FileAddressToPath(std::string_view address);

// What a click on a link opens: web (http, https, ftp) and mail addresses as written, a
// relative address resolved against an http(s) document's address. Anything else (other
// schemes, local paths, in-page anchors, relative addresses in local documents) gives an
// empty string: a document must not be able to start programs through a click.
std::string ResolveLinkAddress(std::string_view documentAddress, std::string_view href);
