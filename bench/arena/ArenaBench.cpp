// The crash arena's costs, from its scene file:
//
// - physics and game logic per fixed step with N traffic cars (default 40 and 200) on the
//   six-lane level, against the same arena stepped directly on Bullet in the same run: its
//   bodies and colliders (the same shapes, poses, masses and velocities, filed with the same
//   layer rules) and every car's wheel rays taken from the loaded scene, driven by a constant
//   engine force up to the car's cruising speed, with no game logic; mean and p99 of each and
//   their ratio;
// - a whole attempt headless, from the level's reset (the scene file read) to COMPLETE with the
//   game's 40 traffic cars (the slingshot pulled and the bomb tapped through scripted pointer input): wall time
//   over game time, without rendering and with rendering at 1280 x 720;
// - start-up of the program to its first frame of the arena, headless and (when a display is
//   there, e.g. under xvfb-run) in a window: wall time of `crashcar --frames 1`, which also
//   includes its exit.
//
//   bench_arena [--physics] [--attempt] [--startup] [--cars N] [--seconds S] [--runs R] [--no-render]
//
// Without a part named it runs all three; --no-render skips the rendered attempt (minutes on a
// software rasteriser). Timings are wall clock; compare ratios on a busy
// machine.
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/InputScript.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/Settings.h"
#include "engine/storage/SettingsSystem.h"
#include "game/core/GameEvents.h"
#include "game/economy/GarageManager.h"
#include "game/vehicles/AICar.h"
#include "game/vehicles/CarController.h"
#include "game/vehicles/CarData.h"
#include "tests/app/ArenaShotTiming.h"
#include "game/vehicles/CarSpawner.h"
#include "game/vehicles/TrafficManager.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using engine::physics_detail::ObjectTag;

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

struct Stats {
    double mean = 0, p99 = 0;
    int steps = 0;
};

Stats Summarise(std::vector<double> t) {
    Stats s;
    s.steps = static_cast<int>(t.size());
    if (t.empty()) return s;
    for (double v : t) s.mean += v;
    s.mean /= static_cast<double>(t.size());
    std::sort(t.begin(), t.end());
    s.p99 = t[std::min(t.size() - 1, static_cast<size_t>(static_cast<double>(t.size()) * 0.99))];
    return s;
}

// A fresh data directory per run, removed afterwards.
class DataDir {
public:
    explicit DataDir(const std::string& name)
        : path_(fs::temp_directory_path() / ("crashcar-bench-arena-" + std::to_string(::getpid()) + "-" + name)) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~DataDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string str() const { return path_.string(); }

private:
    fs::path path_;
};

// Loads the arena file on `level` in a fresh runtime; false when it does not load.
bool LoadArenaFile(const DataDir& data, int level) {
    engine::SettingsSystem::Find()->SetDataDirectory(data.str());
    engine::Settings::SetInt("level", level);
    engine::Settings::SetInt("level." + std::to_string(level) + ".unlocked", 1);
    std::string error;
    if (!engine::SceneManager::LoadSceneNow("crash_arena", engine::LoadSceneMode::Single, &error)) {
        std::fprintf(stderr, "bench_arena: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Runs frames until the level's reset has built the player's car; false when none appears.
bool WaitForPlayerCar(engine::Runtime& rt) {
    for (int i = 0; i < 120 && !(GarageManager::instance && GarageManager::instance->playerCar); ++i) rt.Frame();
    if (!GarageManager::instance || !GarageManager::instance->playerCar) {
        std::fprintf(stderr, "bench_arena: the arena built no player car\n");
        return false;
    }
    return true;
}

bool LoadArena(engine::Runtime& rt, const DataDir& data, int level) {
    return LoadArenaFile(data, level) && WaitForPlayerCar(rt);
}

int LiveTraffic() {
    int n = 0;
    for (CarData* car : CarData::objects)
        if (car->GetComponent<AICar>()) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// The same arena directly on Bullet

// Bullet's own filing plus the arena's layer rules, read from the tags of the scene's objects.
struct LayerFilter : btOverlapFilterCallback {
    const engine::PhysicsWorld& ours;
    explicit LayerFilter(const engine::PhysicsWorld& w) : ours(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* a = static_cast<const ObjectTag*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        auto* b = static_cast<const ObjectTag*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        return a && b && ours.ObjectsMeet(*a, *b);
    }
};

// A wheel ray sees rigid bodies of the layers the wheel collides with, never its own chassis
// or a trigger.
struct WheelRaycaster : btVehicleRaycaster {
    btDynamicsWorld* world;
    const btCollisionObject* chassis;
    std::uint32_t layers;
    WheelRaycaster(btDynamicsWorld* w, const btCollisionObject* c, std::uint32_t l) : world(w), chassis(c), layers(l) {}
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        const WheelRaycaster& caster;
        Callback(const btVector3& a, const btVector3& b, const WheelRaycaster& c)
            : ClosestRayResultCallback(a, b), caster(c) {}
        // The layers decide, not the filter groups the objects were filed with.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (co == caster.chassis || !co->hasContactResponse()) return false;
            auto* tag = static_cast<const ObjectTag*>(co->getUserPointer());
            return tag && (tag->layerBits & caster.layers);
        }
    };
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        Callback cb(from, to, *this);
        // The same precise convex ray test our wheels ask for, so both cast the same rays.
        cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        world->rayTest(from, to, cb);
        if (!cb.hasHit()) return nullptr;
        // Static colliders are plain collision objects: the vehicle stands on Bullet's fixed body.
        const btRigidBody* body = btRigidBody::upcast(cb.m_collisionObject);
        if (!body) body = &btTypedConstraint::getFixedBody();
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        return const_cast<btRigidBody*>(body);
    }
};

// Deep copies of the scene's shapes: the game may rebuild or free its own while both run
// (a car losing a part rebuilds its compound shape).
class ShapeCopies {
public:
    btCollisionShape* Copy(const btCollisionShape* s) {
        switch (s->getShapeType()) {
            case BOX_SHAPE_PROXYTYPE: {
                auto* box = static_cast<const btBoxShape*>(s);
                auto* c = Keep(std::make_unique<btBoxShape>(box->getHalfExtentsWithMargin()));
                c->setMargin(box->getMargin());
                return c;
            }
            case SPHERE_SHAPE_PROXYTYPE:
                return Keep(std::make_unique<btSphereShape>(static_cast<const btSphereShape*>(s)->getRadius()));
            case CAPSULE_SHAPE_PROXYTYPE: {
                auto* cap = static_cast<const btCapsuleShape*>(s);
                const float r = cap->getRadius(), h = 2 * cap->getHalfHeight();
                switch (cap->getUpAxis()) {
                    case 0: return Keep(std::make_unique<btCapsuleShapeX>(r, h));
                    case 2: return Keep(std::make_unique<btCapsuleShapeZ>(r, h));
                    default: return Keep(std::make_unique<btCapsuleShape>(r, h));
                }
            }
            case CONVEX_HULL_SHAPE_PROXYTYPE: {
                auto* hull = static_cast<const btConvexHullShape*>(s);
                auto* c = Keep(std::make_unique<btConvexHullShape>(&hull->getUnscaledPoints()[0].getX(), hull->getNumPoints(),
                                                                    sizeof(btVector3)));
                c->setLocalScaling(hull->getLocalScaling());
                c->setMargin(hull->getMargin());
                return c;
            }
            case COMPOUND_SHAPE_PROXYTYPE: {
                auto* compound = static_cast<const btCompoundShape*>(s);
                // Without a bounds tree, as ours are built: rays and contacts then visit the same children.
                auto* c = Keep(std::make_unique<btCompoundShape>(false, compound->getNumChildShapes()));
                for (int i = 0; i < compound->getNumChildShapes(); ++i)
                    c->addChildShape(compound->getChildTransform(i), Copy(compound->getChildShape(i)));
                return c;
            }
            case TRIANGLE_MESH_SHAPE_PROXYTYPE:
                return CopyMesh(static_cast<const btBvhTriangleMeshShape*>(s));
            case SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE: {
                auto* scaled = static_cast<const btScaledBvhTriangleMeshShape*>(s);
                auto* child = CopyMesh(const_cast<btScaledBvhTriangleMeshShape*>(scaled)->getChildShape());
                return Keep(std::make_unique<btScaledBvhTriangleMeshShape>(child, scaled->getLocalScaling()));
            }
            default:
                return Keep(std::make_unique<btEmptyShape>());
        }
    }

private:
    template <class T>
    T* Keep(std::unique_ptr<T> shape) {
        T* raw = shape.get();
        shapes_.push_back(std::move(shape));
        return raw;
    }
    btBvhTriangleMeshShape* CopyMesh(const btBvhTriangleMeshShape* s) {
        auto mesh = std::make_unique<btTriangleMesh>(true, false);
        struct Copier : btInternalTriangleIndexCallback {
            btTriangleMesh* out = nullptr;
            void internalProcessTriangleIndex(btVector3* t, int, int) override { out->addTriangle(t[0], t[1], t[2]); }
        } copier;
        copier.out = mesh.get();
        const btVector3 big(1e30f, 1e30f, 1e30f);
        s->getMeshInterface()->InternalProcessAllTriangles(&copier, -big, big);
        auto* c = Keep(std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true, true));
        meshes_.push_back(std::move(mesh));
        return c;
    }
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btTriangleMesh>> meshes_;
};

struct BulletArena {
    ShapeCopies shapes;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::unique_ptr<LayerFilter> filter;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    struct Car {
        btRigidBody* body = nullptr;
        std::unique_ptr<WheelRaycaster> raycaster;
        std::unique_ptr<btRaycastVehicle> vehicle;
        std::vector<std::pair<int, float>> drive;  // wheel index, engine force
        float cruise = 0;                          // no drive at or above this speed
    };
    std::vector<Car> cars;
    std::vector<std::uint64_t> touching, previous;
    int contactsBegun = 0;

    ~BulletArena() {
        for (auto& c : cars) world.removeAction(c.vehicle.get());
        for (auto& o : objects) {
            if (auto* rb = btRigidBody::upcast(o.get()))
                world.removeRigidBody(rb);
            else
                world.removeCollisionObject(o.get());
        }
    }

    // Copies every object of our world and builds a vehicle for every car body with wheels.
    explicit BulletArena(engine::PhysicsWorld& ours) {
        world.setGravity(engine::physics_detail::ToBt(ours.gravity()));
        world.setForceUpdateAllAabbs(false);
        filter = std::make_unique<LayerFilter>(ours);
        world.getPairCache()->setOverlapFilterCallback(filter.get());
        std::map<const engine::Rigidbody*, btRigidBody*> copies;
        const btCollisionObjectArray& all = ours.world().getCollisionObjectArray();
        for (int i = 0; i < all.size(); ++i) {
            const btCollisionObject* co = all[i];
            auto* tag = static_cast<const ObjectTag*>(co->getUserPointer());
            if (!tag || !co->getBroadphaseHandle()) continue;
            const int group = co->getBroadphaseHandle()->m_collisionFilterGroup;
            const int mask = co->getBroadphaseHandle()->m_collisionFilterMask;
            if (const btRigidBody* rb = btRigidBody::upcast(co)) {
                const float mass = rb->getInvMass() > 0 ? 1.f / rb->getInvMass() : 0.f;
                btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shapes.Copy(rb->getCollisionShape()),
                                                              rb->getLocalInertia());
                info.m_startWorldTransform = rb->getWorldTransform();
                info.m_linearDamping = rb->getLinearDamping();
                info.m_angularDamping = rb->getAngularDamping();
                info.m_friction = rb->getFriction();
                info.m_restitution = rb->getRestitution();
                info.m_rollingFriction = rb->getRollingFriction();
                auto copy = std::make_unique<btRigidBody>(info);
                copy->setCollisionFlags(rb->getCollisionFlags());
                copy->setLinearVelocity(rb->getLinearVelocity());
                copy->setAngularVelocity(rb->getAngularVelocity());
                copy->setSleepingThresholds(rb->getLinearSleepingThreshold(), rb->getAngularSleepingThreshold());
                copy->setUserPointer(const_cast<void*>(co->getUserPointer()));
                world.addRigidBody(copy.get(), group, mask);
                copy->forceActivationState(rb->getActivationState());
                copy->setGravity(rb->getGravity());
                if (tag->body) copies[tag->body] = copy.get();
                objects.push_back(std::move(copy));
            } else {
                auto copy = std::make_unique<btCollisionObject>();
                copy->setCollisionShape(shapes.Copy(co->getCollisionShape()));
                copy->setWorldTransform(co->getWorldTransform());
                copy->setCollisionFlags(co->getCollisionFlags());
                copy->setFriction(co->getFriction());
                copy->setRestitution(co->getRestitution());
                copy->setUserPointer(const_cast<void*>(co->getUserPointer()));
                world.addCollisionObject(copy.get(), group, mask);
                objects.push_back(std::move(copy));
            }
        }
        for (CarData* car : CarData::objects) {
            if (!car->carBody) continue;
            auto it = copies.find(car->carBody.get());
            if (it == copies.end()) continue;
            AddCar(ours, *car, it->second);
        }
        // A car body's user index is its car number, for the contact scan.
        for (auto& o : objects) o->setUserIndex(-1);
        for (size_t i = 0; i < cars.size(); ++i) cars[i].body->setUserIndex(static_cast<int>(i));
    }

    void AddCar(engine::PhysicsWorld& ours, CarData& car, btRigidBody* body) {
        std::vector<engine::WheelCollider*> wheels = car.GetComponentsInChildren<engine::WheelCollider>();
        if (wheels.empty()) return;
        const float mass = body->getInvMass() > 0 ? 1.f / body->getInvMass() : 0.f;
        if (mass <= 0) return;
        Car c;
        c.body = body;
        body->setActivationState(DISABLE_DEACTIVATION);
        const int layer = wheels[0]->gameObject()->layer();
        c.raycaster = std::make_unique<WheelRaycaster>(&world, body, ours.CollideMaskOf(1u << static_cast<unsigned>(layer)));
        btRaycastVehicle::btVehicleTuning tuning;
        const engine::WheelCollider& w0 = *wheels[0];
        tuning.m_suspensionStiffness = w0.suspensionSpring.spring / mass;
        tuning.m_suspensionCompression = w0.suspensionSpring.damper / mass;
        tuning.m_suspensionDamping = w0.suspensionSpring.damper / mass;
        tuning.m_maxSuspensionTravelCm = w0.suspensionDistance * 100.f;
        tuning.m_frictionSlip = 1.f;
        tuning.m_maxSuspensionForce = 1e6f;
        c.vehicle = std::make_unique<btRaycastVehicle>(tuning, body, c.raycaster.get());
        c.vehicle->setCoordinateSystem(0, 1, 2);
        const btTransform toLocal = body->getWorldTransform().inverse();
        const CarController* controller = car.GetComponent<CarController>();
        for (size_t i = 0; i < wheels.size(); ++i) {
            const engine::WheelCollider& w = *wheels[i];
            const engine::Transform* t = w.transform();
            const btVector3 at = toLocal * engine::physics_detail::ToBt(t->TransformPoint(w.center));
            const btVector3 down = toLocal.getBasis() * engine::physics_detail::ToBt(-t->up());
            const btVector3 axle = toLocal.getBasis() * engine::physics_detail::ToBt(-t->right());
            bool steers = false, drives = false;
            if (controller)
                for (const CarController::AxleInfo& a : controller->axleInfos)
                    if (a.leftWheel.get() == &w || a.rightWheel.get() == &w) steers = a.steering, drives = a.motor;
            c.vehicle->addWheel(at, down, axle, w.suspensionDistance, w.radius, tuning, steers);
            if (drives) c.drive.emplace_back(static_cast<int>(i), controller->maxMotorTorque / w.radius);
        }
        // Traffic drives as its controller would at full throttle; other cars stand.
        if (const AICar* ai = car.GetComponent<AICar>()) c.cruise = ai->maxSpeed;
        world.addAction(c.vehicle.get());
        cars.push_back(std::move(c));
    }

    void Step(float dt) {
        for (auto& c : cars) {
            const bool below = c.body->getLinearVelocity().length() < c.cruise;
            for (auto& [wheel, force] : c.drive) c.vehicle->applyEngineForce(below ? force : 0.f, wheel);
        }
        world.stepSimulation(dt, 0);
        // Touching pairs this step, sorted, against the last step's: the begin and end of
        // contacts our layer reports as callbacks.
        touching.clear();
        const int m = dispatcher.getNumManifolds();
        for (int k = 0; k < m; ++k) {
            btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(k);
            bool touches = false;
            for (int p = 0; p < pm->getNumContacts() && !touches; ++p) touches = pm->getContactPoint(p).getDistance() <= 0.01f;
            if (!touches) continue;
            auto a = reinterpret_cast<std::uintptr_t>(pm->getBody0()), b = reinterpret_cast<std::uintptr_t>(pm->getBody1());
            touching.push_back((static_cast<std::uint64_t>(std::min(a, b)) << 20) ^ static_cast<std::uint64_t>(std::max(a, b)));
        }
        std::sort(touching.begin(), touching.end());
        for (std::uint64_t key : touching)
            if (!std::binary_search(previous.begin(), previous.end(), key)) ++contactsBegun;
        std::swap(touching, previous);
    }
};

// ---------------------------------------------------------------------------------------------
// Physics and game logic per fixed step

constexpr int kPhysicsLevel = 1;  // the six-lane level
constexpr float kRoadMargin = 12.f;
constexpr float kTopSpeed = 12.f;  // spawners cruise at 6..12

void ReportPhysics(int cars, float seconds) {
    ::setenv("CRASHCAR_RENDER", "none", 1);
    DataDir data("physics" + std::to_string(cars));
    engine::Screen::SetResolution(1280, 720);
    engine::RuntimeOptions options;
    options.seed = 1;
    engine::Runtime rt(options);
    if (!LoadArena(rt, data, kPhysicsLevel)) return;
    rt.RunFor(0.5);
    TrafficManager* traffic = TrafficManager::instance;
    std::vector<CarSpawner*> spawners;
    if (traffic)
        for (auto& s : traffic->carSpawners)
            if (s) spawners.push_back(s.get());
    if (spawners.empty()) {
        std::fprintf(stderr, "bench_arena: the level has no spawners\n");
        return;
    }
    // The level's own traffic goes; N cars fill its lanes evenly, each lane at its spawner's
    // speed (so nobody rear-ends anybody), far enough from the road end that none leaves the
    // road while it is measured.
    for (CarSpawner* s : spawners) s->isActive = false;
    for (CarData* car : std::vector<CarData*>(CarData::objects))
        if (car->GetComponent<AICar>()) engine::Object::Destroy(car->gameObject());
    rt.Frame();
    const int perLane = (cars + static_cast<int>(spawners.size()) - 1) / static_cast<int>(spawners.size());
    for (int i = 0; i < cars; ++i) {
        CarSpawner* s = spawners[static_cast<size_t>(i) % spawners.size()];
        const float room = s->distanceToRoadEnd - 2 * kRoadMargin - kTopSpeed * (seconds * 2 + 1);
        const float spacing = std::max(room / static_cast<float>(perLane), 6.f);
        AICar* car = s->SpawnCar();
        if (!car) continue;
        const int k = i / static_cast<int>(spawners.size());
        car->transform()->SetPosition(s->transform()->position() +
                                      s->transform()->forward() * (kRoadMargin + spacing * static_cast<float>(k)));
    }
    const float dt = engine::Time::fixedDeltaTime();
    rt.SetFrameInterval(dt);
    rt.RunFor(0.5);  // the cars settle on their wheels
    const int live = LiveTraffic();
    const int steps = static_cast<int>(seconds / dt);

    // Both step in turns, one step each, so that a busy machine slows both alike.
    std::vector<double> bulletTimes, ourTimes;
    bulletTimes.reserve(static_cast<size_t>(steps));
    ourTimes.reserve(static_cast<size_t>(steps));
    BulletArena bullet(engine::PhysicsWorld::Get());
    // The first steps of a fresh world find every overlapping pair; ours is past that.
    for (int s = 0; s < 5; ++s) bullet.Step(dt);
    bullet.contactsBegun = 0;
    for (int s = 0; s < steps; ++s) {
        const auto t0 = Clock::now();
        bullet.Step(dt);
        const auto t1 = Clock::now();
        rt.Frame();
        const auto t2 = Clock::now();
        bulletTimes.push_back(Micros(t0, t1));
        ourTimes.push_back(Micros(t1, t2));
    }
    const Stats o = Summarise(ourTimes), b = Summarise(bulletTimes);
    // The touching pairs at the end show that both ran the same arena.
    std::printf("physics+logic %3d traffic cars  dt %.3f  %4d steps | ours mean %7.1f us p99 %7.1f us (%zu touching) "
                "| bullet mean %7.1f us p99 %7.1f us (%zu touching, %d begun) | ratio mean %.2f p99 %.2f\n",
                live, dt, steps, o.mean, o.p99, engine::PhysicsWorld::Get().touchingPairCount(), b.mean, b.p99,
                bullet.previous.size(), bullet.contactsBegun, o.mean / b.mean, o.p99 / b.p99);
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------
// A whole attempt

// Once the player taps to start: a strong pull straight down, released; the bomb tapped as
// soon as it is armed.
const char* kAttemptScript =
    R"({"on":"onEnterGameplay","delay":0.3,"do":"drag","from":[0.5,0.45],"to":[0.5,0.2],"duration":0.4})"
    "\n"
    R"({"on":"onBombReady","delay":0.2,"do":"tap","x":0.5,"y":0.5})"
    "\n";

void ReportAttempt(bool render) {
    if (render)
        ::unsetenv("CRASHCAR_RENDER");
    else
        ::setenv("CRASHCAR_RENDER", "none", 1);
    DataDir data(render ? "attempt-render" : "attempt");
    engine::Screen::SetResolution(1280, 720);
    engine::InputScript::SetScreenSize([] { return engine::Vector2(1280, 720); });
    engine::RuntimeOptions options;
    options.seed = 1;
    options.headless = true;
    engine::Runtime rt(options);
    rt.RequireSystem<engine::RenderSystem>();
    auto script = std::make_unique<engine::InputScript>();
    std::string error;
    if (!script->Parse(kAttemptScript, "attempt", &error)) {
        std::fprintf(stderr, "bench_arena: %s\n", error.c_str());
        return;
    }
    rt.AddSystem(std::move(script));
    // The attempt starts with the level's reset, once the file is read.
    const auto load0 = Clock::now();
    if (!LoadArenaFile(data, 0)) return;
    const auto wall0 = Clock::now();
    const double game0 = engine::Time::timeAsDouble();
    if (!WaitForPlayerCar(rt)) return;
    rt.RunFor(1.0);
    for (int i = 0; i < 60 * 20 && !arena_timing::CarNearingTheJunction(); ++i) rt.Frame();
    GameEvents::EnterGameplay();
    int maxTraffic = 0;
    for (int i = 0; i < 60 * 90 && GameEvents::state != GameEvents::State::COMPLETE; ++i) {
        rt.Frame();
        maxTraffic = std::max(maxTraffic, LiveTraffic());
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    const double game = engine::Time::timeAsDouble() - game0;
    const bool complete = GameEvents::state == GameEvents::State::COMPLETE;
    std::printf("attempt %-20s %s: %5d frames, %7.2f s wall for %.2f s game, wall / game %.3f (at most %d traffic "
                "cars; reading the scene file before it %.2f s)\n",
                render ? "rendered at 1280x720" : "without rendering", complete ? "COMPLETE" : "NOT COMPLETE",
                engine::Time::frameCount(), wall, game, wall / game, maxTraffic,
                std::chrono::duration<double>(wall0 - load0).count());
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------
// Start-up to the first frame

double RunOnce(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void ReportStartup(bool window, int runs) {
    if (window && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::printf("start-up in a window: skipped (no display; run under xvfb-run)\n");
        return;
    }
    ::unsetenv("CRASHCAR_RENDER");
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        DataDir data(window ? "startup-window" : "startup");
        std::vector<std::string> args = {CRASHCAR_APP, "--scene", "crash_arena", "--frames", "1", "--data-dir", data.str()};
        if (!window) args.insert(args.begin() + 1, "--headless");
        const double ms = RunOnce(args);
        if (ms < 0) {
            std::printf("start-up %s: crashcar failed\n", window ? "in a window" : "headless");
            return;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("start-up %-11s to the first frame of crash_arena (and exit): best %.0f ms, median %.0f ms of %d runs\n",
                window ? "in a window" : "headless", times.front(), times[times.size() / 2], runs);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    engine::Debug::SetEcho(false);
    bool physics = false, attempt = false, startup = false, rendered = true;
    int cars = 0, runs = 5;
    float seconds = 4.f;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--physics") physics = true;
        else if (a == "--attempt") attempt = true;
        else if (a == "--startup") startup = true;
        else if (a == "--no-render") rendered = false;
        else if (a == "--cars" && hasValue) cars = std::atoi(argv[++i]);
        else if (a == "--seconds" && hasValue) seconds = std::strtof(argv[++i], nullptr);
        else if (a == "--runs" && hasValue) runs = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: bench_arena [--physics] [--attempt] [--startup] [--cars N] [--seconds S] [--runs R] "
                                 "[--no-render]\n");
            return 2;
        }
    }
    if (!physics && !attempt && !startup) physics = attempt = startup = true;
    if (!(seconds > 0)) seconds = 4.f;
    if (physics) {
        if (cars > 0)
            ReportPhysics(cars, seconds);
        else
            for (int n : {40, 200}) ReportPhysics(n, seconds);
    }
    if (attempt) {
        ReportAttempt(false);
        if (rendered) ReportAttempt(true);
    }
    if (startup) {
        ReportStartup(false, runs);
        ReportStartup(true, runs);
    }
    return 0;
}
