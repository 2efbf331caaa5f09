/*
 * Deforms mesh vertices around a point of impact. A collision is reduced by ForceOf to a share
 * between 0 and 1, and OnMeshForce, which other code can also call directly, runs DentVertices
 * over the holders gathered in Start. It relies on Start having run, since that fills both the
 * holder list and the squared range.
 */
#include "game/vehicles/Damage.h"

#include "engine/core/Transform.h"
#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"
#include "engine/physics/Collision.h"

ENGINE_COMPONENT(Damage, engine::Behaviour) {
    type.Field("maxMoveDelta", &Damage::maxMoveDelta);
    type.Field("maxCollisionStrength", &Damage::maxCollisionStrength);
    type.Field("YforceDamp", &Damage::YforceDamp);
    type.Field("demolutionRange", &Damage::demolutionRange);
    type.Field("impactDirManipulator", &Damage::impactDirManipulator);
    type.Field("optionalMeshList", &Damage::optionalMeshList);
}

using engine::Quaternion;
using engine::Vector3;

void Damage::Start() {
    meshfilters.clear();
    for (auto& m : optionalMeshList)
        if (m) meshfilters.push_back(m);
    // The search depends on the configured list being empty, so a list holding nothing but null
    // entries leaves the object without meshes to dent.
    if (optionalMeshList.empty())
        for (auto* m : GetComponentsInChildren<engine::MeshFilter>(true)) meshfilters.push_back(m);
    // Cached for the per-vertex test; changing demolutionRange later has no effect until this is
    // computed again.
    sqrDemRange = demolutionRange * demolutionRange;
}

float Damage::ForceOf(const Vector3& relativeVelocity, const Vector3& point, const Vector3& normal) const {
    Vector3 v = relativeVelocity;
    v.y *= YforceDamp;
    const Vector3 d = transform()->position() - point;
    // With a limit of 50, a level hit at 20 whose normal points straight at the centre gives 0.4,
    // while a vertical one at 20 is damped to 2 and gives 0.04. A normal facing away from the
    // centre makes the product negative, which clamps to 0.
    return engine::Mathf::Clamp01(v.magnitude() * Vector3::Dot(normal, d.normalized()) / maxCollisionStrength);
}

void Damage::OnCollisionEnter(const engine::Collision& collision) {
    if (collision.contactCount() == 0) return;
    // The first contact stands for the whole collision, so one hit makes one dent however many
    // points touch.
    const engine::ContactPoint c = collision.GetContact(0);
    OnMeshForce(c.point, ForceOf(collision.relativeVelocity(), c.point, c.normal));
}

void Damage::OnMeshForce(const engine::Vector4& o) {
    OnMeshForce(Vector3(o.x, o.y, o.z), o.w);
}

void Damage::DentVertices(std::vector<Vector3>& vertices, const engine::Transform& holder, const Vector3& origin,
                          float force) const {
    const Vector3 holderPos = holder.position();
    const Quaternion holderRot = holder.rotation();
    const engine::Transform& self = *transform();
    const Vector3 scale = self.localScale();
    const Vector3 centre = self.position();
    const Quaternion toLocal = Quaternion::Inverse(self.rotation());
    const float strength = maxMoveDelta * force;
    for (Vector3& p : vertices) {
        const Vector3 w = holderPos + holderRot * Vector3::Scale(p, scale);
        const Vector3 d = w - origin;
        const float sqr = d.sqrMagnitude();
        // Written as a negated less-than so that NaN distances are skipped too; a range of 0 lets
        // no vertex through to the division below.
        if (!(sqr < sqrDemRange)) continue;
        const float t = engine::Mathf::Clamp01(sqr / sqrDemRange);
        const Vector3 c = centre - w;
        // A manipulator of 0 keeps the direction away from the impact, 1 turns it level toward the
        // centre. Normalizing drops the length, leaving the distance to the falloff.
        const Vector3 dir = Vector3::Slerp(d, Vector3(c.x, 0, c.z), impactDirManipulator).normalized();
        // With range 0.5, a vertex 0.25 away has t = 0.0625 / 0.25 = 0.25 and moves by three
        // quarters of the strength.
        p += toLocal * (dir * (strength * (1 - t)));
    }
}

void Damage::OnMeshForce(const Vector3& originPos, float force) {
    // Clamped again for direct callers, whose force has not passed through ForceOf.
    force = engine::Mathf::Clamp01(force);
    for (auto& holder : meshfilters) {
        if (!holder) continue;
        std::shared_ptr<engine::Mesh> mesh = holder->mesh();
        if (!mesh) continue;
        std::vector<Vector3> vertices = mesh->vertices();
        DentVertices(vertices, *holder->transform(), originPos, force);
        mesh->SetVertices(std::move(vertices));
        // Moved vertices can leave the old box, and stale bounds could get the mesh culled while
        // still in view.
        mesh->RecalculateBounds();
    }
}
