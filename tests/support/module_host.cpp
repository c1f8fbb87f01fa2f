/*
 * Carries test pictures into the loaded module and back. Images become host frames held by a clip,
 * a filter is invoked by name on it, and the frame it yields is copied into a new Image that tests
 * can compare. Images are tightly packed while frames have their own pitch, so both directions
 * copy row by row. Samples deeper than 8 bits are moved as two bytes with memcpy, which needs no
 * alignment of the byte vectors.
 */
#include "support/module_host.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace PellixTest {

namespace {
void putSamples(std::vector<uint8_t>& plane, int value) {
    const auto s = static_cast<uint16_t>(value);
    for (size_t i = 0; i + 1 < plane.size(); i += 2) std::memcpy(&plane[i], &s, 2);
}
}  // namespace

Image::Image(int w, int h, int y, int u, int v, ColorFormat f) : width(w), height(h), format(f) {
    // The middle is 1 << 7 = 128 at 8 bits and 1 << 9 = 512 at 10.
    const int middle = 1 << (std::max(bits(), 8) - 1);
    const int values[3] = {y, u < 0 ? middle : u, v < 0 ? middle : v};
    const bool deep = bits() > 8;
    for (int p = 0; p < planeCount(); ++p) {
        const size_t samples = static_cast<size_t>(planeWidth(p)) * planeHeight(p);
        // For deep formats this fill only sets the size in bytes; putSamples then overwrites it
        // with whole samples.
        planes[p].assign(samples * (deep ? 2 : 1), static_cast<uint8_t>(values[p]));
        if (deep) putSamples(planes[p], values[p]);
    }
}

VideoInfo Image::info() const {
    VideoInfo vi;
    vi.width = width;
    vi.height = height;
    vi.format = format;
    return vi;
}

int Image::sample(int p, int x, int y) const {
    // The index counts samples, so the deep path doubles it to get a byte offset.
    const size_t i = static_cast<size_t>(y) * planeWidth(p) + x;
    if (bits() <= 8) return planes[p][i];
    uint16_t s;
    std::memcpy(&s, planes[p].data() + 2 * i, 2);
    return s;
}

void Image::setSample(int p, int x, int y, int value) {
    const size_t i = static_cast<size_t>(y) * planeWidth(p) + x;
    if (bits() <= 8) {
        planes[p][i] = static_cast<uint8_t>(value);
        return;
    }
    const auto s = static_cast<uint16_t>(value);
    std::memcpy(planes[p].data() + 2 * i, &s, 2);
}

bool Image::operator==(const Image& o) const {
    // Planes a format lacks stay empty on both sides and so compare equal.
    return width == o.width && height == o.height && format == o.format && planes[0] == o.planes[0] &&
           planes[1] == o.planes[1] && planes[2] == o.planes[2];
}

Image randomImage(int width, int height, uint32_t seed, int levels, ColorFormat format) {
    Image img(width, height, 0, -1, -1, format);
    const uint32_t max = static_cast<uint32_t>(img.maxValue());
    const size_t bytes = img.bits() > 8 ? 2 : 1;
    std::mt19937 rng(seed);
    for (auto& plane : img.planes)
        for (size_t i = 0; i < plane.size(); i += bytes) {
            // The maximum is 2^bits - 1, so the mask keeps the low bits and every value of the
            // range can occur.
            uint32_t r = rng() & max;
            // With 3 levels at 8 bits the remainders 0, 1 and 2 give 0, 127 and 255. A value of 1
            // would divide by zero, so it leaves the full range like 0.
            if (levels > 1) r = (r % levels) * max / (levels - 1);
            const auto s = static_cast<uint16_t>(r);
            if (bytes == 1) plane[i] = static_cast<uint8_t>(s);
            else std::memcpy(&plane[i], &s, 2);
        }
    return img;
}

ModuleHost::ModuleHost() { description = PellixHost::loadModule(PELLIX_MODULE_PATH, env); }

PClip ModuleHost::clip(const std::vector<Image>& frames) {
    // The first image describes the whole clip, and at() throws when there is none.
    const VideoInfo vi = frames.at(0).info();
    std::vector<PVideoFrame> out;
    for (const Image& img : frames) {
        PVideoFrame f = env.NewVideoFrame(vi, 16);
        for (int p = 0; p < img.planeCount(); ++p)
            for (int r = 0; r < img.planeHeight(p); ++r)
                std::memcpy(f->GetWritePtr(p) + static_cast<ptrdiff_t>(r) * f->GetPitch(p),
                            img.planes[p].data() + static_cast<size_t>(r) * img.rowSize(p), img.rowSize(p));
        out.push_back(f);
    }
    return PClip(new PellixHost::FrameListClip(vi, std::move(out)));
}

AVSValue ModuleHost::call(const std::string& name, const std::vector<AVSValue>& positional,
                          const std::vector<NamedArg>& named) {
    return env.invoke(name, positional, named);
}

Image readImage(const PVideoFrame& frame, const VideoInfo& vi) {
    Image img(vi.width, vi.height, 0, -1, -1, vi.format);
    for (int p = 0; p < img.planeCount(); ++p)
        for (int r = 0; r < img.planeHeight(p); ++r)
            std::memcpy(img.planes[p].data() + static_cast<size_t>(r) * img.rowSize(p),
                        frame->GetReadPtr(p) + static_cast<ptrdiff_t>(r) * frame->GetPitch(p), img.rowSize(p));
    return img;
}

Image ModuleHost::run(const std::string& name, const std::vector<AVSValue>& positional,
                      const std::vector<NamedArg>& named, int n) {
    PClip c = call(name, positional, named).AsClip();
    // The reference comes from the clip, so c is kept in a variable until the frame has been read.
    const VideoInfo& vi = c->GetVideoInfo();
    return readImage(c->GetFrame(n, &env), vi);
}

std::string ModuleHost::errorOf(const std::string& name, const std::vector<AVSValue>& positional,
                                const std::vector<NamedArg>& named) {
    // No frame is requested here, so an error raised only while rendering goes unseen. Exceptions
    // of other types pass through to the test.
    try {
        call(name, positional, named);
    } catch (const HostError& e) {
        return e.what();
    }
    return "";
}

std::string ModuleHost::stringOf(const std::string& name, const std::vector<AVSValue>& positional,
                                 const std::vector<NamedArg>& named) {
    AVSValue v = call(name, positional, named);
    // The marker keeps a result of another type distinct from an empty string.
    return v.IsString() ? v.AsString("") : "<not a string>";
}

}  // namespace PellixTest
