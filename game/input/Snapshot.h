#pragma once
// A still image of what a camera sees, as a texture (vehicle previews in the garage).

#include <memory>

namespace engine {
class Camera;
class Texture2D;
}  // namespace engine

class Snapshot {
public:
    // Renders `camera` into its target texture and copies the whole target into a new texture.
    // Null when the camera has no target texture.
    static std::shared_ptr<engine::Texture2D> RTImage(engine::Camera* camera);
};
