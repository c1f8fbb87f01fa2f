#include "support/module_host.h"

#include <cstring>
#include <random>

namespace PellixTest {

Image::Image(int w, int h, uint8_t y, uint8_t u, uint8_t v, ColorFormat f) : width(w), height(h), format(f) {
    const uint8_t values[3] = {y, u, v};
    for (int p = 0; p < 3; ++p)
        planes[p].assign(static_cast<size_t>(planeWidth(p)) * planeHeight(p), values[p]);
}

VideoInfo Image::info() const {
    VideoInfo vi;
    vi.width = width;
    vi.height = height;
    vi.format = format;
    return vi;
}

bool Image::operator==(const Image& o) const {
    return width == o.width && height == o.height && format == o.format && planes[0] == o.planes[0] &&
           planes[1] == o.planes[1] && planes[2] == o.planes[2];
}

Image randomImage(int width, int height, uint32_t seed, int levels, ColorFormat format) {
    Image img(width, height, 0, 128, 128, format);
    std::mt19937 rng(seed);
    for (auto& plane : img.planes)
        for (uint8_t& s : plane) {
            uint32_t r = rng() & 0xFF;
            if (levels > 1) r = (r % levels) * 255 / (levels - 1);
            s = static_cast<uint8_t>(r);
        }
    return img;
}

ModuleHost::ModuleHost() { description = PellixHost::loadModule(PELLIX_MODULE_PATH, env); }

PClip ModuleHost::clip(const std::vector<Image>& frames) {
    const VideoInfo vi = frames.at(0).info();
    std::vector<PVideoFrame> out;
    for (const Image& img : frames) {
        PVideoFrame f = env.NewVideoFrame(vi, 16);
        for (int p = 0; p < img.planeCount(); ++p)
            for (int r = 0; r < img.planeHeight(p); ++r)
                std::memcpy(f->GetWritePtr(p) + static_cast<ptrdiff_t>(r) * f->GetPitch(p),
                            img.planes[p].data() + static_cast<size_t>(r) * img.planeWidth(p), img.planeWidth(p));
        out.push_back(f);
    }
    return PClip(new PellixHost::FrameListClip(vi, std::move(out)));
}

AVSValue ModuleHost::call(const std::string& name, const std::vector<AVSValue>& positional,
                          const std::vector<NamedArg>& named) {
    return env.invoke(name, positional, named);
}

Image readImage(const PVideoFrame& frame, const VideoInfo& vi) {
    Image img(vi.width, vi.height, 0, 128, 128, vi.format);
    for (int p = 0; p < img.planeCount(); ++p)
        for (int r = 0; r < img.planeHeight(p); ++r)
            std::memcpy(img.planes[p].data() + static_cast<size_t>(r) * img.planeWidth(p),
                        frame->GetReadPtr(p) + static_cast<ptrdiff_t>(r) * frame->GetPitch(p), img.planeWidth(p));
    return img;
}

Image ModuleHost::run(const std::string& name, const std::vector<AVSValue>& positional,
                      const std::vector<NamedArg>& named, int n) {
    PClip c = call(name, positional, named).AsClip();
    const VideoInfo& vi = c->GetVideoInfo();
    return readImage(c->GetFrame(n, &env), vi);
}

std::string ModuleHost::errorOf(const std::string& name, const std::vector<AVSValue>& positional,
                                const std::vector<NamedArg>& named) {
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
    return v.IsString() ? v.AsString("") : "<not a string>";
}

}  // namespace PellixTest
