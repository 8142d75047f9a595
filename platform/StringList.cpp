/*
 * Compares text by folding ASCII letters byte by byte, and keeps a list whose lookups scan from
 * the front with that comparison. Indexed calls check their range first and throw EListError, so a
 * bad index changes nothing.
 */
#include "platform/StringList.h"

#include "platform/Exceptions.h"

bool SameText(const std::string& a, const std::string& b) {
    // Equal lengths keep b[i] in range below; folding never changes a length.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

std::string LowerCaseAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

std::string UpperCaseAscii(std::string s) {
    for (char& c : s) c = UpperAscii(c);
    return s;
}

const std::string& TStringList::operator[](int index) const {
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)].text;
}

TObject* TStringList::Objects(int index) const {
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)].object.get();
}

int TStringList::IndexOf(const std::string& text) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (SameText(items_[i].text, text)) return static_cast<int>(i);
    return -1;
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    // Destroys the item's object too, and later items move down by one index.
    items_.erase(items_.begin() + index);
}

void TStringList::Assign(const TStringList& other) {
    // Without this, clearing would empty the very list being copied.
    if (&other == this) return;
    items_.clear();
    for (const Item& item : other.items_) items_.push_back({item.text, nullptr});
}
