// Writes archives in the format the runtime expands: stored, run-length and LZH members, and
// zstd and LZMA members behind the custom method, with dates, attributes and an optional lock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "archive/ArchiveFormat.h"

// Zstd and Lzma are members of the custom method (3) in an archive whose identifier names
// them ("ZST", "LZM"): one archive holds members of at most one of them.
enum class MemberMethod { Stored = 0, Rle = 1, Lzh = 2, Zstd = 16, Lzma = 17, Auto = -1 };

// The level a member of the method is coded at: `level`, or the builder's choice for 0 (zstd 19,
// LZMA preset 9).
int LevelOf(MemberMethod method, int level);

// The custom method's identifier of a method; empty for the built-in ones.
const char* CustomMethodId(MemberMethod method);

struct ArchiveMemberSource {
    std::string name;
    std::string data;
    uint32_t fileDate = 0x21210000;  // 1 Jan 1996, 00:00 in MS-DOS packed form
    int16_t attributes = 0x20;
    MemberMethod method = MemberMethod::Stored;
    uint32_t key = 0;  // non-zero locks the member to this key
    int level = 0;     // Zstd: its level, Lzma: its preset; 0: the builder's choice
    // Zstd, Lzma: stored instead when the coded form is no smaller than the data.
    bool storeWhenLarger = false;
};

// One member as it will be written; its fields may be changed before Bytes() (tests use
// this to make damaged archives).
struct EncodedMember {
    archive_format::MemberHeader header{};
    std::string name;
    std::string stored;
    std::string compressId;  // the custom method's identifier its stored bytes need; empty: none
};

class ArchiveWriter {
public:
    // Encodes and appends a member; a member of another custom method than one added before
    // is refused (EBuildError). Auto takes the smallest of stored, run-length and LZH
    // (an encoder that cannot do the data is passed over; ties go to the lower method),
    // preferring forms that hold no section marker word.
    EncodedMember& Add(const ArchiveMemberSource& source);

    std::vector<EncodedMember>& Members() { return members_; }

    // Archive identifier: by default the custom method's of its members, or that of the first
    // member's method ("NON" when empty).
    void SetCompressId(std::string id) { compressId_ = std::move(id); }
    // By default the sum of the members' expanded sizes (one more when the last is empty).
    void SetTotalSize(int32_t total) { totalSize_ = total, totalSizeSet_ = true; }
    void SetArchiveType(uint8_t type) { archiveType_ = type; }

    std::string Bytes() const;
    void SaveToFile(const std::string& path) const;

private:
    std::vector<EncodedMember> members_;
    std::string compressId_;
    int32_t totalSize_ = 0;
    bool totalSizeSet_ = false;
    uint8_t archiveType_ = archive_format::kSingleArchiveType;
};

// A one-member archive of data, the shape every payload section holds.
std::string SingleMemberArchive(const ArchiveMemberSource& source);
