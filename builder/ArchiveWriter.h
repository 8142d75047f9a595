// Writes archives in the format the runtime expands: stored, run-length and LZH members,
// with dates, attributes and an optional lock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "archive/ArchiveFormat.h"

enum class MemberMethod { Stored = 0, Rle = 1, Lzh = 2, Auto = -1 };

struct ArchiveMemberSource {
    std::string name;
    std::string data;
    uint32_t fileDate = 0x21210000;  // 1 Jan 1996, 00:00 in MS-DOS packed form
    int16_t attributes = 0x20;
    MemberMethod method = MemberMethod::Stored;
    uint32_t key = 0;  // non-zero locks the member to this key
};

// One member as it will be written; its fields may be changed before Bytes() (tests use
// this to make damaged archives).
struct EncodedMember {
    archive_format::MemberHeader header{};
    std::string name;
    std::string stored;
};

class ArchiveWriter {
public:
    // Encodes and appends a member. Auto takes the smallest of stored, run-length and LZH
    // (an encoder that cannot do the data is passed over; ties go to the lower method),
    // preferring forms that hold no section marker word.
    EncodedMember& Add(const ArchiveMemberSource& source);

    std::vector<EncodedMember>& Members() { return members_; }

    // Archive identifier: by default that of the first member's method ("NON" when empty).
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
