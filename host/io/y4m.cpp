/*
 * Opens a path or standard input once and lets fstat on the open descriptor decide how it is read.
 * A regular file goes to the indexed file clip, anything else but a directory to the stream clip,
 * which is also returned as a raw pointer beside the owning clip. Errors on the way close a
 * descriptor opened here, but leave standard input open.
 */
#include "host/io/y4m.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/core/host_error.h"
#include "host/io/y4m_file_clip.h"
#include "host/io/y4m_pipe_clip.h"

namespace PellixHost {

Y4MOpenResult openY4M(const std::string& path) {
    const bool isStdin = path == "-";
    const std::string what = "Y4MSource: " + (isStdin ? std::string("standard input") : "'" + path + "'");
    if (isStdin && ::isatty(STDIN_FILENO))
        throw HostError(what + ": is a terminal; pipe a YUV4MPEG2 stream into pellix, or name a file");
    const int fd = isStdin ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw HostError(what + ": cannot open: " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first, since close may overwrite errno before the message is built.
        const int err = errno;
        if (!isStdin) ::close(fd);
        throw HostError(what + ": cannot open: " + std::strerror(err));
    }
    if (S_ISDIR(st.st_mode)) {
        if (!isStdin) ::close(fd);
        throw HostError(what + ": is a directory");
    }
    Y4MOpenResult result;
    result.identity = identityOfDescriptor(fd);
    if (S_ISREG(st.st_mode)) {
        // The file clip closes its descriptor; standard input gets a duplicate of its own.
        const int own = isStdin ? ::dup(fd) : fd;
        // A duplicate shares standard input's file position, so the clip starts at the first byte
        // not yet consumed.
        if (own < 0) throw HostError(what + ": cannot open: " + std::strerror(errno));
        try {
            result.clip = makeY4MFileClip(own, what);
        } catch (...) {
            ::close(own);
            // A clip whose constructor threw never runs its destructor, so the descriptor is still
            // ours to close.
            throw;
        }
    } else {
        try {
            Y4MStreamClip* stream = makeY4MPipeClip(fd, !isStdin, what);
            result.clip = PClip(stream);
            result.stream = stream;
        } catch (...) {
            if (!isStdin) ::close(fd);
            throw;
        }
    }
    return result;
}

}  // namespace PellixHost
