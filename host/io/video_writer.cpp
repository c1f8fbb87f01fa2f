/*
 * Chooses how a clip is written from the output's path alone, and whether the source file's audio
 * goes with it. The path's extension leads either to the YUV4MPEG2 writer or, in a build with
 * FFmpeg, to the encoding one. On both ways the audio is planned before the writer is made, so a
 * note about audio left out comes first.
 */
#include "host/io/video_writer.h"

#include <cctype>

#include "host/core/host_error.h"
#include "host/core/notices.h"
#include "host/io/y4m_writer.h"
#ifdef PELLIX_HAVE_FFMPEG
#include "host/io/video/encoded_writer.h"
#endif

namespace PellixHost {

std::string outputExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory, so "a.b/clip" has no extension, and
    // neither has "clip.".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size()) return "";
    std::string ext = path.substr(dot + 1);
    // The cast matters: tolower is undefined for negative values, which bytes of a non-ASCII name
    // can be where char is signed.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool writesYuv4mpeg(const std::string& path) {
    const std::string ext = outputExtension(path);
    return path == "-" || ext == "y4m" || ext.empty();
}

namespace {

std::string rate(unsigned numerator, unsigned denominator) {
    return std::to_string(numerator) + "/" + std::to_string(denominator) + " fps";
}

// The audio of the clip's source the output takes along, or none, after a note saying why not.
AudioCopy planAudio(const OutputFile& out, const VideoInfo& vi, const AudioSettings& s, bool yuv4mpeg) {
    if (s.leaveOut) return {};
    const AudioCarriage carried = audioOf(vi);
    // The script's audio serves only to name the file in the note: without a carried source a
    // reason is always set below, so it is never copied.
    const std::shared_ptr<const AudioSource> source = carried.source ? carried.source : s.scriptAudio;
    if (!source) return {};
    std::string why;
    // The first reason that holds is the one reported.
    if (!carried.source)
        why = "the clip's frames do not come from that file (a clip's audio goes with its first clip through filters)";
    else if (!carried.lostBy.empty())
        why = carried.lostBy + " made the clip's frames other than the file's frames one for one";
    else if (vi.numFrames != source->frames)
        why = "the clip has " + std::to_string(vi.numFrames) + " frames and the file " + std::to_string(source->frames);
    else if (vi.fpsNumerator != source->fpsNumerator || vi.fpsDenominator != source->fpsDenominator)
        why = "the clip runs at " + rate(vi.fpsNumerator, vi.fpsDenominator) + " and the file at " +
              rate(source->fpsNumerator, source->fpsDenominator);
    else if (s.start > 0)
        why = "the run starts at frame " + std::to_string(s.start) + " (--start), not with the file";
    else if (yuv4mpeg)
        why = "YUV4MPEG2 holds no audio";
    if (!why.empty()) {
        notice(out.name() + ": the audio of '" + source->path + "' is left out: " + why +
               " (--no-audio leaves it out without this note)");
        return {};
    }
    // Only a count that shortens the clip is passed on: of 100 frames, 40 gives 40, while 100 or
    // -1 gives 0.
    return {source, s.count >= 0 && s.count < vi.numFrames ? s.count : 0};
}

}  // namespace

std::unique_ptr<VideoWriter> makeVideoWriter(OutputFile& out, const std::string& path, const VideoInfo& vi,
                                             const EncoderSettings& settings, const AudioSettings& audio) {
    if (writesYuv4mpeg(path)) {
        if (settings.given())
            throw HostError("--codec, --crf and --encoder-option choose an encoder, but " +
                            (path == "-" ? std::string("standard output") : "'" + path + "'") +
                            " is written as YUV4MPEG2, which is not encoded");
        // Called for its note alone; the plan it returns is always empty here.
        planAudio(out, vi, audio, true);
        return std::make_unique<Y4MWriter>(out, vi);
    }
#ifdef PELLIX_HAVE_FFMPEG
    return makeEncodedWriter(out, path, vi, settings, planAudio(out, vi, audio, false));
#else
    throw HostError("'" + path + "': this pellix is built without FFmpeg's libraries and writes YUV4MPEG2 only: name "
                    "the output NAME.y4m, or - for standard output");
#endif
}

}  // namespace PellixHost
