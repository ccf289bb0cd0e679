#pragma once
// The scene's light. The renderer lights with one directional light: the first enabled one, in
// the order they were enabled; it shines along its object's forward (+Z).
#include <vector>

#include "platform/core/Component.h"

namespace kezo::platform {

enum class LightType { Spot = 0, Directional = 1, Point = 2 };

class Light : public Component {
    KEZO_COMPONENT(Light)
  public:
    LightType type = LightType::Directional;  // only directional lights light the scene
    Color color{1.0f, 0.96f, 0.84f, 1};
    float intensity = 1.0f;

    Light() = default;
    Light(const Light& other) = default;
    ~Light() override;

    // The directional light the renderer uses, or nullptr (then only ambient light shows).
    static Light* sun();

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace kezo::platform

KEZO_ENUM_NAMES(kezo::platform::LightType, {"Spot", 0}, {"Directional", 1}, {"Point", 2})
