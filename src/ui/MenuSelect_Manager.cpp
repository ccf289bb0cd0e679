/*
 * Runs the character menu: builds animation-only copies of the roster fighters, switches between
 * them and shows the stats of the chosen one. Init_CharDemo must fetch the roster before
 * Create_CharDemo builds from it. To change fighter, the picked name goes into
 * PlayerName_UICharSelection, Hide_AllCharDemo clears the stage and Show_CharDemo_Selected sets
 * the index and the animator, which Show_CharParameter and SetAni_Trigger then use. The demo list
 * and the roster share one order, so a single index serves both.
 */
#include "ui/MenuSelect_Manager.h"

#include "audio/SoundManager.h"
#include "data/UnitState.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "player/CharDemo_AniScript.h"
#include "player/HealthSystem.h"
#include "player/PlayerCombat.h"
#include "player/PlayerMovement.h"
#include "player/UnitAnimator.h"
#include "ui/UIManager.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(MenuSelect_Manager) {
    ReflectEventSteps(t);
    t.Field("PlayerName_UICharSelection", &MenuSelect_Manager::PlayerName_UICharSelection);
    t.Field("index_CurrentCharDemo", &MenuSelect_Manager::index_CurrentCharDemo);
    t.Field("txtCharName", &MenuSelect_Manager::txtCharName);
    t.Field("sld_HP", &MenuSelect_Manager::sld_HP);
    t.Field("sld_power", &MenuSelect_Manager::sld_power);
    t.Field("sld_speed", &MenuSelect_Manager::sld_speed);
    t.Field("sld_jump", &MenuSelect_Manager::sld_jump);
    t.Field("maxHP", &MenuSelect_Manager::maxHP);
    t.Field("maxPower", &MenuSelect_Manager::maxPower);
    t.Field("maxSpeed", &MenuSelect_Manager::maxSpeed);
    t.Field("maxJump", &MenuSelect_Manager::maxJump);
    t.Field("timeDelay", &MenuSelect_Manager::timeDelay);
    t.Method("StartEvent_Delay1s", &MenuSelect_Manager::StartEvent_Delay1s);
    t.Method("StartEvent_Delay2s", &MenuSelect_Manager::StartEvent_Delay2s);
    t.Method("StartEvent_Delay3s", &MenuSelect_Manager::StartEvent_Delay3s);
    t.Method("StartEvent_TimeDelay", &MenuSelect_Manager::StartEvent_TimeDelay);
    t.Method("Set_TimeDelay", &MenuSelect_Manager::Set_TimeDelay);
    t.Method("Init_CharDemo", &MenuSelect_Manager::Init_CharDemo);
    t.Method("Create_CharDemo", &MenuSelect_Manager::Create_CharDemo);
    t.Method("Show_CharDemo_Selected", &MenuSelect_Manager::Show_CharDemo_Selected);
    t.Method("Hide_AllCharDemo", &MenuSelect_Manager::Hide_AllCharDemo);
    t.Method("SetAni_Trigger", &MenuSelect_Manager::SetAni_Trigger);
    t.Method("Show_CharParameter", &MenuSelect_Manager::Show_CharParameter);
    t.Method("ReskinPlayer", &MenuSelect_Manager::ReskinPlayer);
}

namespace {
const std::string kClone = "(Clone)";

// Removes each occurrence of the suffix, so "Hero(Clone)(Clone)" becomes "Hero". The demo models
// need the bare template name because Show_CharDemo_Selected compares it with the picked name.
std::string WithoutClone(std::string name) {
    for (size_t at = name.find(kClone); at != std::string::npos; at = name.find(kClone))
        name.erase(at, kClone.size());
    return name;
}

// Takes the components from the model object itself and not from its children, unlike the
// UnitAnimator search in ReskinPlayer.
template <class T>
void RemoveAll(kp::GameObject* model) {
    for (T* c : model->GetComponents<T>())
        kp::Destroy(c);
}

void SetBar(const kp::Ref<kp::Slider>& bar, float value, float full) {
    // A value of 15 with a full mark of 30 gives 0.5. A full mark of zero gives an empty bar
    // instead of a division by zero. Callers convert whole numbers to float first, as 15 / 30 in
    // integers would be 0.
    if (bar) bar->SetValue(full != 0 ? value / full : 0.0f);
}
}  // namespace

void MenuSelect_Manager::Awake() {
    instance = this;
}

void MenuSelect_Manager::Start() {
    StartEvent(0);
    if (SoundManager::instance) SoundManager::instance->PlaySoundMenu();
}

void MenuSelect_Manager::Init_CharDemo() {
    // Without a screen manager the records already held stay as they are.
    if (UIManager::instance) charButtonData = UIManager::instance->charBTN_Data;
}

void MenuSelect_Manager::Create_CharDemo() {
    charDemo_List.clear();
    // The copies are made under a holder that is off until the next frame: the fighter parts
    // that ReskinPlayer removes then never wake, subscribe to input or join the physics.
    kp::GameObject* holder = kp::GameObject::Create("CharDemos");
    holder->SetActive(false);
    holder->transform()->SetParent(transform(), false);
    for (size_t i = 0; i < charButtonData.size(); ++i) {
        const CharButtonData& record = charButtonData[i];
        if (!record.playerPrefabs) {
            kp::Log::Error("MenuSelect_Manager: roster entry " + std::to_string(i) + " (" + record.Textname +
                           ") has no fighter template");
            charDemo_List.emplace_back();  // keeps the list in roster order
            continue;
        }
        kp::GameObject* model = kp::Instantiate(record.playerPrefabs.get(), holder->transform());
        // Drops whatever offset and turn the template carried, so that the models all stand on the
        // same spot under the holder.
        model->transform()->SetLocalPosition({0, 0, 0});
        model->transform()->SetLocalRotation(kp::IdentityQuat());
        model->SetName(WithoutClone(model->name()));
        ReskinPlayer(model);
        // The holder is still off, so this sets only the model's own state; once the holder comes
        // on, the first model appears and the others stay hidden.
        model->SetActive(i == 0);
        charDemo_List.emplace_back(model);
    }
    aniCurrentChar = nullptr;
    // If the first record had no template, the front entry is empty, no animator is taken and
    // SetAni_Trigger does nothing until a fighter is picked.
    if (!charDemo_List.empty() && charDemo_List.front())
        aniCurrentChar = charDemo_List.front()->GetComponentInChildren<kp::Animator>(true);
    index_CurrentCharDemo = 0;
    StartSequence(ShowDemosNextFrame(holder));
}

kp::Sequence MenuSelect_Manager::ShowDemosNextFrame(kp::Ref<kp::GameObject> holder) {
    co_await kp::NextFrame();
    // The holder is checked after the wait because it may have been destroyed in the meantime, for
    // example with the menu.
    if (holder) holder->SetActive(true);
}

void MenuSelect_Manager::ReskinPlayer(kp::GameObject* model) {
    if (!model) return;
    RemoveAll<HealthSystem>(model);
    RemoveAll<PlayerMovement>(model);
    RemoveAll<PlayerCombat>(model);
    RemoveAll<UnitState>(model);
    RemoveAll<kp::Rigidbody>(model);
    RemoveAll<kp::CapsuleCollider>(model);
    // Passing true includes inactive objects; the copy sits under a holder that is off, so a
    // search limited to active ones could miss its parts.
    for (UnitAnimator* bridge : model->GetComponentsInChildren<UnitAnimator>(true))
        kp::Destroy(bridge);
    // The script goes on the object that carries the animator, which may be a child of the model.
    // The check keeps a second call on the same model from adding another.
    if (kp::Animator* animator = model->GetComponentInChildren<kp::Animator>(true))
        if (!animator->GetComponent<CharDemo_AniScript>())
            animator->gameObject()->AddComponent<CharDemo_AniScript>();
}

void MenuSelect_Manager::Show_CharDemo_Selected() {
    for (size_t i = 0; i < charDemo_List.size(); ++i) {
        kp::GameObject* model = charDemo_List[i].get();
        // Empty entries are skipped and the first matching name wins. With no match, the index,
        // the animator and the visible model stay unchanged. The other models are not hidden here,
        // so Hide_AllCharDemo has to come first.
        if (!model || model->name() != PlayerName_UICharSelection) continue;
        index_CurrentCharDemo = static_cast<int>(i);
        model->SetActive(true);
        aniCurrentChar = model->GetComponentInChildren<kp::Animator>(true);
        return;
    }
}

void MenuSelect_Manager::Hide_AllCharDemo() {
    for (const kp::Ref<kp::GameObject>& model : charDemo_List)
        if (model) model->SetActive(false);
}

void MenuSelect_Manager::SetAni_Trigger(const std::string& trigger) {
    if (aniCurrentChar) aniCurrentChar->SetTrigger(trigger);
}

void MenuSelect_Manager::Show_CharParameter() {
    // The index starts at 0 even when the roster is empty, so the upper bound is needed as well as
    // the lower one.
    if (index_CurrentCharDemo < 0 || index_CurrentCharDemo >= static_cast<int>(charButtonData.size())) return;
    const CharButtonData& record = charButtonData[static_cast<size_t>(index_CurrentCharDemo)];
    if (txtCharName) txtCharName->text = record.Textname;
    SetBar(sld_HP, static_cast<float>(record.HP), static_cast<float>(maxHP));
    SetBar(sld_power, static_cast<float>(record.Power), static_cast<float>(maxPower));
    SetBar(sld_speed, record.WalkSpeed, maxSpeed);
    SetBar(sld_jump, record.Jump, maxJump);
}

}  // namespace KEZO
