#pragma once
// Frame-level graphics calls for game code and tools: copies through materials, screenshots,
// read-back of the last frame and the frame statistics.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/RenderSystem.h"

namespace engine {

class Material;
class RenderTexture;
class Texture;

struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;  // top row first, 4 bytes per pixel
};

class Graphics {
public:
    // Whether anything is drawn (a GL context exists).
    static bool available();
    // Draws `source` into `dest` (null: the active render target, or the screen) through
    // `material` (null: a plain copy); the material reads the source as "_MainTex".
    static void Blit(Texture* source, RenderTexture* dest, Material* material = nullptr);
    static void Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& dest,
                     const std::shared_ptr<Material>& material = nullptr) {
        Blit(source.get(), dest.get(), material.get());
    }

    // The last frame drawn to the screen. False (and an empty image) without rendering.
    static bool ReadScreenPixels(ScreenImage& out);
    // Writes the last frame as a PNG. False with `error` set when rendering is off or the file
    // cannot be written.
    static bool SaveScreenshot(const std::string& path, std::string* error = nullptr);

    // Statistics of the last finished frame, and of the one being drawn.
    static FrameStats lastFrameStats();
    static FrameStats currentFrameStats();
};

}  // namespace engine
