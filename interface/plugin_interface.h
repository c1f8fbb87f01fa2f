// The contract between the stand-in frame server and a plug-in module.
//
// Both sides compile against this header and nothing else of each other: the module sees clips,
// frames, script values and the environment only through these types. Everything here is either
// an abstract interface or a small inline value type, so the module links nothing of the host.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(_WIN32) && defined(__i386__)
#define PX_STDCALL __stdcall
#else
#define PX_STDCALL
#endif

// Processor features as reported by IScriptEnvironment::GetCPUFlags.
enum : long {
    CPUF_MMX = 4,
    CPUF_INTEGER_SSE = 8,
    CPUF_SSE2 = 32,
    CPUF_3DNOW = 64,
    CPUF_3DNOW_EXT = 128,
    // Beyond the original set: reported only when the processor has the feature and the
    // operating system saves the registers it needs.
    CPUF_SSSE3 = 0x200,
    CPUF_SSE4_1 = 0x400,
    CPUF_AVX2 = 0x2000,
    CPUF_AVX512 = 0x10000,       // AVX-512 F, BW and VL together
    CPUF_AVX512_VBMI = 0x20000,  // AVX-512 VBMI (with the three above)
};

enum PlaneId { PLANAR_Y = 0, PLANAR_U = 1, PLANAR_V = 2 };

// ---------------------------------------------------------------------------------------------
// Counted references. Objects shared between host and module carry their own atomic count and a
// virtual destructor, so whichever side drops the last reference destroys the object with the
// code of the side that created it.

class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted() = default;

    void addRef() const { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release() const {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int refCount() const { return refs_.load(std::memory_order_acquire); }

private:
    mutable std::atomic<int> refs_{0};
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : p_(p) { if (p_) p_->addRef(); }  // NOLINT: implicit, like a raw pointer
    Ref(const Ref& o) : p_(o.p_) { if (p_) p_->addRef(); }
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ~Ref() { if (p_) p_->release(); }
    Ref& operator=(Ref o) noexcept { std::swap(p_, o.p_); return *this; }

    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const Ref& o) const { return p_ == o.p_; }
    bool operator!=(const Ref& o) const { return p_ != o.p_; }

private:
    T* p_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Video format.

// The planar formats: luma plus two chroma planes subsampled by a power of two in each
// direction, or luma alone. The first five are the 8-bit types, one byte per sample. Each has
// deep twins of 9 to 16 bits, whose samples are integers 0..2^bits - 1 held in 16 bits (native
// byte order in memory): the twin's value is the 8-bit type's with the depth in bits 8 to 12, so
// a module that predates depth sees an unknown format and refuses it rather than misread it.
enum class ColorFormat : int {
    Unknown = 0, YV12 = 1, YV16 = 2, YV24 = 3, YV411 = 4, Y8 = 5,
    YUV420P9 = 0x901, YUV420P10 = 0xA01, YUV420P12 = 0xC01, YUV420P14 = 0xE01, YUV420P16 = 0x1001,
    YUV422P9 = 0x902, YUV422P10 = 0xA02, YUV422P12 = 0xC02, YUV422P14 = 0xE02, YUV422P16 = 0x1002,
    YUV444P9 = 0x903, YUV444P10 = 0xA03, YUV444P12 = 0xC03, YUV444P14 = 0xE03, YUV444P16 = 0x1003,
    YUV411P9 = 0x904, YUV411P10 = 0xA04, YUV411P12 = 0xC04, YUV411P14 = 0xE04, YUV411P16 = 0x1004,
    Y9 = 0x905, Y10 = 0xA05, Y12 = 0xC05, Y14 = 0xE05, Y16 = 0x1005,
    // The odd depths between (11, 13, 15) have no names but are valid values: withBits makes them.
};

inline constexpr int kMinSampleBits = 8;
inline constexpr int kMaxSampleBits = 16;

// The 8-bit type of a format's layout (itself for an 8-bit type), Unknown for anything else.
inline constexpr ColorFormat baseFormat(ColorFormat format) {
    const int v = static_cast<int>(format);
    const int base = v & 0xFF;
    const int bits = v >> 8;
    if (base < 1 || base > 5 || (bits != 0 && (bits < 9 || bits > kMaxSampleBits))) return ColorFormat::Unknown;
    return static_cast<ColorFormat>(base);
}

// Bits per sample: 8 for the 8-bit types, 9..16 for their deep twins, 0 for an unknown format.
inline constexpr int bitsPerSample(ColorFormat format) {
    if (baseFormat(format) == ColorFormat::Unknown) return 0;
    const int bits = static_cast<int>(format) >> 8;
    return bits == 0 ? 8 : bits;
}

// The format of `format`'s layout at `bits` (8..16); Unknown for an unknown format or depth.
inline constexpr ColorFormat withBits(ColorFormat format, int bits) {
    const ColorFormat base = baseFormat(format);
    if (base == ColorFormat::Unknown || bits < kMinSampleBits || bits > kMaxSampleBits) return ColorFormat::Unknown;
    return bits == 8 ? base : static_cast<ColorFormat>(static_cast<int>(base) | bits << 8);
}

// What a format's planes look like: how many there are, and by how many bits the chroma width
// and height are shifted down from the luma size. An unknown format has no planes. Deep twins
// share their 8-bit type's layout; `name` is the 8-bit type's (pixelTypeName names the twin).
struct PlanarLayout {
    int planes;
    int chromaShiftX;
    int chromaShiftY;
    const char* name;      // "YV12"
    const char* sampling;  // "4:2:0"
    const char* sizeRule;  // what the luma size must be, for messages: "an even width and height"
};

inline constexpr PlanarLayout planarLayout(ColorFormat format) {
    switch (baseFormat(format)) {
        case ColorFormat::YV12: return {3, 1, 1, "YV12", "4:2:0", "an even width and height"};
        case ColorFormat::YV16: return {3, 1, 0, "YV16", "4:2:2", "an even width"};
        case ColorFormat::YV24: return {3, 0, 0, "YV24", "4:4:4", "any size"};
        case ColorFormat::YV411: return {3, 2, 0, "YV411", "4:1:1", "a width that is a multiple of 4"};
        case ColorFormat::Y8: return {1, 0, 0, "Y8", "grey", "any size"};
        default: break;
    }
    return {0, 0, 0, "unknown", "unknown", "nothing"};
}

// The pixel type's own name: "YV12" for the 8-bit types, "YUV420P10", "Y16" for the deep twins.
inline const char* pixelTypeName(ColorFormat format) {
    static const char* const kDeep[5][kMaxSampleBits - 8] = {
        {"YUV420P9", "YUV420P10", "YUV420P11", "YUV420P12", "YUV420P13", "YUV420P14", "YUV420P15", "YUV420P16"},
        {"YUV422P9", "YUV422P10", "YUV422P11", "YUV422P12", "YUV422P13", "YUV422P14", "YUV422P15", "YUV422P16"},
        {"YUV444P9", "YUV444P10", "YUV444P11", "YUV444P12", "YUV444P13", "YUV444P14", "YUV444P15", "YUV444P16"},
        {"YUV411P9", "YUV411P10", "YUV411P11", "YUV411P12", "YUV411P13", "YUV411P14", "YUV411P15", "YUV411P16"},
        {"Y9", "Y10", "Y11", "Y12", "Y13", "Y14", "Y15", "Y16"}};
    const int bits = bitsPerSample(format);
    if (bits <= 8) return planarLayout(format).name;
    return kDeep[static_cast<int>(baseFormat(format)) - 1][bits - 9];
}

// The 8-bit planar formats, 4:2:0 first.
inline constexpr ColorFormat kPlanarFormats[] = {ColorFormat::YV12, ColorFormat::YV16, ColorFormat::YV24,
                                                 ColorFormat::YV411, ColorFormat::Y8};

// Field order and chroma siting are carried through every filter unchanged so that a writer can
// reproduce the input's stream header.
enum class FieldOrder : int { Progressive = 0, TopFirst = 1, BottomFirst = 2, Mixed = 3, Unknown = 4 };
// Where the chroma samples of a subsampled format lie against the luma samples they cover. The
// first four are YUV4MPEG2's 4:2:0 tags, C420 being its plain "C420", which places them as
// C420jpeg does; Left, Center and TopLeft are their names for any subsampling (4:2:2 and 4:1:1
// use the horizontal half). Unspecified for 4:4:4 and grey.
enum class ChromaSiting : int {
    Unspecified = 0, C420 = 1, C420jpeg = 2, C420paldv = 3, C420mpeg2 = 4, Top = 5, BottomLeft = 6, Bottom = 7,
    Left = C420mpeg2, Center = C420jpeg, TopLeft = C420paldv,
};
// Whether samples use the limited (16-235 luma) or the full 0-255 range, when the source says.
enum class ColorRange : int { Unknown = 0, Limited = 1, Full = 2 };

struct VideoInfo {
    int width = 0;
    int height = 0;
    unsigned fpsNumerator = 25;
    unsigned fpsDenominator = 1;
    int numFrames = 0;
    ColorFormat format = ColorFormat::YV12;
    unsigned aspectNumerator = 0;    // 0:0 means unknown
    unsigned aspectDenominator = 0;
    FieldOrder fieldOrder = FieldOrder::Progressive;
    ChromaSiting siting = ChromaSiting::Unspecified;
    ColorRange range = ColorRange::Unknown;
    // The host's handle on what a source carries beyond these fields (a stream's other header
    // tags, each frame's own parameters, the colour matrix, primaries and transfer, the audio
    // that goes with the frames); 0 for nothing. Filters copy it with the rest, so that all of it
    // reaches the output through any filter, however old; a filter whose frames are not its first
    // clip's frames at the same numbers (a host's Trim) gives its own.
    uint32_t hostMetadata = 0;

    bool isYV12() const { return format == ColorFormat::YV12; }
    bool isYV16() const { return format == ColorFormat::YV16; }
    bool isYV24() const { return format == ColorFormat::YV24; }
    bool isYV411() const { return format == ColorFormat::YV411; }
    bool isY8() const { return format == ColorFormat::Y8; }
    // One of the planar formats above (not Unknown), at any depth.
    bool isPlanar() const { return planarLayout(format).planes > 0; }
    // Bits per sample (8 to 16; 0 for an unknown format) and the bytes that hold one (1 or 2).
    int BitsPerComponent() const { return bitsPerSample(format); }
    int BytesPerComponent() const { return bitsPerSample(format) > 8 ? 2 : 1; }

    // 1 for grey, 3 for the YUV formats, 0 for an unknown format.
    int planeCount() const { return planarLayout(format).planes; }
    // Bits by which the plane's width or height is shifted down from the luma size: 0 for luma.
    int widthShift(int plane) const { return plane == PLANAR_Y ? 0 : planarLayout(format).chromaShiftX; }
    int heightShift(int plane) const { return plane == PLANAR_Y ? 0 : planarLayout(format).chromaShiftY; }
    // A plane's size in samples, rounded down; 0 for a plane the format does not have. Row sizes
    // and pitches are in bytes: a deep plane's row holds two bytes per sample.
    int planeWidth(int plane) const { return plane < planeCount() ? width >> widthShift(plane) : 0; }
    int planeHeight(int plane) const { return plane < planeCount() ? height >> heightShift(plane) : 0; }
    // The bytes of one of the plane's rows, without padding (what a frame's GetRowSize says).
    int rowSize(int plane) const { return planeWidth(plane) * BytesPerComponent(); }
    // Whether the luma size splits into whole chroma samples (the layout's sizeRule).
    bool sizeFitsFormat() const {
        const PlanarLayout l = planarLayout(format);
        return width % (1 << l.chromaShiftX) == 0 && height % (1 << l.chromaShiftY) == 0;
    }
};

// ---------------------------------------------------------------------------------------------
// Frames. The host allocates them; a frame's planes are read through GetReadPtr and, only while
// the frame is writable (freshly made, or after MakeWritable), written through GetWritePtr.

class VideoFrame : public RefCounted {
public:
    const uint8_t* GetReadPtr(int plane) const { return data_[plane]; }
    uint8_t* GetWritePtr(int plane) const { return writable_ ? data_[plane] : nullptr; }
    int GetPitch(int plane) const { return pitch_[plane]; }
    int GetRowSize(int plane) const { return rowSize_[plane]; }
    int GetHeight(int plane) const { return height_[plane]; }
    bool IsWritable() const { return writable_; }

protected:
    VideoFrame() = default;
    uint8_t* data_[3] = {nullptr, nullptr, nullptr};
    int pitch_[3] = {0, 0, 0};
    int rowSize_[3] = {0, 0, 0};
    int height_[3] = {0, 0, 0};
    bool writable_ = false;
};
using PVideoFrame = Ref<VideoFrame>;

class IScriptEnvironment;

// ---------------------------------------------------------------------------------------------
// Clips.

// Cache hints: what a consumer tells each clip it reads, through SetCacheHints, when it is
// created. CACHE_READ announces one read per frame the consumer makes, of the frame frameRange - 1
// numbers before it (1: the same number); a consumer that reads a clip twice per frame
// announces twice. A host may keep frames accordingly; other clips ignore the hints.
enum : int { CACHE_NOTHING = 0, CACHE_READ = 1 };

class IClip : public RefCounted {
public:
    enum { INTERFACE_VERSION = 2 };
    virtual int GetVersion() { return INTERFACE_VERSION; }
    virtual PVideoFrame GetFrame(int n, IScriptEnvironment* env) = 0;
    virtual bool GetParity(int n) = 0;
    virtual void GetAudio(void* buffer, int64_t start, int64_t count, IScriptEnvironment* env) = 0;
    virtual void SetCacheHints(int hints, int frameRange) = 0;
    virtual const VideoInfo& GetVideoInfo() = 0;
};
using PClip = Ref<IClip>;

// ---------------------------------------------------------------------------------------------
// Script values. A string value holds only a pointer to characters that its creator keeps alive;
// an array value points at elements owned by whoever built it (the host, for argument arrays).

class AVSValue {
public:
    enum class Kind : char { Undefined = 'v', Clip = 'c', Bool = 'b', Int = 'i', Float = 'f', String = 's', Array = 'a' };

    AVSValue() = default;
    AVSValue(IClip* c) : kind_(Kind::Clip) { u_.clip = c; if (c) c->addRef(); }  // NOLINT
    AVSValue(const PClip& c) : AVSValue(c.get()) {}                            // NOLINT
    AVSValue(bool b) : kind_(Kind::Bool) { u_.b = b; }                           // NOLINT
    AVSValue(int i) : kind_(Kind::Int) { u_.i = i; }                             // NOLINT
    AVSValue(double f) : kind_(Kind::Float) { u_.f = f; }                        // NOLINT
    AVSValue(float f) : AVSValue(static_cast<double>(f)) {}                    // NOLINT
    AVSValue(const char* s) : kind_(Kind::String) { u_.s = s; }                  // NOLINT
    AVSValue(const AVSValue* elements, int count) : kind_(Kind::Array) { u_.a = elements; n_ = count; }

    AVSValue(const AVSValue& o) { copyFrom(o); }
    AVSValue& operator=(const AVSValue& o) {
        if (this != &o) { AVSValue old(std::move(*this)); copyFrom(o); }
        return *this;
    }
    AVSValue(AVSValue&& o) noexcept { steal(o); }
    AVSValue& operator=(AVSValue&& o) noexcept {
        if (this != &o) { clear(); steal(o); }
        return *this;
    }
    ~AVSValue() { clear(); }

    Kind kind() const { return kind_; }
    bool Defined() const { return kind_ != Kind::Undefined; }
    bool IsClip() const { return kind_ == Kind::Clip; }
    bool IsBool() const { return kind_ == Kind::Bool; }
    bool IsInt() const { return kind_ == Kind::Int; }
    bool IsFloat() const { return kind_ == Kind::Float || kind_ == Kind::Int; }  // an int is also a number
    bool IsString() const { return kind_ == Kind::String; }
    bool IsArray() const { return kind_ == Kind::Array; }

    PClip AsClip() const { return IsClip() ? PClip(u_.clip) : PClip(); }
    bool AsBool(bool fallback = false) const { return IsBool() ? u_.b : fallback; }
    int AsInt(int fallback = 0) const { return IsInt() ? u_.i : fallback; }
    double AsFloat(double fallback = 0.0) const {
        return kind_ == Kind::Float ? u_.f : kind_ == Kind::Int ? static_cast<double>(u_.i) : fallback;
    }
    const char* AsString(const char* fallback = nullptr) const { return IsString() ? u_.s : fallback; }

    int ArraySize() const { return IsArray() ? n_ : 1; }
    const AVSValue& operator[](int index) const { return IsArray() ? u_.a[index] : *this; }

private:
    void copyFrom(const AVSValue& o) {
        kind_ = o.kind_;
        n_ = o.n_;
        u_ = o.u_;
        if (kind_ == Kind::Clip && u_.clip) u_.clip->addRef();
    }
    void steal(AVSValue& o) {
        kind_ = o.kind_;
        n_ = o.n_;
        u_ = o.u_;
        o.kind_ = Kind::Undefined;
    }
    void clear() {
        if (kind_ == Kind::Clip && u_.clip) u_.clip->release();
        kind_ = Kind::Undefined;
    }

    Kind kind_ = Kind::Undefined;
    int n_ = 0;
    union Payload {
        IClip* clip;
        bool b;
        int i;
        double f;
        const char* s;
        const AVSValue* a;
    } u_{};
};

// ---------------------------------------------------------------------------------------------
// The environment: what the host offers to a module's callbacks.

using ApplyFunc = AVSValue (*)(AVSValue args, void* userData, IScriptEnvironment* env);

class IScriptEnvironment {
public:
    virtual ~IScriptEnvironment() = default;

    // CPUF_* bits of the processor (or what the host has been told to report).
    virtual long GetCPUFlags() = 0;
    // Registers a script function. The host copies both strings before returning. The callee
    // receives one value per parameter of `params`, undefined where the script gave none; a
    // parameter of one or more values ("c+", "i+") receives them as one array in its place.
    virtual void AddFunction(const char* name, const char* params, ApplyFunc apply, void* userData) = 0;
    // Fails the current script call with a printf-formatted message. Never returns.
    [[noreturn]] virtual void ThrowError(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        = 0;
    // A new frame of the given format with the planes that format has (a grey frame has no
    // chroma: its U and V pointers are null, pitch, row size and height 0); planes aligned to
    // `align` bytes, pitches multiples of it, luma initialised to 0 and chroma to the middle of
    // the range (128 at 8 bits, 2^(bits-1) deeper). Deep formats only on a host that announces
    // HOST_DEEP_SAMPLES.
    virtual PVideoFrame NewVideoFrame(const VideoInfo& vi, int align = 16) = 0;
    // Makes *frame writable, replacing it with a private copy when it is shared. Returns true
    // when a copy was made.
    virtual bool MakeWritable(PVideoFrame* frame) = 0;
};

// A filter that holds one child clip and forwards what it does not change.
class GenericVideoFilter : public IClip {
public:
    explicit GenericVideoFilter(const PClip& child) : child(child), vi(child->GetVideoInfo()) {}
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override { return child->GetFrame(n, env); }
    bool GetParity(int n) override { return child->GetParity(n); }
    void GetAudio(void* buffer, int64_t start, int64_t count, IScriptEnvironment* env) override {
        child->GetAudio(buffer, start, count, env);
    }
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return vi; }

protected:
    PClip child;
    VideoInfo vi;
};

// The one symbol a module exports.
extern "C" {
using PluginInitFunc = const char* (PX_STDCALL*)(IScriptEnvironment* env);
// A host may offer a sink for a module's diagnostic trace: a C function of the program under
// this name, which the module looks up when it loads. Without one the module writes its trace
// to standard error itself. `text` is one message (it may span lines), without a final newline.
using TraceSinkFunc = void (*)(int level, const char* text);
// A host may offer a sink for a module's warnings, the same way: a C function of the program
// under this name, looked up when the module loads. A warning is something a script call does
// that the module accepts (stored scripts may rely on it) but that is likely a mistake, such as a
// word of an expression that is no number, operator or variable. It is called while the call is
// being made, on the thread that makes it; `text` is one message without a final newline, naming
// the function. The host shows warnings to the user; without a sink the module writes each one to
// standard error itself, as "warning: TEXT".
using WarningSinkFunc = void (*)(const char* text);
// A host announces what it offers beyond the original interface through a C function of the
// program under this name, returning HOST_* bits; the module looks it up when it loads. A host
// without it offers nothing more: a module must then refuse deep clips, which such a host would
// not know how to allocate.
using HostFeaturesFunc = unsigned (*)();
enum : unsigned { HOST_DEEP_SAMPLES = 1 };
}
inline constexpr const char* kPluginEntryName = "AvisynthPluginInit2";
inline constexpr const char* kHostFeaturesName = "pellix_host_features";
inline constexpr const char* kTraceSinkName = "pellix_trace_sink";
inline constexpr const char* kWarningSinkName = "pellix_warning_sink";
