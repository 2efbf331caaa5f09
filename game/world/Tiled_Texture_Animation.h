#pragma once
// A flipbook on "_MainTex": the texture is a grid of _uvTieX x _uvTieY tiles shown in turn at
// _fps, starting from the top-left; after the last tile it loops from mLoopStartFrame. Frames
// are counted from when the object was created with its level, in game time.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Vector2.h"
#include "engine/render/Renderer.h"

class Tiled_Texture_Animation : public engine::Behaviour {
public:
    int _uvTieX = 1;
    int _uvTieY = 1;
    int _fps = 10;
    float mWaitBeforeStart = 0;
    int mLoopStartFrame = 3;
    float mStartWait = 0;
    int iX = 1;
    int iY = 1;
    int mMaxFrames = 0;
    int mFrameCntr = 0;
    engine::Vector2 _size;
    engine::Ref<engine::Renderer> _myRenderer;
    int mLastCntr = -1;

    // The texture offset that shows tile `frame`.
    engine::Vector2 OffsetOf(int frame) const;

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    float levelLoadTime_ = 0;
};
