// The YUV4MPEG2 reader, fed from memory through both of its forms: a memory file (indexed, read
// at any frame) and a pipe (read once, front to back). Both must accept and refuse the same
// streams, and every frame they hand out must hold exactly the bytes the stream gives for it,
// as a plain reading of the format finds them, at the layout and depth its C (or XYSCSS) tag
// names: one byte a sample at 8 bits, two deeper. The header written for what was read reads
// back as the same clip, its colour tags included.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/checks/checks.h"
#include "host/core/frame.h"
#include "host/core/host_error.h"
#include "host/core/stream_metadata.h"
#include "host/io/y4m.h"

namespace PellixFuzz {

using PellixHost::HostError;

namespace {

constexpr int kMaxFramesChecked = 256;

// A descriptor of the input as a memory file or as the read end of a filled pipe, opened by the
// reader through its path in /proc.
class MemoryInput {
public:
    MemoryInput(const uint8_t* data, size_t size, bool pipe) {
        int writeEnd = -1;
        if (pipe) {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0) finding("cannot make a pipe");
            fd_ = ends[0];
            writeEnd = ends[1];
            if (::fcntl(writeEnd, F_SETPIPE_SZ, static_cast<int>(size + 4096)) < static_cast<int>(size))
                finding("a pipe cannot hold %zu bytes", size);
        } else {
            fd_ = ::memfd_create("y4m", MFD_CLOEXEC);
            if (fd_ < 0) finding("cannot make a memory file");
            writeEnd = fd_;
        }
        for (size_t done = 0; done < size;) {
            const ssize_t r = ::write(writeEnd, data + done, size - done);
            if (r <= 0) finding("cannot write the input");
            done += static_cast<size_t>(r);
        }
        if (pipe) ::close(writeEnd);
    }
    ~MemoryInput() { ::close(fd_); }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_ = -1;
};

// The stream as the format describes it: the header line, then frames of "FRAME" (optionally
// followed by a blank and tags) and a newline, each followed by frameBytes bytes.
struct ReferenceStream {
    std::vector<size_t> frameOffsets;  // of the picture data of every complete frame
    bool endsBadly = false;            // a frame after them is malformed or truncated
};

ReferenceStream readReference(const std::string& input, size_t frameBytes) {
    ReferenceStream s;
    size_t pos = input.find('\n');
    if (pos == std::string::npos) finding("the header was accepted without its newline");
    ++pos;
    while (pos < input.size() && s.frameOffsets.size() < kMaxFramesChecked) {
        const size_t nl = input.find('\n', pos);
        const std::string line = input.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (nl == std::string::npos || line.size() > 4096 || line.compare(0, 5, "FRAME") != 0 ||
            (line.size() > 5 && line[5] != ' ') || input.size() - (nl + 1) < frameBytes) {
            s.endsBadly = true;
            return s;
        }
        s.frameOffsets.push_back(nl + 1);
        pos = nl + 1 + frameBytes;
    }
    return s;
}

// The format a header's tags name, read plainly: the last C tag, else XYSCSS, else 4:2:0; a deep
// tag is a layout with "p" and 9 to 16 bits (420p10) or mono and the bits (mono16). Unknown for
// a tag of anything else.
ColorFormat referenceFormat(const std::string& header) {
    std::string colour, subsampling;
    size_t i = 0;
    while (i < header.size()) {
        size_t j = header.find(' ', i);
        if (j == std::string::npos) j = header.size();
        const std::string field = header.substr(i, j - i);
        if (field.size() > 1 && field[0] == 'C') colour = field.substr(1);
        if (field.compare(0, 7, "XYSCSS=") == 0) {
            subsampling = field.substr(7);
            for (char& c : subsampling) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        i = j + 1;
    }
    const std::string tag = !colour.empty() ? colour : !subsampling.empty() ? subsampling : "420";
    static const std::pair<const char*, ColorFormat> kLayouts[] = {
        {"420", ColorFormat::YV12}, {"422", ColorFormat::YV16}, {"444", ColorFormat::YV24},
        {"411", ColorFormat::YV411}, {"mono", ColorFormat::Y8}};
    for (const auto& [name, layout] : kLayouts) {
        const std::string n = name;
        if (tag.compare(0, n.size(), n) != 0) continue;
        std::string rest = tag.substr(n.size());
        if (rest.empty() || (layout == ColorFormat::YV12 && (rest == "jpeg" || rest == "paldv" || rest == "mpeg2")))
            return layout;
        if (layout != ColorFormat::Y8) {
            if (rest[0] != 'p') return ColorFormat::Unknown;
            rest = rest.substr(1);
        }
        if (rest.empty() || rest.size() > 2 || rest[0] == '0' || rest.find_first_not_of("0123456789") != std::string::npos)
            return ColorFormat::Unknown;
        const int bits = std::atoi(rest.c_str());
        return bits >= 9 ? withBits(layout, bits) : ColorFormat::Unknown;
    }
    return ColorFormat::Unknown;
}

void checkFrame(const PVideoFrame& frame, const VideoInfo& vi, const std::string& input, size_t offset, int n,
                const char* form) {
    const auto* hf = dynamic_cast<const PellixHost::HostFrame*>(frame.get());
    if (!hf || !hf->guardsIntact()) finding("%s: frame %d was written outside its planes", form, n);
    if (hf->bits() != vi.BitsPerComponent()) finding("%s: frame %d has %d-bit samples in a %d-bit clip", form, n,
                                                    hf->bits(), vi.BitsPerComponent());
    for (int p = 0; p < 3; ++p) {
        const size_t w = static_cast<size_t>(vi.rowSize(p));
        for (int y = 0; y < vi.planeHeight(p); ++y) {
            if (std::memcmp(frame->GetReadPtr(p) + static_cast<ptrdiff_t>(y) * frame->GetPitch(p),
                            input.data() + offset, w) != 0)
                finding("%s: frame %d, plane %d, row %d differs from the stream", form, n, p, y);
            offset += w;
        }
    }
}

// The writer's header for the clip, read again, is the clip: its size, rate, aspect, interlacing,
// format and range, and its siting and colour tags unless the writer left them out for length.
void checkHeaderAgain(const VideoInfo& vi) {
    const auto metadata = PellixHost::streamMetadata(vi.hostMetadata);
    const PellixHost::ColourTags colour = metadata ? metadata->colour() : PellixHost::ColourTags{};
    std::string omitted;
    const std::string header = PellixHost::formatY4MHeader(
        vi, metadata ? metadata->headerTags() : std::vector<std::string>(), colour, &omitted);
    PellixHost::ColourTags colourAgain;
    VideoInfo again;
    try {
        again = PellixHost::parseY4MHeader(header.substr(0, header.size() - 1), "again", nullptr, &colourAgain);
    } catch (const HostError& e) {
        finding("the header written for the stream is refused: %s", e.what());
    }
    if (again.width != vi.width || again.height != vi.height || again.fpsNumerator != vi.fpsNumerator ||
        again.fpsDenominator != vi.fpsDenominator || again.aspectNumerator != vi.aspectNumerator ||
        again.aspectDenominator != vi.aspectDenominator || again.fieldOrder != vi.fieldOrder ||
        again.format != vi.format || again.range != vi.range)
        finding("the header written for the stream reads back as another clip: %s", header.c_str());
    if (omitted.empty() && (PellixHost::canonicalSiting(again.siting) != PellixHost::canonicalSiting(vi.siting) ||
                            colourAgain != colour))
        finding("the header written for the stream reads back with other siting or colour tags: %s", header.c_str());
}

}  // namespace

void checkY4m(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    PellixHost::Environment env;

    std::string fileError, pipeError;
    PellixHost::Y4MOpenResult file, pipe;
    MemoryInput fileInput(data, size, false), pipeInput(data, size, true);
    try {
        file = PellixHost::openY4M(fileInput.path());
    } catch (const HostError& e) {
        fileError = e.what();
    }
    try {
        pipe = PellixHost::openY4M(pipeInput.path());
    } catch (const HostError& e) {
        pipeError = e.what();
    }
    if (!fileError.empty() && pipeError.empty()) {
        // A pipe cannot know at its header that no frame follows; the file can, and refuses.
        const ReferenceStream ref = readReference(input, PellixHost::y4mFrameBytes(pipe.clip->GetVideoInfo()));
        if (!ref.frameOffsets.empty() || ref.endsBadly)
            finding("the file reader refused a stream that has frames: %s", fileError.c_str());
        if (pipe.stream->ensure(0, &env)) finding("the pipe reader found a frame in a stream without frames");
        return;
    }
    if (fileError.empty() != pipeError.empty())
        finding("the file reader %s the stream, the pipe reader %s it: %s", fileError.empty() ? "accepted" : "refused",
                pipeError.empty() ? "accepted" : "refused", (fileError + pipeError).c_str());
    if (std::getenv("PELLIX_FUZZ_SHOW"))
        std::fprintf(stderr, "file: %s\npipe: %s\n", fileError.empty() ? "accepted" : fileError.c_str(),
                     pipeError.empty() ? "accepted" : pipeError.c_str());
    if (!fileError.empty()) return;
    if (!pipe.stream) finding("a pipe was not read as a stream");

    const VideoInfo& vi = file.clip->GetVideoInfo();
    const VideoInfo& pvi = pipe.clip->GetVideoInfo();
    if (vi.width != pvi.width || vi.height != pvi.height || vi.fpsNumerator != pvi.fpsNumerator ||
        vi.fpsDenominator != pvi.fpsDenominator || vi.fieldOrder != pvi.fieldOrder || vi.siting != pvi.siting ||
        vi.format != pvi.format)
        finding("the two readers read the header differently");
    checkHeaderAgain(vi);
    const ColorFormat expected = referenceFormat(input.substr(0, input.find('\n')));
    if (vi.format != expected)
        finding("the header's tags name the format %s, the reader took %s", pixelTypeName(expected),
                pixelTypeName(vi.format));
    const size_t frameBytes = PellixHost::y4mFrameBytes(vi);
    const ReferenceStream ref = readReference(input, frameBytes);
    const int complete = static_cast<int>(ref.frameOffsets.size());
    if (complete < kMaxFramesChecked &&
        vi.numFrames != complete + (ref.endsBadly ? 1 : 0))
        finding("the file reader counts %d frames; the stream has %d%s", vi.numFrames, complete,
                ref.endsBadly ? " and a bad one" : "");

    for (int n = 0; n < complete; ++n) {
        checkFrame(file.clip->GetFrame(n, &env), vi, input, ref.frameOffsets[n], n, "file");
        if (!pipe.stream->ensure(n, &env)) finding("the pipe ended before frame %d", n);
        checkFrame(pipe.clip->GetFrame(n, &env), vi, input, ref.frameOffsets[n], n, "pipe");
        pipe.stream->setLowWater(n, PellixHost::Y4MStreamClip::kHistory);
    }
    if (complete == kMaxFramesChecked) return;
    if (ref.endsBadly) {
        bool refused = false;
        try {
            file.clip->GetFrame(complete, &env);
        } catch (const HostError&) {
            refused = true;
        }
        if (!refused) finding("the file reader gave the bad frame %d", complete);
        refused = false;
        try {
            pipe.stream->ensure(complete, &env);
        } catch (const HostError&) {
            refused = true;
        }
        if (!refused) finding("the pipe reader gave the bad frame %d", complete);
    } else if (pipe.stream->ensure(complete, &env)) {
        finding("the pipe reader found a frame %d after the end", complete);
    }
}

}  // namespace PellixFuzz
