/*
 * Checks each frame which fighter is due and whether it is locked, and redraws only when that
 * differs from the last drawing. Fighter and Locked work out the current state, Refresh notes it
 * in drawn_ and drawnLocked_, and Update compares the two. After a failed drawing, failed_ holds
 * back further tries until Update sees a change.
 */
#include "ui/UIFighterPortrait.h"

#include <memory>

#include "data/GlobalPlayerData.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"
#include "platform/ui/Sprite.h"
#include "player/PlayerCombat.h"
#include "ui/UICharSelectionPortrait.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(UIFighterPortrait) {
    t.Field("image", &UIFighterPortrait::image);
    t.Field("pawn", &UIFighterPortrait::pawn);
    t.Field("rosterButton", &UIFighterPortrait::rosterButton);
    t.Field("subject", &UIFighterPortrait::subject);
    t.Field("lockedName", &UIFighterPortrait::lockedName);
    t.Field("size", &UIFighterPortrait::size);
    t.Field("background", &UIFighterPortrait::background);
    t.Method("Refresh", &UIFighterPortrait::Refresh);
}

kp::GameObject* UIFighterPortrait::Fighter() const {
    if (rosterButton) {
        // The template may be held by another portrait named in myUIChar, which is where UIManager
        // puts it.
        const UICharSelectionPortrait* receiver =
            rosterButton->myUIChar ? rosterButton->myUIChar.get() : rosterButton.get();
        return receiver->PlayerPrefab.get();
    }
    if (subject) return subject.get();
    if (GlobalPlayerData::Player1Prefab) return GlobalPlayerData::Player1Prefab.get();
    return PlayerCombat::instance ? PlayerCombat::instance->gameObject() : nullptr;
}

bool UIFighterPortrait::Locked() const {
    return rosterButton && rosterButton->lockStatus != UICharSelectionPortrait::LockStatus::noLock;
}

void UIFighterPortrait::Start() {
    if (!image) image = GetComponent<kp::Image>();
    Refresh();
}

void UIFighterPortrait::Update() {
    const kp::GameObject* fighter = Fighter();
    // Fighters are told apart by name alone, so another template of the same name causes no
    // redraw.
    const std::string name = fighter ? fighter->name() : std::string();
    // A portrait left blank while nothing was seen is drawn once something is.
    if (name != drawn_ || Locked() != drawnLocked_ || (drawnBlank_ && kp::Screen::drawsPictures())) {
        // Without this reset, one fighter that could not be drawn would block the next one too.
        failed_ = false;
        Refresh();
    }
    if (lockedName) {
        lockedName->gameObject()->SetActive(Locked());
        // Copied from the roster button's own label, which ShowLock hides while the fighter is
        // locked.
        if (rosterButton && rosterButton->Textname) lockedName->text = rosterButton->Textname->text;
    }
}

void UIFighterPortrait::Refresh() {
    const kp::GameObject* fighter = Fighter();
    // Noted before the early return, so that Update does not take the same fighter for a new one
    // when nothing could be drawn.
    drawn_ = fighter ? fighter->name() : std::string();
    drawnLocked_ = Locked();
    if (!image || !fighter || failed_) return;
    PortraitLook look;
    look.size = size;
    look.background = background;
    look.silhouette = drawnLocked_;
    look.draw = kp::Screen::drawsPictures();
    drawnBlank_ = !look.draw;
    std::string error;
    std::shared_ptr<kp::Texture> texture = DrawFighterPortrait(fighter, look, &error);
    if (!texture) {
        failed_ = true;
        kp::Log::Warning("UIFighterPortrait on '" + name() + "': " + error + "; the icon stays");
        return;
    }
    image->overrideSprite = std::make_shared<kp::Sprite>(texture);
    image->color = {1, 1, 1, 1};
    if (pawn) pawn->SetActive(false);
}

}  // namespace KEZO
