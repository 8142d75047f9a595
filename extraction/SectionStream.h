// A section's bytes (a view into the package) read as a stream; nothing can be written.
// Every read reports how far the reader has come, so that the run can show progress and keep
// its window answering during a long file whatever the member's method. With a copier (the
// package file read, not its view touched) short reads come from one read of up to
// kSectionReadAhead bytes: a member header or a codec's input costs no call into the system.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/Stream.h"

constexpr size_t kSectionReadAhead = 64 * 1024;

class TSectionStream : public TStream {
public:
    // Called after each read with the position reached and the size.
    using TReadEvent = std::function<void(int64_t position, int64_t size)>;

    // Copies a stretch of the section's bytes into a buffer (from the file they are mapped from,
    // say); by default straight from memory.
    using TCopier = std::function<void(std::string_view part, void* buffer)>;

    explicit TSectionStream(std::string_view bytes, TReadEvent onRead = {}, TCopier copy = {})
        : bytes_(bytes), onRead_(std::move(onRead)), copy_(std::move(copy)) {}

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void*, size_t) override { return 0; }
    int64_t Seek(int64_t offset, os::SeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

private:
    void Copy(std::string_view part, void* buffer);

    std::string_view bytes_;
    size_t position_ = 0;
    std::string ahead_;     // the section's bytes from aheadFrom_ on, as the copier gave them
    size_t aheadFrom_ = 0;
    TReadEvent onRead_;
    TCopier copy_;
};
