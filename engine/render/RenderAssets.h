#pragma once
// Render assets in scene files, and names for them. Fields holding meshes, materials,
// textures and shaders are written in scene files as:
//   mesh:     a registered name, or {"primitive":"box","size":[2,1.5,4.5],"subdivisions":4}
//             (box, cylinder, sphere, plane, quad; see MakeMesh)
//   material: a registered name, or {"shader":"CarPaint","color":[1,0,0],"color2":"#ffffff",
//             "texture":"textures/car.png","textureScale":[1,1],"textureOffset":[0,0],
//             "colors":{...},"vectors":{...},"floats":{...},"textures":{...},"keywords":[...],
//             "renderQueue":3000}
//   texture:  an image path under content/, a built-in ("white", "black", "gray", "particle"),
//             or {"renderTexture":"name","width":256,"height":256,"depth":24,"filter":1} —
//             render textures are shared by name, so a camera and a material can meet on one.
//   shader:   a shader name.
// Identical inline descriptions give one shared asset (so their renderers draw together).

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/data/FieldCodec.h"

namespace engine {

class Mesh;
class Material;
class Shader;
class Texture;
class Texture2D;
class RenderTexture;

class RenderAssets {
public:
    static void RegisterMesh(const std::string& name, std::shared_ptr<Mesh> mesh);
    static void RegisterMaterial(const std::string& name, std::shared_ptr<Material> material);
    static std::shared_ptr<Mesh> FindMesh(const std::string& name);
    static std::shared_ptr<Material> FindMaterial(const std::string& name);
    static std::shared_ptr<RenderTexture> FindRenderTexture(const std::string& name);

    // From a description as above; null with `error` set when it does not describe one.
    // `contentPath` turns content-relative file names into paths (identity when null).
    static std::shared_ptr<Mesh> MakeMesh(const nlohmann::json& j, std::string& error);
    static std::shared_ptr<Material> MakeMaterial(const nlohmann::json& j, LoadContext* ctx,
                                                  std::string& error);
    static std::shared_ptr<Texture> MakeTexture(const nlohmann::json& j, LoadContext* ctx,
                                                std::string& error);
};

namespace detail {
template <class T, class Make>
struct AssetCodec {
    static bool Read(const nlohmann::json& j, std::shared_ptr<T>& v, LoadContext& ctx, std::string& error) {
        if (j.is_null()) {
            v = nullptr;
            return true;
        }
        v = Make::Run(j, ctx, error);
        if (v) RememberAssetSource(v, j);
        return v != nullptr;
    }
    static nlohmann::json Write(const std::shared_ptr<T>& v);
    static void Copy(const std::shared_ptr<T>& s, std::shared_ptr<T>& d, const CloneMap&) { d = s; }
};
struct MakeMeshFn {
    static std::shared_ptr<Mesh> Run(const nlohmann::json& j, LoadContext&, std::string& e);
};
struct MakeMaterialFn {
    static std::shared_ptr<Material> Run(const nlohmann::json& j, LoadContext& c, std::string& e);
};
struct MakeTextureFn {
    static std::shared_ptr<Texture> Run(const nlohmann::json& j, LoadContext& c, std::string& e);
};
struct MakeTexture2DFn {
    static std::shared_ptr<Texture2D> Run(const nlohmann::json& j, LoadContext& c, std::string& e);
};
struct MakeRenderTextureFn {
    static std::shared_ptr<RenderTexture> Run(const nlohmann::json& j, LoadContext& c, std::string& e);
};
struct MakeShaderFn {
    static std::shared_ptr<Shader> Run(const nlohmann::json& j, LoadContext& c, std::string& e);
};
nlohmann::json AssetName(const Object* o);
template <class T, class Make>
nlohmann::json AssetCodec<T, Make>::Write(const std::shared_ptr<T>& v) {
    if (auto source = AssetSource(v.get())) return *source;
    return AssetName(v.get());
}
}  // namespace detail

template <>
struct FieldCodec<std::shared_ptr<Mesh>> : detail::AssetCodec<Mesh, detail::MakeMeshFn> {};
template <>
struct FieldCodec<std::shared_ptr<Material>> : detail::AssetCodec<Material, detail::MakeMaterialFn> {};
template <>
struct FieldCodec<std::shared_ptr<Texture>> : detail::AssetCodec<Texture, detail::MakeTextureFn> {};
template <>
struct FieldCodec<std::shared_ptr<Texture2D>> : detail::AssetCodec<Texture2D, detail::MakeTexture2DFn> {};
template <>
struct FieldCodec<std::shared_ptr<RenderTexture>>
    : detail::AssetCodec<RenderTexture, detail::MakeRenderTextureFn> {};
template <>
struct FieldCodec<std::shared_ptr<Shader>> : detail::AssetCodec<Shader, detail::MakeShaderFn> {};

}  // namespace engine
