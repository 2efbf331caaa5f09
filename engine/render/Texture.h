#pragma once
// Textures: a picture the GPU samples. Texture2D keeps its pixels on the CPU (get/set pixels,
// Apply uploads them, PNG in and out); RenderTexture is a GPU target cameras and blits draw
// into. Both are shared assets held by std::shared_ptr.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Color32.h"
#include "engine/core/math/Rect.h"
#include "engine/render/GpuResource.h"

namespace engine {

enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1 };
// Pixels are kept as 8-bit RGBA whatever the format; the format decides which channels a
// read-back keeps (RG16: red and green, R8/Alpha8: one channel).
enum class TextureFormat { RGBA32 = 0, RGB24 = 1, RG16 = 2, R8 = 3, Alpha8 = 4 };

class Texture : public Object, public GpuResource {
public:
    int width() const { return width_; }
    int height() const { return height_; }
    FilterMode filterMode() const { return filter_; }
    void SetFilterMode(FilterMode f);
    TextureWrapMode wrapMode() const { return wrap_; }
    void SetWrapMode(TextureWrapMode w);

    // The GL texture, made or refreshed as needed; 0 when no context exists.
    virtual unsigned GetNativeTexture() = 0;

protected:
    Texture() = default;
    void ApplySampling(bool hasMips);
    int width_ = 0, height_ = 0;
    FilterMode filter_ = FilterMode::Bilinear;
    TextureWrapMode wrap_ = TextureWrapMode::Repeat;
    bool samplingDirty_ = true;
};

class Texture2D final : public Texture {
public:
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true);
    ~Texture2D() override;

    TextureFormat format() const { return format_; }
    Color GetPixel(int x, int y) const;  // clamped to the edges; (0,0) is the bottom left
    Color GetPixelBilinear(float u, float v) const;
    void SetPixel(int x, int y, const Color& c);
    std::vector<Color> GetPixels() const;
    void SetPixels(const std::vector<Color>& colors);
    const std::vector<Color32>& GetPixels32() const { return pixels_; }
    void SetPixels32(std::vector<Color32> colors);
    void Fill(const Color& c);
    // Sends the pixels to the GPU (on next use if no context is current).
    void Apply(bool updateMipmaps = true);
    void Resize(int width, int height);

    // Copies a rectangle of the active render target (or the screen, when none is active)
    // into this texture at (destX, destY). Call Apply afterwards to use it on the GPU.
    void ReadPixels(const Rect& source, int destX, int destY);

    // Decodes PNG/JPEG/... bytes into this texture (resizing it). False when the data is not
    // an image.
    bool LoadImage(const std::vector<std::uint8_t>& data);
    std::vector<std::uint8_t> EncodeToPNG() const;
    bool SavePNG(const std::string& path, std::string* error = nullptr) const;

    // A texture from an image file; null (with `error`) when it cannot be read. Files are
    // loaded once per path.
    static std::shared_ptr<Texture2D> Load(const std::string& path, std::string* error = nullptr);

    // Built-in 4 × 4 textures.
    static std::shared_ptr<Texture2D> whiteTexture();
    static std::shared_ptr<Texture2D> blackTexture();
    static std::shared_ptr<Texture2D> grayTexture();
    // A soft round spot, the default look of particles.
    static std::shared_ptr<Texture2D> particleTexture();

    unsigned GetNativeTexture() override;
    void ReleaseGpu() override;

private:
    TextureFormat format_;
    bool mips_;
    std::vector<Color32> pixels_;
    unsigned tex_ = 0;
    bool dirty_ = true;
};

enum class RenderTextureFormat { ARGB32 = 0, RG16 = 1, R8 = 2, Depth = 3, Default = 0 };

class RenderTexture final : public Texture {
public:
    // depthBits: 0 for none, 16 or 24.
    RenderTexture(int width, int height, int depthBits = 24,
                  RenderTextureFormat format = RenderTextureFormat::ARGB32);
    ~RenderTexture() override;

    int depth() const { return depthBits_; }
    RenderTextureFormat format() const { return format_; }
    bool Create();
    void Release();
    bool IsCreated() const { return fbo_ != 0; }
    // Only before the target is created (or after Release).
    void SetSize(int width, int height);

    // The target that reads (Texture2D::ReadPixels) and blits without a destination use;
    // null means the screen.
    static RenderTexture* active();
    static void SetActive(RenderTexture* rt);
    static void SetActive(const std::shared_ptr<RenderTexture>& rt) { SetActive(rt.get()); }

    // Pooled targets for one-off passes.
    static std::shared_ptr<RenderTexture> GetTemporary(
        int width, int height, int depthBits = 0, RenderTextureFormat format = RenderTextureFormat::ARGB32);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt);

    unsigned GetNativeTexture() override;
    // The framebuffer, created on demand; 0 when no context exists.
    unsigned framebuffer();
    void ReleaseGpu() override;

private:
    int depthBits_;
    RenderTextureFormat format_;
    unsigned fbo_ = 0, tex_ = 0, depthRb_ = 0;
};

// Writes `bytes` to `path`, replacing it. Every failure counts, including one that shows only
// when the buffered data reaches the disk (a full disk): false with the reason in `error`.
bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error);

}  // namespace engine
