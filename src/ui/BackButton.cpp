/*
 * Resolves a back press by trying targets in a fixed order and stopping at the first that applies.
 * Escape, polled in Update, ends up in the same Back method that other controls can call. No state
 * is kept between presses: each one reads anew which panels are visible, so the order of the
 * checks alone decides what wins.
 */
#include "ui/BackButton.h"

#include "level/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "ui/Panel_Fly_Controler.h"
#include "ui/Panel_Settings.h"
#include "ui/Revive_Manager.h"
#include "ui/UIManager.h"
#include "ui/ViewAds_To_Unlock.h"

namespace KEZO {

namespace kp = kezo::platform;

void BackButton::Return::Reflect(kp::RecordBuilder<Return>& r) {
    r.Field("from", &Return::from).Field("to", &Return::to);
}

KEZO_REGISTER(BackButton) {
    t.Field("returns", &BackButton::returns);
    t.Method("Back", &BackButton::Back);
}

namespace {

// Tests the whole parent chain, so a panel switched on beneath a hidden canvas does not count as
// shown.
bool Shown(const kp::Ref<kp::GameObject>& g) {
    return g && g->activeInHierarchy();
}

// Closes the first open dialog; false when none is open.
bool CloseDialog() {
    if (Revive_Manager* revive = Revive_Manager::instance.get())
        if (Shown(revive->myCanvas) && Shown(revive->panel_revive)) {
            revive->btnNo_Revive();
            return true;
        }
    for (ViewAds_To_Unlock* locks : kp::FindObjectsOfType<ViewAds_To_Unlock>()) {
        if (Shown(locks->BangYesNo)) {
            locks->fncNo();
            return true;
        }
        // This notice is simply hidden, whereas the confirmation above closes through its own "no"
        // handler.
        if (Shown(locks->BangCantLoad)) {
            locks->BangCantLoad->SetActive(false);
            return true;
        }
    }
    if (Panel_Settings* settings = Panel_Settings::instance.get())
        if (Shown(settings->Panel)) {
            settings->btnClose();
            return true;
        }
    if (Panel_Fly_Controler* panels = Panel_Fly_Controler::instance.get())
        if (Shown(panels->Panel_CharAds) || Shown(panels->Panel_CharDiamond) ||
            Shown(panels->Panel_CharLevel) || Shown(panels->Panel_DiamondAds)) {
            panels->btnExit();
            return true;
        }
    return false;
}

}  // namespace

void BackButton::Update() {
    if (kp::Input::GetKeyDown(kp::KeyCode::Escape)) Back();
}

void BackButton::Back() {
    if (CloseDialog()) return;
    Panel_Fly_Controler* panels = Panel_Fly_Controler::instance.get();
    UIManager* ui = UIManager::instance.get();
    if (panels && Shown(panels->Panel_Pause)) {
        panels->btnResume();
        return;
    }
    // An undecided level ends the search here even when its HUD is hidden, so the menu table below
    // is not consulted during play.
    const GameManager* level = GameManager::instance.get();
    if (level && !level->isVictory && !level->isGameover) {
        kp::GameObject* hud = ui ? ui->GetPanel_by_Name("HUD") : nullptr;
        if (panels && hud && hud->activeInHierarchy()) panels->btnPause_Game();
        return;
    }
    if (!ui) return;
    // The first visible `from` wins, so order matters if several screens are up. By default, a
    // visible LevelSelection leads to CharacterSelection.
    for (const Return& r : returns) {
        kp::GameObject* from = ui->GetPanel_by_Name(r.from);
        if (from && from->activeInHierarchy()) {
            ui->ShowMenu(r.to);
            return;
        }
    }
}

}  // namespace KEZO
