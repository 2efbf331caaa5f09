#pragma once
// Scene and template files: the loader behind SceneManager (it registers itself at program
// start) and behind Templates. It builds objects without running any hook, resolves every
// reference, and only then hands the objects over for activation; a malformed file is
// refused as a whole with one error naming the file, the object path and the field, and
// leaves nothing behind.
//
// Format (JSON). A scene "content/scenes/NAME.json" is {"objects": [OBJECT, ...]}; a template
// "content/templates/NAME.json" is one OBJECT.
//
//   OBJECT = {
//     "name": "Spawner 2",                 default "GameObject" (a template's root: its name)
//     "active": true,                      default true
//     "layer": "Car" | 8,                  a name of content/layers.json or a number 0..31
//     "transform": {"position": [x, y, z], "rotation": [ex, ey, ez], "scale": [x, y, z]},
//                                          local values; rotation in Euler degrees
//     "components": [{"type": "CarSpawner", "enabled": true, "fields": {"interval": 2.5}}],
//                                          "type" is a registered component type; "enabled"
//                                          only for Behaviours; "fields" by declared name
//     "children": [OBJECT, ...]
//   }
//
// An OBJECT may place a model (engine/render/Model.h): its nodes are built as the object's
// children, before the object's own "children", and take the object's layer. "nodes" then
// adds components to them, sets fields of the components they have, their layer or active flag,
// by paths below the object:
//   {"name": "Sedan", "model": "models/sedan.glb", "layer": "Car",
//    "components": [{"type": "Rigidbody", "fields": {"mass": 1200}}],
//    "nodes": {"WHEEL_FrontLeft": {"components": [{"type": "WheelCollider"}]},
//              "WINDOW_Front": {"fields": {"MeshRenderer": {"materials": ["Glass"]}}}}}
// A model file that is missing or malformed is reported once (naming the file and the fault)
// and leaves the object empty, without its "nodes"; the rest of the file still loads.
//
// A template instance stands where an OBJECT may: a copy of the template with overrides,
//   {"template": "Car", "name": "Car 1", "active": false, "layer": "Car",
//    "transform": {"position": [0, 0, 5]},           only the given keys replace the template's
//    "fields": {"CarData": {"value": 300}}}          fields of the root's first component of a type
// Templates may themselves be instances of other templates (variants).
//
// Field values follow engine::FieldCodec (engine/data/FieldCodec.h). References are paths of
// object names within the same file: in a scene from a root ("Road/Spawner 2"), in a template
// relative to its root ("Body/Wheel FL", "" or "." for the root itself); inside a template
// instance they stay relative to the instance, in the instance's "fields" they are paths of
// the scene. A reference to a component names the object holding it. {"template": "Car"}
// refers to a template's root; null refers to nothing.
//
// content/layers.json names layers: {"8": "Car", "9": "World"} or an array by layer number.

#include <string>
#include <string_view>

#include "engine/data/Templates.h"

namespace engine {

class Scene;

class SceneFile {
public:
    // SceneManager's loader: fills `scene` (objects unactivated), or leaves it empty and
    // returns false with the error.
    static bool LoadScene(std::string_view name, Scene& scene, std::string* error);
    static bool SceneExists(std::string_view name);
    // Reads a template file into `entry` under the runtime's template holder (Templates'
    // cache calls this). False, with nothing left behind, when the file is refused.
    static bool ReadTemplate(std::string_view name, Templates::Entry& entry, std::string& error);

    static std::string ScenePath(std::string_view name) { return "scenes/" + std::string(name) + ".json"; }
    static std::string TemplatePath(std::string_view name) {
        return "templates/" + std::string(name) + ".json";
    }

    // Registers LoadScene and SceneExists with SceneManager (done at program start; tests
    // that installed another loader call it again).
    static void Install();
    // Reads content/layers.json into the layer table, once per runtime (scene and template
    // loads do it on first use; the app calls it at start). Errors are logged once.
    static void ApplyLayerTable();

private:
    static inline bool layersApplied_ = false;
    static inline ClassState resetStatics{[] { layersApplied_ = false; }};
};

}  // namespace engine
