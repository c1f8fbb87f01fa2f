// Where a run writes: a file, which is replaced only by a complete one, or a stream (standard
// output, a pipe, a device), which takes the bytes as they come. Every failed write (a full disk,
// a file-size limit, a closed pipe) is reported.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/core/host_error.h"

namespace PellixHost {

// What becomes of a regular file the output's name already has: replaced, or kept and the output
// refused (--no-overwrite). Pipes and devices are written either way.
enum class ExistingOutput { Replace, Keep };

// A write to standard output or a pipe failed because its reader closed it: after Ctrl-C in a
// pipeline that is the interruption, not a fault of the run.
class ReaderClosed : public HostError {
public:
    using HostError::HostError;
};

class OutputFile {
public:
    // "-" is standard output. A file (existing or not) is written under a name of its own in the
    // target's folder, made at once, so that a folder that cannot be written is refused before any
    // work; the target keeps what it holds until finish() puts the complete file in its place.
    // Throws HostError when that cannot be done (a missing folder, no permission, a directory), or
    // when the file exists and is to be kept.
    explicit OutputFile(const std::string& path, ExistingOutput existing = ExistingOutput::Replace);
    // Without finish(): the new file is given up, and the target is as it was.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes everything or throws HostError naming the output and the reason (ReaderClosed for a
    // closed pipe). On standard output redirected to a file, a write that fails part-way is cut
    // off again, so the file ends after the last whole write.
    void write(const void* data, size_t size);
    // The same for pieces gathered in one call (any number of them).
    void write(const iovec* pieces, size_t count);
    // Makes the output complete: a file's data reaches the disk (a file system may say "disk full"
    // only then) and the file takes the target's name. Throws HostError, leaving the target as it
    // was, when that fails.
    void finish();
    // Moves the write position, as lseek does (a muxer going back to fill in sizes); -1 with
    // errno set when the output cannot seek (a pipe).
    int64_t seek(int64_t offset, int whence);
    bool seekable() const;
    // Gives up an output that cannot be finished: the new file is removed, the target left as it
    // was. A stream keeps what it was sent.
    void discard();
    // Whether a write or finish() failed (the output then cannot be finished).
    bool failed() const { return failed_; }
    // Whether this is a file that appears whole at finish(), rather than a stream.
    bool replacesFile() const { return file_; }
    // Whether the target name held a file when the output was opened.
    bool replacesExisting() const { return existed_; }
    // After discard(), what the user is to know of the target: "'x' is left as it was before the
    // run" when it held a file, else "".
    std::string describeKept() const;
    const std::string& name() const { return name_; }

private:
    [[noreturn]] void fail(int error);
    void openStream(int fd);
    void openReplacement(const std::string& target, ExistingOutput existing);
    void close();

    int fd_ = -1;
    bool ownsFd_ = false;
    int dirFd_ = -1;             // the target's folder, for a file
    std::string folder_;         // its path, for messages
    std::string base_;           // the target's name in it
    std::string tempName_;       // the new file's name there; "" while it has none (O_TMPFILE)
    bool file_ = false;
    bool existed_ = false;
    bool keepExisting_ = false;
    bool regularStream_ = false;  // a stream that is a regular file (standard output redirected)
    bool failed_ = false;
    bool finished_ = false;
    std::string name_;
};

}  // namespace PellixHost
