#pragma once
// The character menu: its designer-wired event steps (step 0 when the menu starts, step 2 when a
// fighter is picked), a demo model per roster entry that only plays animations, and the stat bars
// of the fighter shown.
#include <string>
#include <vector>

#include "level/EventSteps.h"
#include "platform/Alias.h"
#include "platform/anim/Animator.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "ui/CharButtonData.h"

namespace KEZO {

class MenuSelect_Manager : public EventSteps {
    KEZO_COMPONENT(MenuSelect_Manager)
  public:
    // The menu of the current scene; set at creation.
    static inline kp::Ref<MenuSelect_Manager> instance;

    std::vector<CharButtonData> charButtonData;          // the roster records, from the screen manager
    std::string PlayerName_UICharSelection;              // template name of the picked fighter
    std::vector<kp::Ref<kp::GameObject>> charDemo_List;  // in roster order
    int index_CurrentCharDemo = 0;
    kp::Ref<kp::Animator> aniCurrentChar;
    kp::Ref<kp::Text> txtCharName;
    kp::Ref<kp::Slider> sld_HP;  // 0..1
    kp::Ref<kp::Slider> sld_power;
    kp::Ref<kp::Slider> sld_speed;
    kp::Ref<kp::Slider> sld_jump;
    int maxHP = 30;          // health that fills the bar
    int maxPower = 5;        // power that fills the bar
    float maxSpeed = 3.0f;   // walk speed (units per second) that fills the bar
    float maxJump = 15.0f;   // jump force that fills the bar
    float timeDelay = 1.0f;  // seconds, for StartEvent_TimeDelay

    // After 1, 2, 3 or timeDelay seconds of game time, StartEvent(_index).
    void StartEvent_Delay1s(int _index) { StartEventAfter(_index, 1.0f); }
    void StartEvent_Delay2s(int _index) { StartEventAfter(_index, 2.0f); }
    void StartEvent_Delay3s(int _index) { StartEventAfter(_index, 3.0f); }
    void StartEvent_TimeDelay(int _index) { StartEventAfter(_index, timeDelay); }
    void Set_TimeDelay(float seconds) { timeDelay = seconds; }
    // Takes the roster records of the screen manager.
    void Init_CharDemo();
    // Makes one demo model per roster record under this object; only the first stays shown.
    void Create_CharDemo();
    // Shows the demo model of the picked fighter and takes its animator.
    void Show_CharDemo_Selected();
    // Hides every demo model.
    void Hide_AllCharDemo();
    // Sets a trigger on the animator of the demo model shown.
    void SetAni_Trigger(const std::string& trigger);
    // Name and stat bars of the demo model shown.
    void Show_CharParameter();
    // Strips a fighter copy down to a model that only plays animations.
    void ReskinPlayer(kp::GameObject* model);

    void Awake() override;
    void Start() override;

  protected:
    const char* NotePrefix() const override { return "MenuSelect_Manager: "; }

  private:
    kp::Sequence ShowDemosNextFrame(kp::Ref<kp::GameObject> holder);
};

}  // namespace KEZO
