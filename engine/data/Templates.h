#pragma once
// Object templates: "content/templates/NAME.json" read on first use into a complete object
// hierarchy that is kept, one copy per template, under the runtime's inactive template holder
// (so a template never runs hooks), until the runtime is torn down. Game code copies them
// with Object::Instantiate:
//
//   if (GameObject* car = Templates::Load("Car")) Object::Instantiate(car, spawnPoint, rotation);

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {

class Templates {
public:
    // The template's root object; null, with one error logged, when the template is missing
    // or its file is malformed.
    static GameObject* Load(std::string_view name);
    // The same without logging: null with the reason in `error`.
    static GameObject* Find(std::string_view name, std::string& error);

    // For the scene loader: a template as it was read. `reading` is true while its own file is
    // being read (a reference to it from inside may then see the root before it is complete).
    struct Entry {
        Ref<GameObject> root;
        std::shared_ptr<const nlohmann::json> description;
        bool reading = false;
    };
    static const Entry* Acquire(std::string_view name, std::string& error);

private:
    static std::map<std::string, Entry, std::less<>>& Cache();
    static inline ClassState resetStatics{[] { Cache().clear(); }};
};

}  // namespace engine
