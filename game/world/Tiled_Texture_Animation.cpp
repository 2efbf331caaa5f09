/*
 * Awake notes the start time, Start works out the grid, and Update changes the tile when the clock
 * reaches a new tick. The clock only says when to change; mFrameCntr says which tile comes next.
 * Start must run before Update, which divides by mMaxFrames.
 */
#include "game/world/Tiled_Texture_Animation.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/Material.h"

ENGINE_COMPONENT(Tiled_Texture_Animation, engine::Behaviour) {
    type.Field("_uvTieX", &Tiled_Texture_Animation::_uvTieX);
    type.Field("_uvTieY", &Tiled_Texture_Animation::_uvTieY);
    type.Field("_fps", &Tiled_Texture_Animation::_fps);
    type.Field("mWaitBeforeStart", &Tiled_Texture_Animation::mWaitBeforeStart);
    type.Field("mLoopStartFrame", &Tiled_Texture_Animation::mLoopStartFrame);
    type.Field("_myRenderer", &Tiled_Texture_Animation::_myRenderer);
}

void Tiled_Texture_Animation::Awake() { levelLoadTime_ = engine::Time::time(); }

// Rows count down from the top while the offset counts up from the bottom. On a 4 x 4 grid frame 5
// is column 1, row 2, so the offset is (0.25, 0.5).
engine::Vector2 Tiled_Texture_Animation::OffsetOf(int frame) const {
    const int column = frame % _uvTieX;
    const int row = (frame / _uvTieX + 1) % _uvTieY;
    return {_size.x * static_cast<float>(column), 1 - _size.y * static_cast<float>(row)};
}

void Tiled_Texture_Animation::Start() {
    if (!_myRenderer) _myRenderer = GetComponent<engine::Renderer>();
    if (!_myRenderer || _uvTieX < 1 || _uvTieY < 1) {
        // Update has no renderer or grid to work with, so it is switched off.
        SetEnabled(false);
        return;
    }
    mStartWait = mWaitBeforeStart;
    _size = {1.f / static_cast<float>(_uvTieX), 1.f / static_cast<float>(_uvTieY)};
    auto material = _myRenderer->material();
    material->SetMainTextureScale(_size);
    material->SetMainTextureOffset({0, 1 - _size.y});
    mMaxFrames = _uvTieX * _uvTieY;
    // A loop start past the last tile falls back to 0, as the default 3 does on a 2-tile sheet.
    if (mLoopStartFrame >= mMaxFrames) mLoopStartFrame = 0;
    mFrameCntr = 0;
}

void Tiled_Texture_Animation::Update() {
    if (mStartWait > 0) {
        mStartWait -= engine::Time::deltaTime();
        return;
    }
    const int c = static_cast<int>(std::floor((engine::Time::time() - levelLoadTime_) * static_cast<float>(_fps))) %
                  mMaxFrames;
    // A frame that spans several ticks still advances one tile, so no tile is skipped.
    if (c == mLastCntr) return;
    _myRenderer->material()->SetMainTextureOffset(OffsetOf(mFrameCntr));
    if (++mFrameCntr >= mMaxFrames) mFrameCntr = mLoopStartFrame;
    mLastCntr = c;
}
