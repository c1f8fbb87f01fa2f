/*
 * Joins segments into one output and returns the number of frames written. joinSegments first
 * makes sure that the output is none of the segments, then opens it and copies either YUV4MPEG2
 * frames or, when built with FFmpeg, packets. The output is finished only after every segment has
 * been copied; any exception on the way discards it and goes on to the caller.
 */
#include "host/io/segment_join.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/io/buffered_reader.h"
#include "host/core/file_identity.h"
#include "host/core/host_error.h"
#include "host/io/output_file.h"
#include "host/io/video_writer.h"
#include "host/io/y4m_format.h"
#ifdef PELLIX_HAVE_FFMPEG
#include "host/io/video/packet_join.h"
#endif

namespace PellixHost {

namespace {

class InputDescriptor {
public:
    explicit InputDescriptor(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        // When this throws, the destructor does not run, so close() is never called with -1.
        if (fd_ < 0) throw HostError("cannot open the segment '" + path + "': " + std::strerror(errno));
    }
    ~InputDescriptor() { ::close(fd_); }
    InputDescriptor(const InputDescriptor&) = delete;
    InputDescriptor& operator=(const InputDescriptor&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Copies the frames of YUV4MPEG2 segments behind the first one's stream header. Each frame is
// checked as it is copied, so that a truncated segment is named, not joined.
long long joinY4M(const std::vector<std::string>& segments, OutputFile& out) {
    // `first` is empty until a header has been written, which is how the loop knows the first
    // segment; `line` is reused for stream headers and FRAME lines.
    std::string first, line;
    std::vector<uint8_t> picture;
    long long total = 0;
    for (const std::string& path : segments) {
        const std::string what = "the segment '" + path + "'";
        const InputDescriptor input(path);
        BufferedReader reader(input.fd());
        const int got = reader.readLine(kMaxHeaderLine, line);
        if (got <= 0 || line.compare(0, 10, "YUV4MPEG2 ") != 0) {
            // A read error is reported ahead of the format message, since a failed read also
            // leaves no valid header.
            if (!reader.error().empty()) throw HostError("cannot read " + what + ": " + reader.error());
            throw HostError(what + " is not a YUV4MPEG2 stream, as the output's name says the segments are");
        }
        const VideoInfo vi = parseY4MHeader(line, what);
        // The first header is kept without its newline, and later ones must equal it byte for
        // byte: the same parameters in another order are refused.
        if (first.empty()) {
            first = line;
            line += '\n';
            out.write(line.data(), line.size());
        } else if (line != first) {
            throw HostError(what + " has another stream header than the first segment ('" + line + "' against '" +
                            first + "'): segments of one clip share it");
        }
        picture.resize(y4mFrameBytes(vi));
        int n = 0;
        for (;; ++n) {
            const int r = reader.readLine(kMaxFrameHeader, line);
            // Ends the segment between two frames; reader.error() after the loop tells a failed
            // read from a normal end.
            if (r == 0) break;
            if (r < 0) throw HostError(what + ": the FRAME line of frame " + std::to_string(n) + " is too long");
            checkFrameHeader(line, what, n);
            const size_t read = reader.read(picture.data(), picture.size());
            if (read < picture.size()) {
                if (!reader.error().empty()) throw HostError("cannot read " + what + ": " + reader.error());
                throw HostError(truncatedMessage(what, n, read, picture.size()));
            }
            line += '\n';
            // The FRAME line keeps its own parameters and goes out in one call with its picture,
            // so a write that is cut off again takes both and leaves no FRAME line without
            // samples.
            const iovec pieces[2] = {{line.data(), line.size()}, {picture.data(), picture.size()}};
            out.write(pieces, 2);
        }
        if (!reader.error().empty()) throw HostError("cannot read " + what + ": " + reader.error());
        if (n == 0) throw HostError(what + " holds no frames");
        total += n;
    }
    return total;
}

}  // namespace

long long joinSegments(const std::vector<std::string>& segments, const std::string& output, ExistingOutput existing) {
    if (segments.empty()) throw HostError("there are no segments to join");
    // The output replaces nothing it is about to read.
    if (const auto target = output == "-" ? identityOfDescriptor(STDOUT_FILENO) : identityOfPath(output))
        for (const std::string& segment : segments)
            if (const auto id = identityOfPath(segment); id && sameRegularFile(*id, *target))
                throw HostError("the output " + (output == "-" ? std::string("(standard output)") : "'" + output + "'") +
                                " is the segment '" + segment + "': writing it would destroy a segment before it is read");
#ifndef PELLIX_HAVE_FFMPEG
    if (!writesYuv4mpeg(output))
        throw HostError("'" + output + "': this pellix is built without FFmpeg's libraries and joins YUV4MPEG2 only: "
                        "name the output NAME.y4m, or - for standard output");
#endif
    // Opened outside the try, because there is nothing to discard when opening fails.
    OutputFile out(output, existing);
    try {
        long long frames = 0;
#ifdef PELLIX_HAVE_FFMPEG
        frames = writesYuv4mpeg(output) ? joinY4M(segments, out) : joinPackets(segments, out, output);
#else
        frames = joinY4M(segments, out);
#endif
        // Inside the try, so that a failure to complete the file also discards it.
        out.finish();
        return frames;
    } catch (...) {
        out.discard();
        // Rethrows the original exception, so a caller can still tell ReaderClosed from other
        // errors.
        throw;
    }
}

}  // namespace PellixHost
