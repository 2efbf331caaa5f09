// Writes one car template per kit vehicle (content/templates/cars/<VEHICLE>.json) from the kit's
// index (content/models/kit.json) and the part names in each model file: the model placed on
// the "Car" layer with a rigid body, CarData with every part listed by node and type, the wheel
// controller, the crash response and skid marks; and as children one wheel object per wheel
// (upright and unscaled, with the wheel collider and a WheelMount that takes the model's wheel
// node under its pivot) and the car's engine smoke, engine fire and explosion effects (instances
// of the kit's effect templates).
//
//   cartemplates CONTENT_DIR
//
// Deterministic: the same kit gives the same files byte for byte.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;
using ordered = nlohmann::ordered_json;

namespace {

// The vehicle types of the garage, by stored name; traffic-only models have none and count as
// BASE (their type is never read).
const std::map<std::string, int> kVehicleTypes = {
    {"BASE", 0}, {"ESTATE", 1}, {"SPORT", 2},    {"BUS", 3},   {"SEDAN", 4},  {"CLASSIC", 11},
    {"MUSCLE", 16}, {"SUV", 20}, {"TRUCK", 22},  {"VAN", 24},
};
const std::map<std::string, int> kPartTypes = {
    {"BODY", 0}, {"DASH", 1},  {"PANEL", 2}, {"ROOF", 3},  {"DOOR", 4},  {"HOOD", 5},
    {"WINDOW", 6}, {"WHEEL", 7}, {"LIGHT", 8}, {"BRAKE", 9}, {"STEERING_WHEEL", 10},
};
// CarData's wheel field, and the kit's node suffix.
const char* kWheels[4][2] = {{"wheelFrontLeft", "FrontLeft"},
                             {"wheelFrontRight", "FrontRight"},
                             {"wheelBackLeft", "BackLeft"},
                             {"wheelBackRight", "BackRight"}};

// The JSON chunk of a .glb file.
json ReadGlbJson(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0)
        throw std::runtime_error(file.string() + ": not a binary glTF file");
    std::uint32_t length = 0;
    std::memcpy(&length, bytes.data() + 12, 4);
    if (20 + static_cast<std::size_t>(length) > bytes.size()) throw std::runtime_error(file.string() + ": truncated");
    return json::parse(bytes.begin() + 20, bytes.begin() + 20 + length);
}

double Round(double v, double step) { return std::round(v / step) * step; }

ordered Effect(const char* name, std::vector<double> pos) {
    ordered o;
    o["template"] = std::string("effects/") + name;
    o["name"] = name;
    o["active"] = false;
    o["transform"] = {{"position", pos}};
    return o;
}

ordered CarTemplate(const json& entry, const json& gltf) {
    const std::string vehicle = entry["vehicle"];
    const double width = entry["width"], length = entry["length"], wheelRadius = entry["wheelRadius"];
    const double mass = Round(150 * width * length, 10);
    const double spring = Round(30 * mass, 100), damper = Round(4 * mass, 10);
    // The wheel's centre rests where the model has it: the collider's ray starts above it by the
    // suspension's rest extension (0.15 of 0.3 less the sag under a quarter of the weight).
    const double rest = Round(0.15 - mass * 9.81 / 4 / spring, 0.001);

    ordered parts = ordered::array();
    std::map<std::string, std::vector<double>> wheelAt;
    double hoodY = 1.0, hoodZ = length / 2 - 0.6;
    for (const auto& node : gltf["nodes"]) {
        if (!node.contains("extras") || !node["extras"].contains("part")) continue;
        const std::string name = node["name"], part = node["extras"]["part"];
        std::vector<double> at = {0, 0, 0};
        // The model reader mirrors glTF's X (right-handed) into the game's left-handed frame.
        if (node.contains("translation"))
            at = {-node["translation"][0].get<double>(), node["translation"][1].get<double>(),
                  node["translation"][2].get<double>()};
        if (part == "HOOD") hoodY = at[1] + 0.15, hoodZ = at[2];
        if (part == "WHEEL") {
            wheelAt[name] = at;
            continue;  // wheels are reached through the wheel fields
        }
        parts.push_back({{"obj", name}, {"renderer", name}, {"partType", kPartTypes.at(part)}, {"car", "."}});
    }
    ordered carData;
    auto type = kVehicleTypes.find(vehicle);
    carData["vehicleType"] = type == kVehicleTypes.end() ? 0 : type->second;
    carData["parts"] = parts;
    for (auto& w : kWheels)
        carData[w[0]] = {{"obj", std::string("WheelMount_") + w[1]}, {"partType", 7}, {"car", "."}};
    carData["carBody"] = ".";
    carData["carSize"] = {width, length};
    carData["brokenGlassMaterial"] = {
        {"shader", "Transparent"}, {"tint", {0.75, 0.85, 0.95, 0.7}}, {"texture", "textures/kit/broken_glass.png"}};
    carData["crashParticlesTemplate"] = {{"template", "effects/CrashBurst"}};
    carData["engineSmokeParticles"] = "EngineSmoke";
    carData["engineFireParticles"] = "EngineFire";
    carData["bombExplosion"] = "Explosion";
    std::string display = vehicle;
    for (std::size_t i = 1; i < display.size(); ++i) display[i] = static_cast<char>(std::tolower(display[i]));
    carData["carName"] = display;
    carData["carValue"] = Round(mass * 2, 10);
    carData["colors"] = ordered::array({{{"primary", entry["primary"]}, {"secondary", entry["secondary"]}}});

    ordered t;
    t["name"] = vehicle;
    t["model"] = entry["file"];
    t["layer"] = "Car";
    t["components"] = ordered::array({
        {{"type", "Rigidbody"}, {"fields", {{"mass", mass}, {"angularDrag", 0.3}}}},
        {{"type", "CarData"}, {"fields", carData}},
        {{"type", "CarController"}, {"fields", {{"maxMotorTorque", 1500}, {"maxSteeringAngle", 30}}}},
        {{"type", "CarDestruction"}},
        {{"type", "CarTyreMarks"},
         {"fields",
          {{"skidTrailTemplate", {{"template", "vehicles/SkidTrail"}}},
           {"skidSmokeTemplate", {{"template", "vehicles/SkidSmoke"}}}}}},
    });
    ordered children = ordered::array();
    for (auto& w : kWheels) {
        const std::string node = std::string("WHEEL_") + w[1];
        if (!wheelAt.count(node)) throw std::runtime_error(entry["file"].get<std::string>() + ": no node " + node);
        ordered mount;
        mount["name"] = std::string("WheelMount_") + w[1];
        mount["transform"] = {{"position", wheelAt[node]}};
        mount["components"] = ordered::array({
            {{"type", "WheelCollider"},
             {"fields",
              {{"radius", wheelRadius},
               {"center", {0, rest, 0}},
               {"suspensionSpring", {{"spring", spring}, {"damper", damper}, {"targetPosition", 0.5}}}}}},
            {{"type", "WheelMount"}, {"fields", {{"wheelNode", node}}}},
        });
        mount["children"] = ordered::array({{{"name", "Pivot"}}});
        children.push_back(mount);
    }
    const std::vector<double> engine = {0, Round(hoodY, 0.01), Round(hoodZ, 0.01)};
    children.push_back(Effect("EngineSmoke", engine));
    children.push_back(Effect("EngineFire", engine));
    children.push_back(Effect("Explosion", {0, 0.8, 0}));
    t["children"] = children;
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: cartemplates CONTENT_DIR\n";
        return 2;
    }
    try {
        const fs::path content = argv[1];
        std::ifstream in(content / "models" / "kit.json");
        if (!in) throw std::runtime_error("cannot read models/kit.json");
        const json kit = json::parse(in);
        fs::create_directories(content / "templates" / "cars");
        for (const auto& entry : kit) {
            const json gltf = ReadGlbJson(content / entry["file"].get<std::string>());
            const fs::path out = content / "templates" / "cars" / (entry["vehicle"].get<std::string>() + ".json");
            std::ofstream file(out, std::ios::binary);
            file << CarTemplate(entry, gltf).dump(1) << "\n";
            if (!file) throw std::runtime_error("cannot write " + out.string());
        }
        std::cout << "wrote " << kit.size() << " car templates\n";
    } catch (const std::exception& e) {
        std::cerr << "cartemplates: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
