// A file or standard output that reports every failed write (a full disk, a closed pipe) and
// leaves nothing behind when a run fails before it has written anything.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace PellixHost {

// What becomes of a regular file the output's name already has: replaced, or kept and the output
// refused (--no-overwrite). Pipes and devices are written either way.
enum class ExistingOutput { Replace, Keep };

class OutputFile {
public:
    // "-" is standard output. A missing file is created at once, so that a path that cannot be
    // written is refused before any work; an existing one keeps its contents until the first
    // write. Throws HostError when the file cannot be opened, or exists and is to be kept.
    explicit OutputFile(const std::string& path, ExistingOutput existing = ExistingOutput::Replace);
    // Without finish(): a file this created and never wrote to is removed again.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes everything or throws HostError naming the output and the reason.
    void write(const void* data, size_t size);
    // The same for pieces gathered in one call (any number of them).
    void write(const iovec* pieces, size_t count);
    // Closes the file and reports a failure the last writes left behind (some file systems say
    // "disk full" only here). Output that was never written becomes empty.
    void finish();
    // Moves the write position, as lseek does (a muxer going back to fill in sizes); -1 with
    // errno set when the output cannot seek (a pipe).
    int64_t seek(int64_t offset, int whence);
    bool seekable() const;
    // Gives up an output that cannot be finished: closes it and removes the regular file while
    // the path still names it. Returns true when it was removed.
    bool discard();
    // Whether anything has been written.
    bool written() const { return written_; }
    const std::string& name() const { return name_; }

private:
    [[noreturn]] void fail(int error) const;
    void beginWriting();

    int fd_ = -1;
    bool ownsFd_ = false;
    bool created_ = false;    // this made the file (and may remove it again)
    bool truncate_ = false;   // an existing regular file, emptied at the first write
    bool written_ = false;
    std::string path_;
    std::string name_;
};

}  // namespace PellixHost
