/*
 * Forwards frame-level calls to the current runtime's render system and turns the screen's pixels
 * into a PNG. Drawing and read-back require the system, while the statistics only look for one and
 * fall back to default values.
 */
#include "engine/render/Graphics.h"

#include <stb_image_write.h>

#include "engine/render/Texture.h"

namespace engine {
namespace {
RenderSystem* System() {
    if (!Runtime::Exists()) return nullptr;
    return &Runtime::Current().RequireSystem<RenderSystem>();
}
}  // namespace

bool Graphics::available() {
    RenderSystem* s = System();
    return s && s->available();
}

void Graphics::Blit(Texture* source, RenderTexture* dest, Material* material) {
    if (RenderSystem* s = System()) s->Blit(source, dest, material);
}

bool Graphics::ReadScreenPixels(ScreenImage& out) {
    // Emptied first, so an early failure leaves no pixels from an earlier call.
    out = ScreenImage{};
    RenderSystem* s = System();
    return s && s->ReadScreen(out.rgba, out.width, out.height);
}

bool Graphics::SaveScreenshot(const std::string& path, std::string* error) {
    ScreenImage img;
    if (!ReadScreenPixels(img)) {
        if (error) *error = "no screenshot: rendering is not available";
        return false;
    }
    std::vector<std::uint8_t> png;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            // The encoder may deliver the PNG in several pieces, so each is appended to the vector
            // passed as context.
            auto* out = static_cast<std::vector<std::uint8_t>*>(ctx);
            out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &png, img.width, img.height, 4, img.rgba.data(), img.width * 4);
    std::string why = "the image cannot be encoded";
    // An empty buffer means encoding failed; the write is then skipped and `why` keeps its preset
    // text.
    if (png.empty() || !WriteFileBytes(path, png, &why)) {
        if (error) *error = "cannot write screenshot '" + path + "': " + why;
        return false;
    }
    return true;
}

FrameStats Graphics::lastFrameStats() {
    RenderSystem* s = RenderSystem::Get();
    return s ? s->lastFrameStats() : FrameStats{};
}

FrameStats Graphics::currentFrameStats() {
    RenderSystem* s = RenderSystem::Get();
    return s ? s->currentFrameStats() : FrameStats{};
}

}  // namespace engine
