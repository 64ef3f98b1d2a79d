/*
 * Loads textures and materials by asset name. A material starts from its defaults; its shader kind
 * is read first because it decides which other keys are allowed, and each remaining key is then
 * converted into the new object. A failure returns null and leaves a message in error, so a
 * half-read material does not reach the caller. A material's texture comes through Assets::load,
 * and defaultSky() supplies a sky without reading a file.
 */
#include "engine/render/material.h"

#include <nlohmann/json.hpp>

#include "engine/core/json_file.h"

#include <filesystem>

namespace ws {

namespace {

bool readColor(const nlohmann::json& v, Color& out, ResolveContext& ctx) {
    return Converter<Color>::fromJson(v, out, ctx);
}
bool readFloat(const nlohmann::json& v, float& out, ResolveContext& ctx) {
    return Converter<float>::fromJson(v, out, ctx);
}

} // namespace

std::shared_ptr<Asset> loadTextureAsset(const std::string& name, std::string& error) {
    auto tex = std::make_shared<Texture>();
    if (!readPng(Assets::path("textures/" + name + ".png"), tex->image, error)) return nullptr;
    return tex;
}

std::shared_ptr<Asset> loadMaterialAsset(const std::string& name, std::string& error) {
    std::string file = "materials/" + name + ".json";
    std::error_code ec;
    // Tested before parsing, so a mistyped name gets a message with both the name and the path
    // looked for. The comma expression sets error and returns null.
    if (!std::filesystem::exists(Assets::path(file), ec))
        return error = "no material named \"" + name + "\" (" + file + ")", nullptr;
    nlohmann::json doc;
    if (!readJsonFile(Assets::path(file), file, doc, error)) return nullptr;
    if (!doc.is_object()) return error = file + ": expected an object", nullptr;
    auto m = std::make_shared<Material>();
    // Has to come before the value() call below, which throws when the key holds something other
    // than a string.
    if (doc.contains("shader") && !doc["shader"].is_string())
        return error = file + ": shader: expected lit, unlit or sky", nullptr;
    std::string shader = doc.value("shader", "lit");
    if (shader == "lit")
        m->shader = ShaderKind::Lit;
    else if (shader == "unlit")
        m->shader = ShaderKind::Unlit;
    else if (shader == "sky")
        m->shader = ShaderKind::Sky;
    else
        return error = file + ": unknown shader \"" + shader + "\" (lit, unlit or sky)", nullptr;

    ResolveContext ctx;
    ctx.file = file;
    // Remembers whether the file sets fogColor. The fallback to the horizon colour must wait until
    // the loop is done, as only then has horizon been read for certain.
    bool fogColorGiven = false;
    auto& s = m->sky;
    for (auto& [key, v] : doc.items()) {
        // ok turns false for a value that cannot be read, known for a key this kind of material
        // does not take: fogDensity in a lit material stops the load.
        bool ok = true, known = true;
        // The shader was handled above, and a comment key is accepted and ignored in either kind
        // of material.
        if (key == "shader" || key == "comment") continue;
        if (m->shader != ShaderKind::Sky) {
            if (key == "color")
                ok = readColor(v, m->color, ctx);
            else if (key == "glow")
                ok = readColor(v, m->glow, ctx);
            else if (key == "textureScale")
                ok = Converter<Vec2>::fromJson(v, m->textureScale, ctx);
            else if (key == "texture") {
                if (!v.is_string())
                    ok = ctx.fail("expected a texture name");
                else {
                    std::string err;
                    // The cast gives null when loading fails and also when the asset is not a
                    // Texture; both end the load.
                    m->texture =
                        std::dynamic_pointer_cast<Texture>(Assets::load("texture", v.get<std::string>(), err));
                    if (!m->texture) ok = ctx.fail(err);
                }
            } else
                known = false;
        } else {
            if (key == "top")
                ok = readColor(v, s.top, ctx);
            else if (key == "horizon")
                ok = readColor(v, s.horizon, ctx);
            else if (key == "bottom")
                ok = readColor(v, s.bottom, ctx);
            else if (key == "sun")
                ok = readColor(v, s.sun, ctx);
            else if (key == "sunSize")
                ok = readFloat(v, s.sunSize, ctx);
            else if (key == "sunLight")
                ok = readColor(v, s.sunLight, ctx);
            else if (key == "ambientSky")
                ok = readColor(v, s.ambientSky, ctx);
            else if (key == "ambientGround")
                ok = readColor(v, s.ambientGround, ctx);
            else if (key == "fogColor")
                ok = readColor(v, s.fogColor, ctx), fogColorGiven = true;
            else if (key == "fogDensity")
                ok = readFloat(v, s.fogDensity, ctx);
            else if (key == "stars")
                ok = readFloat(v, s.stars, ctx);
            else if (key == "lamps")
                ok = readFloat(v, s.lamps, ctx);
            else if (key == "sunAngles")
                ok = Converter<Vec2>::fromJson(v, s.sunAngles, ctx), s.hasSunAngles = true;
            else
                known = false;
        }
        if (!known)
            return error = file + ": unknown key \"" + key + "\" for a " + shader + " material", nullptr;
        // Puts the file and the key in front of the converter's own message, which knows neither
        // the key nor the material.
        if (!ok) return error = file + ": " + key + ": " + ctx.error, nullptr;
    }
    // Fog that matches the horizon hides where the world ends.
    if (m->shader == ShaderKind::Sky && !fogColorGiven) s.fogColor = s.horizon;
    return m;
}

// Built on the first call and shared by all callers, so a change made through the pointer shows
// wherever this sky is used.
const std::shared_ptr<Material>& defaultSky() {
    static const std::shared_ptr<Material> sky = [] {
        auto m = std::make_shared<Material>();
        m->shader = ShaderKind::Sky;
        m->assetName = "(default sky)";
        return m;
    }();
    return sky;
}

} // namespace ws
