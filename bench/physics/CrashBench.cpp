// Crash scene: N box cars (2 × 1.5 × 4.5, 1,200 kg, four wheels) drive head-on in two lanes;
// each car's first contact with another car throws three debris boxes. The same scene runs
// through our physics layer (objects, components, callbacks) and directly on Bullet
// (btRaycastVehicle with Bullet's own ray caster, a manifold scan for first contacts), and the
// step times are compared.
//
//   crashcar_bench_physics [--seconds S] [--cars N --dt D]
//
// Without --cars/--dt it runs N = 40 and 200 at steps of 0.02 s and 0.004 s.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kLaneX[2] = {-2.5f, 2.5f};
constexpr float kSpacing = 9.f;
constexpr float kGap = 40.f;  // between the two columns at the start
constexpr float kTorque = 1500.f;
constexpr float kRadius = 0.4f;
const float kWheelPos[4][3] = {{-0.85f, -0.5f, 1.4f}, {0.85f, -0.5f, 1.4f}, {-0.85f, -0.5f, -1.4f}, {0.85f, -0.5f, -1.4f}};

// Start pose of car i: alternating direction, two lanes.
void StartPose(int i, int n, float& x, float& z, bool& north) {
    int perColumn = (n + 3) / 4;
    // The column's parity picks the lane and its half picks the direction. Car 6 has column 2 and
    // row 1, so it stands at x = -2.5, z = 20 + 9 = 29 and faces south.
    int column = i % 4;  // lane × direction
    int row = i / 4;
    x = kLaneX[column % 2];
    north = column < 2;
    // Distances are between car centres: with bodies 4.5 long, the front rows start 35.5 apart
    // nose to nose, and 4.5 stays free between cars of one column.
    float offset = kGap * 0.5f + kSpacing * static_cast<float>(row);
    z = north ? -offset : offset;
    (void)perColumn;
}

struct Stats {
    double mean = 0, p99 = 0, total = 0;
    int steps = 0, debris = 0;
};

// Sorts the caller's vector in place, so the order of the steps is lost. It needs at least one
// sample, as the mean divides by the size and the percentile indexes the vector; the run must
// therefore last at least one dt.
Stats Summarise(std::vector<double>& t, int debris) {
    Stats s;
    s.steps = static_cast<int>(t.size());
    for (double v : t) s.total += v;
    s.mean = s.total / static_cast<double>(t.size());
    std::sort(t.begin(), t.end());
    // With 400 samples the index is 396, the fourth-largest time; the min keeps the index inside
    // the vector.
    s.p99 = t[std::min(t.size() - 1, static_cast<size_t>(static_cast<double>(t.size()) * 0.99))];
    s.debris = debris;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Our layer

int g_debris = 0;

// Drives one car until its first contact with another. RunOurs must fill in the wheels and layers
// before the first frame, since FixedUpdate uses the wheel pointers unchecked.
class CrashCar : public engine::Behaviour {
public:
    engine::WheelCollider* wheels[4] = {};
    bool crashed = false;
    int carLayer = 0, debrisLayer = 0;

    void FixedUpdate() override {
        // Wheels 2 and 3 are the rear pair (z = -1.4 in kWheelPos). The torque is written every
        // fixed step, so a crash cuts the drive at the next one.
        for (int w = 2; w < 4; ++w) wheels[w]->motorTorque = crashed ? 0.f : kTorque;
    }
    void OnCollisionEnter(const engine::Collision& c) override {
        using namespace engine;
        // Ground and debris are on other layers, so touching them neither stops the car nor throws
        // boxes. The contact count is checked because the spawn point comes from contact 0.
        if (crashed || c.gameObject()->layer() != carLayer || c.contactCount() == 0) return;
        crashed = true;
        Vector3 p = c.GetContact(0).point;
        for (int k = 0; k < 3; ++k) {
            GameObject* d = GameObject::Create("Debris");
            d->SetLayer(debrisLayer);
            // The boxes sit at x offsets -0.6, 0 and 0.6, which leaves 0.1 between their 0.5
            // widths, and 1.5 above the contact. Their sideways speeds of -2, 0 and 2 carry them
            // further apart.
            d->transform()->SetPosition(p + Vector3(0.6f * static_cast<float>(k - 1), 1.5f, 0));
            d->AddComponent<BoxCollider>()->size = {0.5f, 0.3f, 0.5f};
            auto* rb = d->AddComponent<Rigidbody>();
            rb->SetMass(20);
            rb->SetVelocity({static_cast<float>(k - 1) * 2.f, 3.f, 0});
            ++g_debris;
        }
    }
};

Stats RunOurs(int n, float dt, float seconds) {
    using namespace engine;
    // The counter is global because the callbacks raise it, and main may run several scenes in one
    // process, so each run starts it from zero.
    g_debris = 0;
    Runtime rt;
    // Frame interval and fixed step are both dt, to pair one frame with one physics step and make
    // it comparable with one Bullet step.
    rt.SetFrameInterval(dt);
    Time::SetFixedDeltaTime(dt);
    Layers::SetName(8, "Car");
    Layers::SetName(9, "World");
    Layers::SetName(10, "CarDebris");
    GameObject* ground = GameObject::Create("Ground");
    ground->SetLayer(9);
    ground->transform()->SetPosition({0, -0.5f, 0});
    // One unit high and centred at y = -0.5, so the top face lies at y = 0.
    ground->AddComponent<BoxCollider>()->size = {400, 1, 2000};
    for (int i = 0; i < n; ++i) {
        float x, z;
        bool north;
        StartPose(i, n, x, z, north);
        GameObject* car = GameObject::Create("Car");
        car->SetLayer(8);
        car->transform()->SetPositionAndRotation({x, 0.97f, z}, Quaternion::Euler(0, north ? 0.f : 180.f, 0));
        car->AddComponent<BoxCollider>()->size = {2, 1.5f, 4.5f};
        auto* rb = car->AddComponent<Rigidbody>();
        rb->SetMass(1200);
        auto* driver = car->AddComponent<CrashCar>();
        driver->carLayer = 8;
        driver->debrisLayer = 10;
        for (int w = 0; w < 4; ++w) {
            GameObject* wo = GameObject::Create("Wheel", car->transform());
            wo->SetLayer(8);
            wo->transform()->SetLocalPosition({kWheelPos[w][0], kWheelPos[w][1], kWheelPos[w][2]});
            auto* wc = wo->AddComponent<WheelCollider>();
            wc->radius = kRadius;
            driver->wheels[w] = wc;
        }
    }
    rt.Frames(5);  // filing and settling outside the timed part
    // The cast drops a fraction of a step. RunBullet uses the same expression, so both sides time
    // equally many steps.
    int steps = static_cast<int>(seconds / dt);
    std::vector<double> times;
    times.reserve(static_cast<size_t>(steps));
    for (int s = 0; s < steps; ++s) {
        auto t0 = Clock::now();
        // A whole frame is timed, including the drive, the contact callbacks and any debris they
        // create; the Bullet side does the same jobs inside its step lambda.
        rt.Frame();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return Summarise(times, g_debris);
}

// ---------------------------------------------------------------------------------------------
// Bullet directly

// Bullet's default ray caster hits the car's own box (the wheel hard points are inside it), so
// even a bare Bullet scene needs one that skips the chassis.
struct ChassisRaycaster : btVehicleRaycaster {
    btDynamicsWorld* world;
    // Must be set before the first step; while it is null the car's own box is not skipped.
    const btCollisionObject* chassis = nullptr;
    explicit ChassisRaycaster(btDynamicsWorld* w) : world(w) {}
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        const btCollisionObject* skip;
        Callback(const btVector3& a, const btVector3& b, const btCollisionObject* s) : ClosestRayResultCallback(a, b), skip(s) {}
        // The chassis is rejected before the base class applies its group and mask filter, so the
        // closest hit is looked for among the other objects.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return proxy->m_clientObject != skip && ClosestRayResultCallback::needsCollision(proxy);
        }
    };
    // Null tells the vehicle that the wheel is in the air. Otherwise the pointer is the body stood
    // on, and the fraction gives the hit's place along the ray, from 0 at its start to 1 at its
    // end.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        Callback cb(from, to, chassis);
        world->rayTest(from, to, cb);
        if (!cb.hasHit()) return nullptr;
        const btRigidBody* body = btRigidBody::upcast(cb.m_collisionObject);
        if (!body || !body->hasContactResponse()) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        return const_cast<btRigidBody*>(body);
    }
};

// Owns everything the world only points to. Members are built in order and destroyed in reverse,
// so the world needs the dispatcher, broadphase, solver and configuration declared before it, and
// the vehicles go before the bodies they drive.
struct BulletScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet boxes take half extents: 200, 0.5 and 1000 give the same 400 × 1 × 2000 ground as in
    // RunOurs. The car and debris shapes are halved likewise.
    btBoxShape groundShape{btVector3(200, 0.5f, 1000)};
    btBoxShape carShape{btVector3(1, 0.75f, 2.25f)};
    btBoxShape debrisShape{btVector3(0.25f, 0.15f, 0.25f)};
    // Held by pointer so that a body keeps its address when debris makes the vector grow; the
    // cars, the ray casters and the world all keep raw pointers to bodies.
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    struct Car {
        btRigidBody* body;
        // Declared before the vehicle, which keeps a plain pointer to it, so that the vehicle is
        // destroyed first.
        std::unique_ptr<ChassisRaycaster> raycaster;
        std::unique_ptr<btRaycastVehicle> vehicle;
        bool crashed = false;
    };
    std::vector<Car> cars;
    // Car pairs whose first contact has been handled, the smaller number in the upper 32 bits.
    std::unordered_set<std::uint64_t> seen;

    // Runs before any member is destroyed, so the world is still there to let go of the vehicles
    // and bodies.
    ~BulletScene() {
        for (auto& c : cars) world.removeAction(c.vehicle.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }

    // Mass 0 makes a static body with zero inertia. There is no motion state, so the start pose
    // comes from the construction info. The scene keeps ownership; the returned pointer is only
    // borrowed.
    btRigidBody* AddBody(btCollisionShape* shape, float mass, const btTransform& t) {
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = t;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
};

Stats RunBullet(int n, float dt, float seconds) {
    BulletScene sc;
    sc.world.setGravity(btVector3(0, -9.81f, 0));
    // Bounding boxes are then refreshed for active bodies only, so the static ground and sleeping
    // wrecks cost nothing there.
    sc.world.setForceUpdateAllAabbs(false);
    // The ground is a static body: the vehicle's ray caster only stands on rigid bodies.
    sc.AddBody(&sc.groundShape, 0, btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)))->setUserIndex(-1);
    btRaycastVehicle::btVehicleTuning tuning;
    // Bullet multiplies the suspension force by the chassis mass, so spring and damper rates are
    // divided by the 1,200 kg: 35000 / 1200 is about 29.2, and 4500 / 1200 is 3.75.
    tuning.m_suspensionStiffness = 35000.f / 1200.f;
    tuning.m_suspensionCompression = 4500.f / 1200.f;
    tuning.m_suspensionDamping = 4500.f / 1200.f;
    // In centimetres, so 30 equals the 0.3 rest length given to addWheel.
    tuning.m_maxSuspensionTravelCm = 30.f;
    tuning.m_frictionSlip = 1.f;
    tuning.m_maxSuspensionForce = 50000.f;
    for (int i = 0; i < n; ++i) {
        float x, z;
        bool north;
        StartPose(i, n, x, z, north);
        btTransform t(btQuaternion(btVector3(0, 1, 0), north ? 0.f : SIMD_PI), btVector3(x, 0.97f, z));
        btRigidBody* body = sc.AddBody(&sc.carShape, 1200, t);
        // Keeps a driven car from falling asleep; the crash branch in step lifts this again.
        body->setActivationState(DISABLE_DEACTIVATION);
        auto raycaster = std::make_unique<ChassisRaycaster>(&sc.world);
        raycaster->chassis = body;
        auto vehicle = std::make_unique<btRaycastVehicle>(tuning, body, raycaster.get());
        vehicle->setCoordinateSystem(0, 1, 2);
        for (int w = 0; w < 4; ++w) {
            vehicle->addWheel(btVector3(kWheelPos[w][0], kWheelPos[w][1], kWheelPos[w][2]), btVector3(0, -1, 0),
                              btVector3(-1, 0, 0), 0.3f, kRadius, tuning, w < 2);
        }
        sc.world.addAction(vehicle.get());
        // Moving the unique_ptrs leaves the objects where they are, so the pointers held by the
        // world and the vehicle stay valid.
        sc.cars.push_back({body, std::move(raycaster), std::move(vehicle)});
    }
    // A car body's user index is its car number, for a cheap look-up.
    for (size_t i = 0; i < sc.cars.size(); ++i) sc.cars[i].body->setUserIndex(static_cast<int>(i));
    int debris = 0;
    auto step = [&] {
        for (auto& c : sc.cars) {
            // The same drivetrain as our wheels: torque fading with the square of the speed.
            float v = c.vehicle->getCurrentSpeedKmHour() / 3.6f;
            // The torque reaches zero at 9 m/s, as 9 × 9 = 81; at 4.5 m/s it is 1500 - 375 = 1125.
            // The product v × |v| keeps the sign, so a car rolling backwards gets more torque, not
            // less.
            float torque = c.crashed ? 0.f : std::max(0.f, kTorque - kTorque / 81.f * v * std::fabs(v));
            // A wheel keeps its engine force until it is set again, so the zero of a crashed car
            // has to be written too. At rest the force is 1500 / 0.4 = 3750 per rear wheel.
            for (int w = 2; w < 4; ++w) c.vehicle->applyEngineForce(torque / kRadius, w);
        }
        // Zero substeps makes Bullet advance by exactly one step of dt, without its fixed-step
        // accumulator or interpolation.
        sc.world.stepSimulation(dt, 0);
        // First contacts between cars throw debris.
        int m = sc.dispatcher.getNumManifolds();
        for (int k = 0; k < m; ++k) {
            btPersistentManifold* pm = sc.dispatcher.getManifoldByIndexInternal(k);
            // A manifold can exist while only the bounding boxes overlap; without a contact point
            // there is no crash yet and no position to spawn at.
            if (pm->getNumContacts() == 0) continue;
            int a = pm->getBody0()->getUserIndex(), b = pm->getBody1()->getUserIndex();
            // Ground and debris carry -1, so what passes is a pair of car numbers, usable as
            // indices into cars.
            if (a < 0 || b < 0 || a >= n || b >= n) continue;
            // Ordering the numbers gives one key whichever body comes first: cars 7 and 3 become
            // (3 << 32) | 7 both ways.
            std::uint64_t key = (static_cast<std::uint64_t>(std::min(a, b)) << 32) | static_cast<std::uint64_t>(std::max(a, b));
            // A manifold lasts as long as the bodies stay close, so the same pair turns up step
            // after step; insert succeeds only the first time.
            if (!sc.seen.insert(key).second) continue;
            btVector3 p = pm->getContactPoint(0).getPositionWorldOnA();
            for (int side : {a, b}) {
                // Two fresh cars throw six boxes between them; a fresh car hitting a wreck throws
                // only its own three.
                if (sc.cars[static_cast<size_t>(side)].crashed) continue;
                sc.cars[static_cast<size_t>(side)].crashed = true;
                // Without drive the wreck may fall asleep, as our layer lets it.
                sc.cars[static_cast<size_t>(side)].body->forceActivationState(ACTIVE_TAG);
                for (int d = 0; d < 3; ++d) {
                    btRigidBody* r = sc.AddBody(&sc.debrisShape, 20,
                                                btTransform(btQuaternion::getIdentity(),
                                                            p + btVector3(0.6f * static_cast<float>(d - 1), 1.5f, 0)));
                    r->setUserIndex(-1);
                    r->setLinearVelocity(btVector3(static_cast<float>(d - 1) * 2.f, 3.f, 0));
                    ++debris;
                }
            }
        }
    };
    // Five untimed steps, matching the five frames RunOurs spends before its timed part.
    for (int s = 0; s < 5; ++s) step();
    // The trace moves the scene on by 400 steps before timing starts, so with the variable set the
    // Bullet figures cover a later stretch of the crash than ours, and the debris count includes
    // those steps.
    if (std::getenv("BENCH_TRACE")) {
        for (int s = 0; s < 400; ++s) {
            step();
            if (s % 50 == 0) {
                const btTransform& t = sc.cars[0].body->getWorldTransform();
                std::printf("step %d car0 (%.2f %.2f %.2f) v %.2f\n", s, t.getOrigin().x(), t.getOrigin().y(),
                            t.getOrigin().z(), sc.cars[0].body->getLinearVelocity().length());
            }
        }
    }
    int steps = static_cast<int>(seconds / dt);
    std::vector<double> times;
    times.reserve(static_cast<size_t>(steps));
    for (int s = 0; s < steps; ++s) {
        auto t0 = Clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return Summarise(times, debris);
}

// Runs the two scenes one after the other with equal settings. A ratio above 1 means our layer
// took longer than bare Bullet.
void Report(int n, float dt, float seconds) {
    Stats ours = RunOurs(n, dt, seconds);
    Stats bullet = RunBullet(n, dt, seconds);
    // Simulated over spent microseconds: a dt of 0.02 s with a mean of 100 us gives 20000 / 100 =
    // 200 times real time.
    double realtime = dt * 1e6 / ours.mean;
    std::printf("%4d cars  dt %.3f  %5d steps | ours mean %8.1f us p99 %8.1f us (debris %3d) | bullet mean %8.1f us "
                "p99 %8.1f us (debris %3d) | ratio mean %.2f p99 %.2f | %6.0fx real time\n",
                n, dt, ours.steps, ours.mean, ours.p99, ours.debris, bullet.mean, bullet.p99, bullet.debris,
                ours.mean / bullet.mean, ours.p99 / bullet.p99, realtime);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    engine::Debug::SetEcho(false);
    float seconds = 8.f;
    int cars = 0;
    float dt = 0;
    // Arguments are read as flag and value pairs: an unknown flag is passed over with its value,
    // and a last flag without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds")) seconds = std::strtof(argv[i + 1], nullptr);
        if (!std::strcmp(argv[i], "--cars")) cars = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--dt")) dt = std::strtof(argv[i + 1], nullptr);
    }
    // Written as a negation so that NaN falls back to the default too, along with zero, negatives
    // and text that is not a number.
    if (!(seconds > 0)) seconds = 8.f;
    // Both values are needed for a single run; with just one of them the four default runs follow,
    // still using the given seconds.
    if (cars > 0 && dt > 0) {
        Report(cars, dt, seconds);
        return 0;
    }
    for (int n : {40, 200})
        for (float d : {0.02f, 0.004f}) Report(n, d, seconds);
    return 0;
}
