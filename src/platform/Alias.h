#pragma once
// The short name game code uses for the engine layer: `kp::GameObject`, `kp::Ref<kp::Component>`.
namespace kezo::platform {}
namespace kp = kezo::platform;
