#include "engine/render/render_settings.h"

namespace ws {

namespace {
Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }
} // namespace

void RenderSettings::onCreate() {
    if (pendingSky_) {
        skybox = std::move(pendingSky_);
        pendingSky_.reset();
    }
    active_ = object().handleOf(this);
}

void RenderSettings::onDestroy() {
    if (active_.get() == this) active_.reset();
}

RenderSettings* RenderSettings::active() { return active_.get(); }

void RenderSettings::setSkybox(std::shared_ptr<Material> material) {
    if (auto* rs = active())
        rs->skybox = std::move(material);
    else
        pendingSky_ = std::move(material);
}

std::shared_ptr<Material> RenderSettings::skyboxInUse() {
    if (auto* rs = active(); rs && rs->skybox) return rs->skybox;
    if (pendingSky_) return pendingSky_;
    return defaultSky();
}

RenderSettings::Look RenderSettings::look() {
    Look l;
    auto sky = skyboxInUse();
    // A surface material set as the sky cannot draw one: the default sky stands in. The sky
    // stays alive in its owner (the settings, the pending slot or the default) for the frame.
    const Material& m = sky->shader == ShaderKind::Sky ? *sky : *defaultSky();
    l.sky = &m;
    RenderSettings* rs = active();
    FogMode fog = rs ? rs->fog : FogMode::Sky;
    if (fog == FogMode::Sky) {
        l.fogColor = rgb(m.sky.fogColor);
        l.fogDensity = m.sky.fogDensity;
    } else if (fog == FogMode::Custom) {
        l.fogColor = rgb(rs->fogColor);
        l.fogDensity = rs->fogDensity;
    }
    float ai = rs ? rs->ambientIntensity : 1.0f;
    if (rs && rs->ambientMode == AmbientMode::Custom) {
        l.ambientSky = rgb(rs->ambientColor) * ai;
        l.ambientGround = rgb(rs->ambientColor) * ai * 0.75f;
    } else {
        l.ambientSky = rgb(m.sky.ambientSky) * ai;
        l.ambientGround = rgb(m.sky.ambientGround) * ai;
    }
    l.sunTint = rgb(m.sky.sunLight);
    l.shadows = rs ? rs->shadows : true;
    return l;
}

} // namespace ws
