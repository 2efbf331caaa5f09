/*
 * Keeps 2D textures as CPU pixels with a lazily uploaded GL copy, and render targets that live
 * only on the GPU. Pixel edits change only the CPU array; Apply marks it dirty and the next
 * GetNativeTexture uploads it, with a mip chain if asked for. Filter and wrap changes set a
 * separate flag, so they cost no upload. Releasing GL objects sets the flags that make the next
 * use rebuild them. Loaded files, the small built-in textures and temporary render targets are
 * shared through file-level state that the ClassState callbacks empty.
 */
#include "engine/render/Texture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/platform/GL.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {

// The next level of a mip chain: each texel the mean of the 2 x 2 it covers, the last row or
// column counting twice on odd sizes. Made here rather than by glGenerateMipmap, which a
// software rasteriser carries out as draws whose shaders it first compiles: at start-up that
// was the larger part of the first frame.
std::vector<Color32> HalfLevel(const std::vector<Color32>& src, int w, int h, int& nw, int& nh) {
    nw = std::max(1, w / 2);
    nh = std::max(1, h / 2);
    std::vector<Color32> out(std::size_t(nw) * std::size_t(nh));
    for (int y = 0; y < nh; ++y) {
        // The clamps matter when a side is already 1: a 1 x 4 level has x0 = x1 = 0, so each
        // output texel averages two distinct texels, each counted twice.
        const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        for (int x = 0; x < nw; ++x) {
            const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const Color32& a = src[std::size_t(y0) * std::size_t(w) + std::size_t(x0)];
            const Color32& b = src[std::size_t(y0) * std::size_t(w) + std::size_t(x1)];
            const Color32& c = src[std::size_t(y1) * std::size_t(w) + std::size_t(x0)];
            const Color32& d = src[std::size_t(y1) * std::size_t(w) + std::size_t(x1)];
            // Adding 2 before dividing by 4 rounds to nearest: 0, 0, 1, 1 sums to 2 and gives 1,
            // where plain division would give 0.
            auto mean = [](int p, int q, int r, int t) { return std::uint8_t((p + q + r + t + 2) / 4); };
            out[std::size_t(y) * std::size_t(nw) + std::size_t(x)] =
                Color32(mean(a.r, b.r, c.r, d.r), mean(a.g, b.g, c.g, d.g), mean(a.b, b.b, c.b, d.b),
                        mean(a.a, b.a, c.a, d.a));
        }
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texture

void Texture::SetFilterMode(FilterMode f) {
    filter_ = f;
    samplingDirty_ = true;
}

void Texture::SetWrapMode(TextureWrapMode w) {
    wrap_ = w;
    samplingDirty_ = true;
}

// Acts on whatever is bound to GL_TEXTURE_2D, so the caller must bind this texture first. hasMips
// must match what was uploaded: a mipmap filter on a texture without its full chain makes it
// incomplete in GL.
void Texture::ApplySampling(bool hasMips) {
    GLint mag = filter_ == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    GLint min = mag;
    if (hasMips) {
        min = filter_ == FilterMode::Point      ? GL_NEAREST_MIPMAP_NEAREST
              : filter_ == FilterMode::Bilinear ? GL_LINEAR_MIPMAP_NEAREST
                                                : GL_LINEAR_MIPMAP_LINEAR;
    }
    GLint wrap = wrap_ == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    samplingDirty_ = false;
}

// ---------------------------------------------------------------------------------------------
// Texture2D

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : format_(format), mips_(mipChain) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    // Sizes below 1 were raised to 1, so the array has at least one pixel; it starts as opaque
    // light grey.
    pixels_.assign(std::size_t(width_) * height_, Color32(205, 205, 205, 255));
}

Texture2D::~Texture2D() {
    ReleaseGpu();
}

void Texture2D::ReleaseGpu() {
    // GL names are deleted only while the context lives, but they are forgotten either way, since
    // they mean nothing in a later context. The CPU pixels remain, and dirty_ makes the next
    // GetNativeTexture upload them again.
    if (tex_ && contextAlive()) glDeleteTextures(1, &tex_);
    tex_ = 0;
    dirty_ = true;
    samplingDirty_ = true;
}

// Reads outside the image return the nearest edge texel, which GetPixelBilinear relies on;
// SetPixel ignores such coordinates instead.
Color Texture2D::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return pixels_[std::size_t(y) * width_ + x];
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
    // Texel centres lie at half coordinates, hence the 0.5. With width 4, u = 0.5 gives fx = 1.5,
    // an even blend of columns 1 and 2; u = 0 gives fx = -0.5, and both columns clamp to 0.
    float fx = u * width_ - 0.5f, fy = v * height_ - 0.5f;
    // floor rather than a plain cast, because truncation would turn -0.5 into 0 and leave a
    // negative blend factor.
    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    Color a = Color::LerpUnclamped(GetPixel(x0, y0), GetPixel(x0 + 1, y0), tx);
    Color b = Color::LerpUnclamped(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), tx);
    return Color::LerpUnclamped(a, b, ty);
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[std::size_t(y) * width_ + x] = Color32(c);
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> out;
    out.reserve(pixels_.size());
    for (auto p : pixels_) out.push_back(p);
    return out;
}

// A list of the wrong length is refused as a whole, leaving the pixels as they were. Order is row
// by row, x fastest, as in GetPixels.
void Texture2D::SetPixels(const std::vector<Color>& colors) {
    if (colors.size() != pixels_.size()) {
        Debug::LogError("Texture2D.SetPixels: " + std::to_string(colors.size()) + " colours for " +
                        std::to_string(pixels_.size()) + " pixels");
        return;
    }
    for (std::size_t i = 0; i < colors.size(); ++i) pixels_[i] = Color32(colors[i]);
}

void Texture2D::SetPixels32(std::vector<Color32> colors) {
    if (colors.size() != pixels_.size()) {
        Debug::LogError("Texture2D.SetPixels32: wrong number of colours");
        return;
    }
    pixels_ = std::move(colors);
}

void Texture2D::Fill(const Color& c) {
    std::fill(pixels_.begin(), pixels_.end(), Color32(c));
}

// Only marks the pixels for upload, so it needs no context and several calls before a draw cost
// one upload. The mip chain is rebuilt with every upload when the texture has one, whatever the
// argument says.
void Texture2D::Apply(bool updateMipmaps) {
    (void)updateMipmaps;
    dirty_ = true;
}

// The old contents are discarded, not scaled: every pixel becomes opaque black. Dropping the GL
// texture also marks the new pixels for upload.
void Texture2D::Resize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    pixels_.assign(std::size_t(width_) * height_, Color32(0, 0, 0, 255));
    ReleaseGpu();
}

// Returns 0 without a context and leaves the dirty flags set, so the work happens on the first
// call that has one. When something is dirty, the call leaves this texture bound to GL_TEXTURE_2D.
unsigned Texture2D::GetNativeTexture() {
    if (!contextAlive()) return 0;
    if (!tex_) glGenTextures(1, &tex_);
    if (dirty_) {
        glBindTexture(GL_TEXTURE_2D, tex_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels_.data());
        if (mips_) {
            std::vector<Color32> level;
            const std::vector<Color32>* above = &pixels_;
            int w = width_, h = height_;
            // Runs until both sides are 1, as a complete GL mip chain requires: 8 x 2 is followed
            // by 4 x 1, 2 x 1 and 1 x 1.
            for (int i = 1; w > 1 || h > 1; ++i) {
                int nw = 0, nh = 0;
                // From the second pass on, above points at level itself. That works because
                // HalfLevel builds a separate vector, and level is replaced only after the call
                // has finished reading.
                level = HalfLevel(*above, w, h, nw, nh);
                glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
                w = nw, h = nh;
                above = &level;
            }
        }
        dirty_ = false;
        // The new storage needs its filter and wrap set, so the block below must run after an
        // upload.
        samplingDirty_ = true;
    }
    if (samplingDirty_) {
        glBindTexture(GL_TEXTURE_2D, tex_);
        ApplySampling(mips_);
    }
    return tex_;
}

// Copies from the active render texture, or from the screen when none is active, into the CPU
// pixels only; Apply must follow before the GPU copy shows the change.
void Texture2D::ReadPixels(const Rect& source, int destX, int destY) {
    if (!contextAlive()) {
        Debug::LogWarning("Texture2D.ReadPixels: no graphics context; pixels left unchanged");
        return;
    }
    int sx = int(source.x), sy = int(source.y), sw = int(source.width), sh = int(source.height);
    RenderTexture* rt = RenderTexture::active();
    unsigned fbo = rt ? rt->framebuffer() : RenderSystem::screenReadFramebuffer();
    int tw = rt ? rt->width() : Screen::width(), th = rt ? rt->height() : Screen::height();
    // Clip to the source target and to this texture.
    int x0 = std::max(sx, 0), y0 = std::max(sy, 0);
    // The last term stops at this texture's right edge: with width 64, destX 16 and sx 100, x1 is
    // at most 148, so the last column written is 16 + 147 - 100 = 63.
    int x1 = std::min({sx + sw, tw, sx + (width_ - destX)}),
        y1 = std::min({sy + sh, th, sy + (height_ - destY)});
    if (x1 <= x0 || y1 <= y0 || destX < 0 || destY < 0) return;
    std::vector<Color32> buf(std::size_t(x1 - x0) * (y1 - y0));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    bool keepRG = format_ == TextureFormat::RG16, keepR = format_ == TextureFormat::R8,
         keepA = format_ == TextureFormat::Alpha8;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Color32 c = buf[std::size_t(y - y0) * (x1 - x0) + (x - x0)];
            // The CPU array is RGBA whatever the format, so channels the format lacks are set to
            // fixed values here.
            if (keepRG) c = Color32(c.r, c.g, 0, 255);
            if (keepR) c = Color32(c.r, 0, 0, 255);
            if (keepA) c = Color32(0, 0, 0, c.a);
            if (format_ == TextureFormat::RGB24) c.a = 255;
            // Offsets count from the unclipped sx and sy, so clipping does not shift the image:
            // with sx = -10 and destX = 0, source column 0 lands in column 10.
            pixels_[std::size_t(destY + y - sy) * width_ + (destX + x - sx)] = c;
        }
    }
}

// On failure the texture keeps its old size and pixels. On success both are replaced.
bool Texture2D::LoadImage(const std::vector<std::uint8_t>& data) {
    int w = 0, h = 0, n = 0;
    // Image files start at the top row, while row 0 here is the bottom one. EncodeToPNG undoes
    // this flip.
    stbi_set_flip_vertically_on_load(1);
    // The final 4 makes stb_image expand any source to RGBA, which the memcpy into four-byte
    // Color32 texels depends on.
    unsigned char* px = stbi_load_from_memory(data.data(), int(data.size()), &w, &h, &n, 4);
    if (!px) return false;
    width_ = w;
    height_ = h;
    pixels_.resize(std::size_t(w) * h);
    std::memcpy(pixels_.data(), px, pixels_.size() * 4);
    stbi_image_free(px);
    ReleaseGpu();
    return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    // PNG rows go top to bottom; ours bottom to top.
    std::vector<std::uint8_t> flipped(pixels_.size() * 4);
    for (int y = 0; y < height_; ++y)
        std::memcpy(&flipped[std::size_t(height_ - 1 - y) * width_ * 4], &pixels_[std::size_t(y) * width_],
                    std::size_t(width_) * 4);
    std::vector<std::uint8_t> out;
    // The encoder hands its output to the callback, which appends it to out through ctx. If
    // encoding fails, out stays empty, and SavePNG takes that as the error.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* o = static_cast<std::vector<std::uint8_t>*>(ctx);
            o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &out, width_, height_, 4, flipped.data(), width_ * 4);
    return out;
}

bool Texture2D::SavePNG(const std::string& path, std::string* error) const {
    auto bytes = EncodeToPNG();
    if (bytes.empty()) {
        if (error) *error = "cannot write '" + path + "': the image cannot be encoded";
        return false;
    }
    std::string why;
    if (!WriteFileBytes(path, bytes, &why)) {
        if (error) *error = "cannot write '" + path + "': " + why;
        return false;
    }
    return true;
}

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data may fail to reach the file only at this point, for instance on a full disk, so
    // a complete fwrite alone does not prove success.
    ok = std::fflush(f) == 0 && ok;
    // errno is saved before fclose can overwrite it. The file is closed even after a failed write,
    // and a close error is reported only if nothing failed earlier.
    int saved = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok && error) *error = std::strerror(saved);
    return ok;
}

namespace {
// Weak pointers let a texture die once its last user drops it, while those still alive are shared
// by path.
std::map<std::string, std::weak_ptr<Texture2D>>& LoadedFiles() {
    static std::map<std::string, std::weak_ptr<Texture2D>> m;
    return m;
}
std::shared_ptr<Texture2D> g_white, g_black, g_gray, g_particle;
ClassState g_resetTextures{[] {
    LoadedFiles().clear();
    g_white = g_black = g_gray = g_particle = nullptr;
}};

// Creates the texture on first request and then hands out the same object, so painting into it
// would change it for every user.
std::shared_ptr<Texture2D> Solid(std::shared_ptr<Texture2D>& slot, Color c, const char* name) {
    if (!slot) {
        slot = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBA32, false);
        slot->Fill(c);
        slot->SetName(name);
    }
    return slot;
}
}  // namespace

std::shared_ptr<Texture2D> Texture2D::Load(const std::string& path, std::string* error) {
    auto& files = LoadedFiles();
    // The key is the exact path string, so two spellings of one file load twice. An expired entry
    // falls through to a fresh load, which overwrites it; failed loads are not stored.
    if (auto it = files.find(path); it != files.end())
        if (auto t = it->second.lock()) return t;
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = "cannot open image '" + path + "'";
        return nullptr;
    }
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto t = std::make_shared<Texture2D>(1, 1);
    if (!t->LoadImage(data)) {
        if (error) *error = "'" + path + "' is not an image (" + stbi_failure_reason() + ")";
        return nullptr;
    }
    auto slash = path.find_last_of('/');
    t->SetName(slash == std::string::npos ? path : path.substr(slash + 1));
    files[path] = t;
    return t;
}

std::shared_ptr<Texture2D> Texture2D::whiteTexture() {
    return Solid(g_white, Color::white(), "white");
}
std::shared_ptr<Texture2D> Texture2D::blackTexture() {
    return Solid(g_black, Color::black(), "black");
}
std::shared_ptr<Texture2D> Texture2D::grayTexture() {
    return Solid(g_gray, Color::gray(), "gray");
}

std::shared_ptr<Texture2D> Texture2D::particleTexture() {
    if (!g_particle) {
        constexpr int n = 32;
        g_particle = std::make_shared<Texture2D>(n, n, TextureFormat::RGBA32, true);
        g_particle->SetName("particle");
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Maps texel centres to -1..1: column 0 gives -0.96875 and column 15 gives
                // -0.03125.
                float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                float r = std::sqrt(dx * dx + dy * dy);
                float a = std::clamp(1.f - r, 0.f, 1.f);
                // A smoothstep falloff, flat at centre and rim: r = 0.5 gives alpha 0.5, r = 0.75
                // about 0.16, and the corners, where r exceeds 1, are clamped to 0.
                g_particle->SetPixel(x, y, Color(1, 1, 1, a * a * (3 - 2 * a)));
            }
        g_particle->SetWrapMode(TextureWrapMode::Clamp);
    }
    return g_particle;
}

// ---------------------------------------------------------------------------------------------
// RenderTexture

namespace {
// A plain pointer that owns nothing; the RenderTexture destructor clears it so it cannot outlive
// its target.
RenderTexture* g_active = nullptr;
std::vector<std::pair<std::shared_ptr<RenderTexture>, bool>>& TargetPool() {
    static std::vector<std::pair<std::shared_ptr<RenderTexture>, bool>> p;
    return p;
}
ClassState g_resetTargets{[] {
    g_active = nullptr;
    TargetPool().clear();
}};
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depthBits, RenderTextureFormat format)
    : depthBits_(depthBits), format_(format) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    wrap_ = TextureWrapMode::Clamp;
}

RenderTexture::~RenderTexture() {
    if (g_active == this) g_active = nullptr;
    ReleaseGpu();
}

// The size is read when framebuffer() allocates storage, so changing it afterwards would make
// width and height disagree with the GPU objects.
void RenderTexture::SetSize(int width, int height) {
    if (IsCreated()) {
        Debug::LogError("RenderTexture: cannot resize a created target; Release it first");
        return;
    }
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

bool RenderTexture::Create() {
    return framebuffer() != 0;
}
void RenderTexture::Release() {
    ReleaseGpu();
}

// The rendered image is lost, as there is no CPU copy; the next framebuffer() call builds an empty
// target of the same size and format.
void RenderTexture::ReleaseGpu() {
    if (contextAlive()) {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (tex_) glDeleteTextures(1, &tex_);
        if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
    }
    fbo_ = tex_ = depthRb_ = 0;
    samplingDirty_ = true;
}

// Builds the target on first use and returns the existing one afterwards. The building call leaves
// framebuffer 0 bound, so a caller must bind its own target after it, not before.
unsigned RenderTexture::framebuffer() {
    if (!contextAlive()) return 0;
    if (fbo_) return fbo_;
    glGenTextures(1, &tex_);
    glBindTexture(GL_TEXTURE_2D, tex_);
    GLint internal = format_ == RenderTextureFormat::RG16 ? GL_RG8
                     : format_ == RenderTextureFormat::R8 ? GL_R8
                                                          : GL_RGBA8;
    GLenum fmt = format_ == RenderTextureFormat::RG16 ? GL_RG
                 : format_ == RenderTextureFormat::R8 ? GL_RED
                                                      : GL_RGBA;
    // The null pointer allocates storage without filling it, so the contents are undefined until
    // something is cleared or drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width_, height_, 0, fmt, GL_UNSIGNED_BYTE, nullptr);
    ApplySampling(false);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
    if (depthBits_ > 0) {
        glGenRenderbuffers(1, &depthRb_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
        // 1 to 16 bits give a 16-bit depth buffer without stencil; anything above, such as 24 or
        // 32, gives 24-bit depth with 8-bit stencil. The attachment point below must follow the
        // same split.
        glRenderbufferStorage(GL_RENDERBUFFER, depthBits_ <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH24_STENCIL8,
                              width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                  depthBits_ <= 16 ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT,
                                  GL_RENDERBUFFER, depthRb_);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Debug::LogError("RenderTexture " + std::to_string(width_) + "x" + std::to_string(height_) +
                        ": framebuffer incomplete");
        // Frees the partly built objects and resets fbo_, so a later call tries again instead of
        // returning an unusable framebuffer.
        ReleaseGpu();
        return 0;
    }
    return fbo_;
}

unsigned RenderTexture::GetNativeTexture() {
    if (!framebuffer()) return 0;
    if (samplingDirty_) {
        glBindTexture(GL_TEXTURE_2D, tex_);
        ApplySampling(false);
    }
    return tex_;
}

RenderTexture* RenderTexture::active() {
    return g_active;
}
// Only records the target; no GL framebuffer is bound here. Null selects the screen for
// ReadPixels.
void RenderTexture::SetActive(RenderTexture* rt) {
    g_active = rt;
}

// Reuses a free pooled target only when size, depth and format all match. It comes back with its
// previous user's image and sampling settings, so clear it and set what you depend on.
std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depthBits,
                                                           RenderTextureFormat format) {
    for (auto& [rt, inUse] : TargetPool()) {
        if (!inUse && rt->width() == width && rt->height() == height && rt->depth() == depthBits &&
            rt->format() == format) {
            inUse = true;
            return rt;
        }
    }
    auto rt = std::make_shared<RenderTexture>(width, height, depthBits, format);
    TargetPool().emplace_back(rt, true);
    return rt;
}

// The pool keeps its own reference, so the target and its GPU memory stay for reuse. The caller
// should stop using it, as the next GetTemporary may hand it to someone else; a target not from
// the pool is ignored.
void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt) {
    for (auto& [p, inUse] : TargetPool())
        if (p == rt) inUse = false;
}

}  // namespace engine
