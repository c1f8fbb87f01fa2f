// A file or standard output that reports every failed write: a full disk, a closed pipe.
#pragma once

#include <cstddef>
#include <string>

namespace PellixHost {

class OutputFile {
public:
    // "-" is standard output. Throws HostError when the file cannot be created.
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes everything or throws HostError naming the output and the reason.
    void write(const void* data, size_t size);
    // Closes the file and reports a failure the last writes left behind (some file systems say
    // "disk full" only here).
    void finish();
    const std::string& name() const { return name_; }

private:
    [[noreturn]] void fail(int error) const;
    int fd_ = -1;
    bool ownsFd_ = false;
    std::string name_;
};

}  // namespace PellixHost
