#include "ui/Revive_Manager.h"

#include "ads/Advertisements.h"
#include "level/GameManager.h"
#include "platform/core/GameObject.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(Revive_Manager) {
    t.Field("PlayerName", &Revive_Manager::PlayerName);
    t.Field("PlayerObj", &Revive_Manager::PlayerObj);
    t.Field("revivePos", &Revive_Manager::revivePos);
    t.Field("myCanvas", &Revive_Manager::myCanvas);
    t.Field("panel_revive", &Revive_Manager::panel_revive);
    t.Field("panel_select_pos", &Revive_Manager::panel_select_pos);
    t.Field("Revive_Times", &Revive_Manager::Revive_Times);
    t.Field("txtCount", &Revive_Manager::txtCount);
    t.Field("CountMax", &Revive_Manager::CountMax);
    t.Field("Count", &Revive_Manager::Count);
    t.Method("GameOver", &Revive_Manager::GameOver);
    t.Method("btnNo_Revive", &Revive_Manager::btnNo_Revive);
}

void Revive_Manager::Awake() {
    instance = this;
}

void Revive_Manager::Start() {
    Revive_Times = 1;
}

void Revive_Manager::GameOver() {
    if (Revive_Times <= 0) {
        btnNo_Revive();
        return;
    }
    Revive_Times -= 1;
    if (myCanvas) myCanvas->SetActive(true);
    if (panel_revive) panel_revive->SetActive(true);
    if (panel_select_pos) panel_select_pos->SetActive(false);
    Count = CountMax;
    StopSequence(countdown_);
    countdown_ = StartSequence(Countdown());
}

kp::Sequence Revive_Manager::Countdown() {
    co_await kp::Seconds(0.1f);
    // The label sits on the offer panel: hiding the panel (after a watched advertisement) ends it.
    while (txtCount && txtCount->gameObject()->activeInHierarchy()) {
        Count -= 1;
        txtCount->text = std::to_string(Count);
        if (Count <= 0) {
            btnNo_Revive();
            co_return;
        }
        co_await kp::Seconds(1.0f);
    }
}

void Revive_Manager::btnNo_Revive() {
    if (myCanvas) myCanvas->SetActive(false);
    Revive_Times = 1;
    Advertisements::Instance().ShowInterstitial();
    if (GameManager::instance) GameManager::instance->StartReStartLevel();
}

}  // namespace KEZO
