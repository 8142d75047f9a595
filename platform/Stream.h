// Byte streams: the abstract stream, a file stream over the OS layer and a memory stream.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Os.h"

class TStream {
public:
    virtual ~TStream() = default;
    virtual size_t Read(void* buffer, size_t count) = 0;         // bytes delivered
    virtual size_t Write(const void* buffer, size_t count) = 0;  // bytes taken
    virtual int64_t Seek(int64_t offset, os::SeekOrigin origin) = 0;
    virtual int64_t Size();

    int64_t Position() { return Seek(0, os::SeekOrigin::Current); }
    void ReadBuffer(void* buffer, size_t count);         // EReadError when short
    void WriteBuffer(const void* buffer, size_t count);  // EWriteError when short
    // Copies exactly `count` bytes from `source` (EReadError when it ends first).
    void CopyFrom(TStream& source, int64_t count);
};

enum class FileMode { OpenRead, OpenReadWrite, Create };

class TFileStream : public TStream {
public:
    TFileStream(const std::string& path, FileMode mode, os::Share share = os::Share::Exclusive);
    explicit TFileStream(os::File file) : file_(std::move(file)) {}
    size_t Read(void* buffer, size_t count) override { return file_.Read(buffer, count); }
    size_t Write(const void* buffer, size_t count) override { return file_.Write(buffer, count); }
    int64_t Seek(int64_t offset, os::SeekOrigin origin) override { return file_.Seek(offset, origin); }
    int64_t Size() override { return file_.Size(); }
    os::File& File() { return file_; }
    void Close() { file_.Close(); }

private:
    os::File file_;
};

// A stream over an owned byte string.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string data) : data_(std::move(data)) {}
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, os::SeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    const std::string& Data() const { return data_; }

private:
    std::string data_;
    size_t position_ = 0;
};

// A stream over bytes it does not own, read-only.
class TViewStream : public TStream {
public:
    explicit TViewStream(std::string_view bytes) : bytes_(bytes) {}
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void*, size_t) override { return 0; }
    int64_t Seek(int64_t offset, os::SeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

private:
    std::string_view bytes_;
    size_t position_ = 0;
};

// Takes bytes and keeps only their count: checking what a member expands to costs the same
// small memory whatever its size.
class TCountingStream : public TStream {
public:
    int64_t count = 0;

    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void*, size_t size) override {
        count += static_cast<int64_t>(size);
        return size;
    }
    int64_t Seek(int64_t, os::SeekOrigin) override { return count; }
    int64_t Size() override { return count; }
};
