/*
 * Keeps one process-wide list of enabled lights, which OnEnable fills and OnDisable and the
 * destructor empty; sun picks from it.
 */
#include "platform/render/Light.h"

#include <algorithm>

namespace kezo::platform {
namespace {

std::vector<Light*>& EnabledLights() {
    static std::vector<Light*> lights;
    return lights;
}

}  // namespace

KEZO_REGISTER(Light) {
    t.Field("lightType", &Light::type).Field("color", &Light::color).Field("intensity", &Light::intensity);
}

Light::~Light() {
    std::erase(EnabledLights(), this);
}

void Light::OnEnable() {
    auto& all = EnabledLights();
    // A repeated enable keeps the light's earlier place, so sun's choice does not change.
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void Light::OnDisable() {
    std::erase(EnabledLights(), this);
}

Light* Light::sun() {
    for (Light* l : EnabledLights())
        if (l->type == LightType::Directional && l->isActiveAndEnabled()) return l;
    return nullptr;
}

}  // namespace kezo::platform
