#pragma once
// The part of the screen the fight may use: the screen less the strips that the HUD panels, the
// touch controls and the banner take. It is read from the scene's own rectangles each time it is
// asked for, so it follows their layout at every screen shape.
//
// Each item of the shown "HUD" and "TouchScreenControls" screens (a direct child of the screen,
// or, for a child stretched over the whole screen, each of its own children) takes a strip from
// the side it is anchored to: anchored at the top, a strip along the top down to its lowest edge;
// at the left (bottom-left, left middle), a strip along the left side out to its right edge; at
// the right likewise; at the bottom centre, a strip along the bottom up to its top edge. Items
// anchored at the centre of the screen (cards and hints that come and go) take nothing. An item's
// rectangle is the union of the drawn rectangles (images, texts) of it and its descendants that
// are shown. A banner takes a strip along the edge it sits at.
//
// The HUD's and the controls' strips are kept between calls and worked out again only when the
// screen's size, the UI manager or its two screens, or anything that hangs from a UI rectangle
// has changed since (Transform::watchedChanges: a write to a pose, a rectangle's values, an
// object shown or hidden, a component or child added or removed); the banner is looked at on
// every call.
#include <optional>
#include <span>
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Math.h"
#include "platform/render/CameraMath.h"

namespace kezo::platform {
class RectTransform;
}

namespace KEZO {

enum class ScreenSide { Top, Bottom, Left, Right };

// A rectangle on screen (pixels, origin bottom-left) that the fight should stay clear of, and the
// side of the screen whose strip it takes.
struct ScreenObstacle {
    kp::ScreenRect rect;
    ScreenSide side = ScreenSide::Bottom;
};

class PlayableArea {
  public:
    // The playable rectangle of a screen `screen` pixels big once every obstacle's strip is taken
    // off; width or height 0 when the strips meet.
    static kp::ScreenRect Compute(const kp::Vec2& screen, std::span<const ScreenObstacle> obstacles);
    // The side an item anchored between `anchorMin` and `anchorMax` (fractions of its screen)
    // takes a strip from; nullopt for items anchored at the centre or stretched over all of it.
    static std::optional<ScreenSide> SideOf(const kp::Vec2& anchorMin, const kp::Vec2& anchorMax);
    // The obstacles of the current scene: the items of the "HUD" and "TouchScreenControls"
    // screens while those are shown, and the banner when one is on screen. With `reserveBanner`,
    // a screen without a banner keeps the room a bottom banner would take, so the picture does
    // not jump when one arrives. The list is kept here and holds until the next call.
    static const std::vector<ScreenObstacle>& SceneObstacles(bool reserveBanner);
    // Compute() on the current screen with SceneObstacles().
    static kp::ScreenRect Current(bool reserveBanner);
    // The same worked out afresh from the scene, ignoring the strips kept from an earlier call.
    static kp::ScreenRect WorkOut(bool reserveBanner);

  private:
    static void ItemObstacles(std::vector<ScreenObstacle>& out);
    static void AddBanner(bool reserveBanner, std::vector<ScreenObstacle>& out);
    static void AddItems(kp::RectTransform* screen, std::vector<ScreenObstacle>& out);
};

}  // namespace KEZO
