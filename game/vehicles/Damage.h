#pragma once
// Dents the meshes of a scene object that is not a car, on the processor. A hit pushes every
// vertex within `demolutionRange` of the impact point away from it (or, by
// `impactDirManipulator`, toward the object's centre in the horizontal plane), by up to
// `maxMoveDelta` x force, falling off linearly with the squared distance. Other objects may
// dent the mesh through OnMeshForce.
//
// Each mesh holder gets its own copy of its mesh on the first dent, so objects that share a
// mesh do not dent each other.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"
#include "engine/render/MeshFilter.h"

class Damage : public engine::Behaviour {
public:
    float maxMoveDelta = 1;
    float maxCollisionStrength = 50;
    float YforceDamp = 0.1f;
    float demolutionRange = 0.5f;
    float impactDirManipulator = 0;
    std::vector<engine::Ref<engine::MeshFilter>> optionalMeshList;
    std::vector<engine::Ref<engine::MeshFilter>> meshfilters;
    float sqrDemRange = 0;

    void OnMeshForce(const engine::Vector3& originPos, float force);
    // x, y, z: the position; w: the force.
    void OnMeshForce(const engine::Vector4& originPosAndForce);

    // The force share of a contact: its relative velocity (vertical part damped) along the
    // contact normal toward this object's centre, over maxCollisionStrength, clamped to 0..1.
    float ForceOf(const engine::Vector3& relativeVelocity, const engine::Vector3& point,
                  const engine::Vector3& normal) const;

    void Start() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    // Called by OnMeshForce: dents one holder's vertices in place (positions in its mesh space).
    void DentVertices(std::vector<engine::Vector3>& vertices, const engine::Transform& holder,
                      const engine::Vector3& origin, float force) const;
};
