#pragma once
// A portrait image drawn from a fighter's model (FighterPortrait) in place of the shared pawn
// icon. On a roster button it shows the button's fighter, as a silhouette with its name beside it
// while the fighter is locked, and redraws when the lock changes; with no roster button it shows
// `subject` when one is set (the boss card), else the fighter being played (the chosen template,
// else the scene's fighter), as the HUD does.
#include <string>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/FighterPortrait.h"

namespace KEZO {

class UICharSelectionPortrait;

class UIFighterPortrait : public kp::Component {
    KEZO_COMPONENT(UIFighterPortrait)
  public:
    kp::Ref<kp::Image> image;                       // shows the portrait (this object's when empty)
    kp::Ref<kp::GameObject> pawn;                   // the stand-in icon, hidden once a portrait shows
    kp::Ref<UICharSelectionPortrait> rosterButton;  // the fighter and its lock; empty: the played fighter
    kp::Ref<kp::GameObject> subject;  // without a roster button: who to draw (empty: the played fighter)
    kp::Ref<kp::Text> lockedName;     // the name shown beside a locked fighter
    int size = 128;                   // pixels of the drawn portrait
    kp::Color background{0.84f, 0.27f, 0.27f, 1};  // the disc behind an open fighter

    // The fighter the portrait shows now, or null.
    kp::GameObject* Fighter() const;
    // Whether it shows the fighter locked.
    bool Locked() const;
    // Draws the portrait again for the current fighter and lock.
    void Refresh();
    // The fighter drawn last (its name) and whether as a silhouette.
    const std::string& drawnFighter() const { return drawn_; }
    bool drawnLocked() const { return drawnLocked_; }

    void Start() override;
    void Update() override;

  private:
    std::string drawn_;
    bool drawnLocked_ = false;
    bool failed_ = false;      // the fighter had no model: said once, not tried every frame
    bool drawnBlank_ = false;  // left transparent: the screen showed nothing then
};

}  // namespace KEZO
