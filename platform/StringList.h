// An unsorted list of 8-bit strings that allows duplicates, each with an optional owned object.
// Lookups compare letters without regard to case.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

class TStringList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& operator[](int index) const;  // EListError out of range
    TObject* Objects(int index) const;
    void Add(std::string text) { items_.push_back({std::move(text), nullptr}); }
    void AddObject(std::string text, std::unique_ptr<TObject> object) {
        items_.push_back({std::move(text), std::move(object)});
    }
    int IndexOf(const std::string& text) const;  // -1 when absent
    void Delete(int index);
    void Clear() { items_.clear(); }
    void Assign(const TStringList& other);  // texts only; objects are not shared

private:
    struct Item {
        std::string text;
        std::unique_ptr<TObject> object;
    };
    std::vector<Item> items_;
};

// Letter case of ASCII letters only: the one case rule of the program's own name comparisons
// and of the formats it reads (other bytes are left as they are).
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
std::string UpperCaseAscii(std::string s);
std::string LowerCaseAscii(std::string_view s);
// Equality of two strings with ASCII letters compared without regard to case.
bool SameText(const std::string& a, const std::string& b);
