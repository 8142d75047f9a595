// Any bytes, read as the stored data of an encrypted member, expand through the archive reader
// and the decrypting stage without fault: a size no run of chunks has, a chunk that does not
// authenticate, a method whose data do not decode all end in EDamagedMember, never in a crash, a
// read past the member's data, or a byte handed on from a chunk that did not authenticate. The
// same bytes read as CIPHER.PAK decode or are refused with ECipherSectionError.
//
// Input: chunk size (2 bytes: 1 KiB units, 1 to 4096), method (1 byte), expanded size (4 bytes),
// then the stored chunks. The opener stands in for the cipher so that the fuzzer reaches past the
// first chunk: a chunk authenticates when its tag's first byte is its index (low bits) with the
// top bit set on the last, and "decrypts" by XOR with its nonce's first byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/ArchiveFormat.h"
#include "archive/ArchiveReader.h"
#include "crypto/SealedStage.h"
#include "package/CipherSection.h"
#include "platform/Stream.h"

namespace {

class TStandInOpener {
public:
    mutable std::string handedOn;  // what opened, in order

    bool Open(const uint8_t* nonce, std::string_view aad, const uint8_t* sealed, size_t size, const uint8_t* tag,
              uint8_t* out) const {
        // The reader's associated data: label (8), index (4), last (1), ...
        const uint8_t index = static_cast<uint8_t>(aad[8]);
        const bool last = aad[12] != 0;
        for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(sealed[i] ^ nonce[0]);
        if (tag[0] != static_cast<uint8_t>((index & 0x7F) | (last ? 0x80 : 0))) return false;
        handedOn.append(reinterpret_cast<const char*>(out), size);
        return true;
    }
};

// Keeps what it is given, for the comparison with what opened.
class TKeepingStream final : public TStream {
public:
    std::string data;
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void* buffer, size_t size) override {
        data.append(static_cast<const char*>(buffer), size);
        return size;
    }
    int64_t Seek(int64_t, os::SeekOrigin) override { return static_cast<int64_t>(data.size()); }
};

// A one-member archive around the stored bytes, its member sealed.
std::string Archive(uint8_t method, int32_t expandedSize, const std::string& stored) {
    using namespace archive_format;
    MemberHeader header{};
    header.nameLength = 5;
    header.attributes = 0x20;
    header.expandedSize = expandedSize;
    header.storedSize = static_cast<int32_t>(stored.size());
    header.method = method;
    header.lockWord = kEncryptedLockWord;
    return EncodeArchiveHeader("NON", expandedSize, kSingleArchiveType) + EncodeMemberHeader(header) + "f.bin" + stored;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    try {
        package::DecodeCipherSection(input);
    } catch (const package::ECipherSectionError&) {
    }
    if (size < 7) return 0;
    const uint32_t chunkSize = ((data[0] | data[1] << 8) % 4096 + 1) * 1024;
    const auto method = static_cast<uint8_t>(data[2] % 4);
    int32_t expandedSize;
    std::memcpy(&expandedSize, data + 3, 4);
    const std::string stored = input.substr(7);
    TMemoryStream archive(Archive(method, expandedSize, stored));
    TArchiveReader reader(archive);
    const std::vector<TArchiveMember> members = reader.List();
    if (members.size() != 1 || !members[0].Sealed) std::abort();
    TKeepingStream out;
    TStandInOpener opener;
    TCodecState state;
    TExpandOptions options;
    const TStageFunction stage([&](TStream& source, const TArchiveMember& member) {
        return chunks::OpenSealedMember(source, member, &opener, "<root>\\f.bin", chunkSize);
    });
    options.Stage = &stage;
    bool whole = true;
    try {
        reader.Expand(members[0], out, state, options);
    } catch (const EDamagedMember&) {
        whole = false;
    }
    // A stored member is exactly what opened, and every member what it declares.
    if (whole && method == 0 && out.data != opener.handedOn) std::abort();
    if (whole && out.data.size() != static_cast<size_t>(expandedSize)) std::abort();
    return 0;
}
