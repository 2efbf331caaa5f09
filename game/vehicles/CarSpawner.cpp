/*
 * Feeds one lane with traffic. Update checks the switch, the live count and the clock, then goes
 * through Spawn, which PreWarm also uses before moving its cars down the road. Spawn makes this
 * object the owner of the new car, and OnCarDestroyed takes a car off the list again. Hub events
 * change the pace, stop the lane after a crash and restart it on reset; timers still pending from
 * an earlier attempt are told apart by attempt_.
 */
#include "game/vehicles/CarSpawner.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/math/Mathf.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameEvents.h"
#include "game/core/GameUtil.h"
#include "game/core/Scheduler.h"
#include "game/vehicles/AICar.h"
#include "game/vehicles/CarDamageDisplay.h"
#include "game/vehicles/TrafficManager.h"

ENGINE_COMPONENT(CarSpawner, engine::Behaviour) {
    type.Field("damageDisplayTemplate", &CarSpawner::damageDisplayTemplate);
    type.Field("carTemplates", &CarSpawner::carTemplates);
    type.Field("maxCars", &CarSpawner::maxCars);
    type.Field("frequency", &CarSpawner::frequency);
    type.Field("startFrequency", &CarSpawner::startFrequency);
    type.Field("initialDelay", &CarSpawner::initialDelay);
    type.Field("carSpeed", &CarSpawner::carSpeed);
    type.Field("isActive", &CarSpawner::isActive);
    type.Field("distanceToRoadEnd", &CarSpawner::distanceToRoadEnd);
}

namespace {
// The object's name decides, in any letter case, so renaming a template can change the lane's
// gaps. The unsigned char parameter matters because std::tolower is undefined for negative values.
bool IsTruck(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("truck") != std::string::npos;
}
}  // namespace

void CarSpawner::Awake() {
    GameEvents::onReset.Add(this, &CarSpawner::OnReset);
    GameEvents::onInitialCrash.Add(this, &CarSpawner::OnInitialCrash);
    GameEvents::onSlingshotLaunch.Add(this, &CarSpawner::OnSlingshotLaunch);
}

void CarSpawner::OnDestroy() {
    GameEvents::onReset.Remove(this, &CarSpawner::OnReset);
    GameEvents::onInitialCrash.Remove(this, &CarSpawner::OnInitialCrash);
    GameEvents::onSlingshotLaunch.Remove(this, &CarSpawner::OnSlingshotLaunch);
    // Cars outlive their spawner only until the next reset; they must not call back into it.
    for (auto& car : spawnedCars)
        if (car) car->owner = nullptr;
}

int CarSpawner::liveCars() const {
    // References to cars that no longer exist test false, so they take up no slot even while still
    // listed.
    return static_cast<int>(std::count_if(spawnedCars.begin(), spawnedCars.end(), [](const auto& c) { return bool(c); }));
}

void CarSpawner::Update() {
    if (!isActive || liveCars() >= maxCars) return;
    if (engine::Time::time() - lastSpawn > frequency) SpawnCar();
}

AICar* CarSpawner::SpawnCar() { return Spawn(false); }

AICar* CarSpawner::Spawn(bool prewarm) {
    if (carTemplates.empty()) return nullptr;
    CarData* prototype = RandomItem(carTemplates).get();
    if (!prototype) return nullptr;
    engine::GameObject* go = engine::Object::Instantiate(prototype->gameObject(), transform()->position(),
                                                         transform()->rotation());
    if (IsTruck(go->name())) {
        // From a frequency of 1 the gap becomes 1.2 s and the timer below runs for 2.4, twice the
        // raised value. A second truck before it fires adds another 0.2 on top.
        frequency += kTruckGap;
        engine::Ref<CarSpawner> self(this);
        Scheduler::Schedule(
            [self] {
                if (self) self->frequency = self->startFrequency;
            },
            frequency * 2);
    }
    auto* ai = go->AddComponent<AICar>();
    ai->owner = this;
    ai->maxSpeed = carSpeed;
    spawnedCars.emplace_back(ai);
    auto* display = go->AddComponent<CarDamageDisplay>();
    display->damageDisplayTemplate = damageDisplayTemplate;
    if (ai->body) ai->body->SetVelocity(go->transform()->forward() * carSpeed);
    // Pre-warmed cars and direct SpawnCar calls restart the clock too, so Update waits a full gap
    // after them.
    lastSpawn = engine::Time::time();
    engine::Trace::Write("spawn", {{"spawner", gameObject()->name()}, {"car", go->name()}, {"prewarm", prewarm}});
    return ai;
}

int CarSpawner::PreWarmCount() const {
    const float spacing = PreWarmSpacing();
    // Speed 10 and frequency 1 give a spacing of 12, so a road of 100 takes ceil(8.33) = 9 cars.
    // The test keeps a zero or negative spacing out of the division.
    return spacing > 0 ? static_cast<int>(std::ceil(distanceToRoadEnd / spacing)) : 0;
}

void CarSpawner::PreWarm() {
    // Spacing and count are read once, before the loop: a truck spawned inside it raises
    // frequency, which would otherwise shift the cars after it. The count ignores maxCars; Update
    // then holds back until the lane drops below that limit.
    const float a = PreWarmSpacing();
    const int count = PreWarmCount();
    const engine::Vector3 fwd = transform()->forward();
    for (int i = 0; i < count; ++i) {
        AICar* car = Spawn(true);
        if (!car) return;
        // The whole row is shifted by the distance driven in initialDelay seconds. With a delay of
        // 2, speed 10 and spacing 12, the cars stand 20, 32, 44 units ahead of the spawner.
        const engine::Vector3 p = transform()->position() + fwd * a * static_cast<float>(i) + fwd * initialDelay * carSpeed;
        car->transform()->SetPosition(p);
        if (car->body) car->body->SetPosition(p);
    }
}

void CarSpawner::OnCarDestroyed(AICar* car) {
    // Entries whose car is already gone are swept out along with the reported one.
    std::erase_if(spawnedCars, [car](const engine::Ref<AICar>& c) { return !c || c.get() == car; });
}

void CarSpawner::OnSlingshotLaunch() { frequency = kLaunchFrequency; }

void CarSpawner::OnInitialCrash() {
    const float r = TrafficManager::UpgradeShare();
    engine::Ref<CarSpawner> self(this);
    // The attempt number is captured by value. If a reset comes before the timer fires, the
    // numbers differ and the old timer leaves the new attempt's traffic running.
    const unsigned attempt = attempt_;
    Scheduler::Schedule(
        [self, attempt] {
            if (self && self->attempt_ == attempt) self->isActive = false;
        },
        engine::Mathf::Lerp(2, 8, r));
}

void CarSpawner::OnReset() {
    ++attempt_;
    isActive = true;
    // This drops the references without destroying the cars; the live count starts again at zero.
    spawnedCars.clear();
    // Back-dating the clock makes the next car due after frequency minus initialDelay: 0.6 s for a
    // frequency of 1 and a delay of 0.4.
    lastSpawn = engine::Time::time() - initialDelay;
}
