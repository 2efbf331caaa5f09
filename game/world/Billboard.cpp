/*
 * Copies the main camera's rotation in LateUpdate, and looks the camera up again for as long as
 * none is held.
 */
#include "game/world/Billboard.h"

#include "engine/core/TypeInfo.h"
#include "engine/render/Camera.h"

ENGINE_COMPONENT(Billboard, engine::Behaviour) {}

void Billboard::Start() {
    if (engine::Camera* main = engine::Camera::main()) cam = main->transform();
}

void Billboard::LateUpdate() {
    if (!cam) Start();
    if (cam) transform()->SetRotation(cam->rotation());
}
