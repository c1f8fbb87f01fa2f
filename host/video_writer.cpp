/*
 * Chooses how a clip is written from the output's name alone: standard output, a y4m extension or
 * no extension gives raw YUV4MPEG2, and other names go to the FFmpeg encoder, or are refused in a
 * build without it.
 */
#include "host/video_writer.h"

#include <cctype>

#include "host/host_error.h"
#include "host/y4m_writer.h"
#ifdef PELLIX_HAVE_FFMPEG
#include "host/video/encoded_writer.h"
#endif

namespace PellixHost {

std::string outputExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot in a directory name does not count: "out.d/clip" gives "", as does "clip.", while
    // "out.d/Clip.Y4M" gives "y4m".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size()) return "";
    std::string ext = path.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char can hold for bytes outside
    // ASCII, hence the cast.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool writesYuv4mpeg(const std::string& path) {
    const std::string ext = outputExtension(path);
    return path == "-" || ext == "y4m" || ext.empty();
}

std::unique_ptr<VideoWriter> makeVideoWriter(OutputFile& out, const std::string& path, const VideoInfo& vi,
                                             const EncoderSettings& settings) {
    if (writesYuv4mpeg(path)) {
        if (settings.given())
            throw HostError("--codec, --crf and --encoder-option choose an encoder, but " +
                            (path == "-" ? std::string("standard output") : "'" + path + "'") +
                            " is written as YUV4MPEG2, which is not encoded");
        return std::make_unique<Y4MWriter>(out, vi);
    }
#ifdef PELLIX_HAVE_FFMPEG
    return makeEncodedWriter(out, path, vi, settings);
#else
    throw HostError("'" + path + "': this pellix is built without FFmpeg's libraries and writes YUV4MPEG2 only: name "
                    "the output NAME.y4m, or - for standard output");
#endif
}

}  // namespace PellixHost
