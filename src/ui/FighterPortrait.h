#pragma once
// Portraits drawn from a fighter's own model: the head and shoulders of the first articulated
// model below a fighter object (a template or a spawned copy), in the pose its bones hold, lit
// from the upper left and turned a little toward the viewer, on a round backdrop. Drawn on the
// CPU into a texture, so it needs no renderer and looks the same in every run. A silhouette
// fills the figure with one colour on a dimmed backdrop: the look of a locked fighter.
#include <memory>
#include <string>

#include "platform/Alias.h"
#include "platform/core/Math.h"

namespace kezo::platform {
class GameObject;
class Texture;
}  // namespace kezo::platform

namespace KEZO {

struct PortraitLook {
    int size = 128;                                // pixels, square
    kp::Color background{0.84f, 0.27f, 0.27f, 1};  // the disc behind the figure
    kp::Color ring{0.1f, 0.12f, 0.17f, 1};         // its rim
    bool silhouette = false;                       // one flat colour instead of the model's
    kp::Color silhouetteColor{0.07f, 0.08f, 0.11f, 1};
    kp::Color silhouetteBackground{0.36f, 0.39f, 0.47f, 1};
    float yawDegrees = 22;  // turn of the figure, degrees (positive: its face toward screen-left)
    // false: a texture of the same size and name left transparent, for a run nobody watches (the
    // model is still checked, so a fighter without one fails as it would).
    bool draw = true;
};

// Draws the portrait of the model below `fighter`; null, with the reason in `error`, when there
// is no articulated model with parts below it.
std::shared_ptr<kp::Texture> DrawFighterPortrait(const kp::GameObject* fighter, const PortraitLook& look,
                                                 std::string* error = nullptr);

}  // namespace KEZO
