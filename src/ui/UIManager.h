#pragma once
// The game's screen canvas: named screens of which normally one shows at a time, the full-screen
// fader that dims the picture between screens, the level-completion panel and the two buttons of
// the pick-up-and-throw variant. One canvas serves the whole run; a second one removes itself.
// When it first becomes active it also builds the character roster of the active job, which
// writes the catalogue's fighter stats into the fighter templates.
#include <memory>
#include <string>
#include <vector>

#include "data/LevelData.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/CharButtonData.h"
#include "ui/UIFader.h"

namespace KEZO {

// One named screen.
struct UI_Screen {
    std::string UI_Name;
    kp::Ref<kp::GameObject> UI_Gameobject;  // the screen's root

    static void Reflect(kp::RecordBuilder<UI_Screen>& r);
};

// A colour with 8 bits per channel (0..255), as the button colours are authored.
struct Color32 {
    int r = 255, g = 255, b = 255, a = 255;

    kp::Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    static void Reflect(kp::RecordBuilder<Color32>& r);
};

class UIManager : public kp::Component {
    KEZO_COMPONENT(UIManager)
  public:
    // The one live screen manager; null before the first is created.
    static inline kp::Ref<UIManager> instance;

    kp::Ref<UIFader> UI_fader;               // required: every ShowMenu fades it in
    std::vector<UI_Screen> UIMenus;          // in authoring order
    kp::Ref<kp::GameObject> Panel_Complete;  // carries the jingle's audio source
    kp::Ref<kp::Text> txtLevel_PanelComplete;
    kp::Ref<kp::GameObject> charBtnPrefab;     // roster button template
    kp::Ref<kp::RectTransform> CharBtn_Panel;  // the roster, a vertical grid
    std::vector<CharButtonData> charBTN_Data;  // one per roster button
    std::shared_ptr<LevelData> myLevelData;
    kp::Ref<kp::GameObject> btnPickUp;
    kp::Ref<kp::GameObject> btnThrow;
    std::vector<Color32> btnColor;  // 0: idle colour, 1: active colour of the two buttons
    bool isBtnPickup_Showed = false;
    bool isBtnThrow_Showed = false;

    // Hides the other screens and shows the one named `name`.
    void ShowMenu(const std::string& name) { ShowMenu(name, true); }
    // Shows the last screen named `name` (hiding all first when asked) and fades the fader in.
    void ShowMenu(const std::string& name, bool disableAllScreens);
    // Hides every screen named `name`.
    void CloseMenu(const std::string& name);
    // Hides every screen.
    void DisableAllScreens();
    // Root object of the first screen named `name`, or null.
    kp::GameObject* GetPanel_by_Name(const std::string& name) const;
    // Shows the completion panel with "Level " and the current level; its jingle plays 2.5 s later.
    void GameComplete();
    // Sets the pick-up-game buttons: 0 pick-up idle, 1 pick-up active, 2 throw shown; others: no change.
    void btnPickUp_Show(int _status);
    // Stops the audio source of the scene object named "Music", if there is one.
    void TurnOffMusic();
    // Forwards to the character menu's event steps (MenuSelect_Manager.StartEvent).
    void MenuSelect_StartEvent(int _index);

    // Roster container height for the job's fighters: (grid spacing + 100) x n + top padding + 100.
    void ResizeCharButtonPanel();
    // Rebuilds the roster buttons and records from the active job and writes each fighter's
    // catalogue stats into its template.
    void CharBTN_Create();
    // The display name of a fighter: NameOnGame, or else the template name without any "_P"
    // and without its first three characters.
    static std::string RosterName(const CharacterData& fighter);
    // Writes a fighter's catalogue stats into its template (health, walk, depth and jump, the
    // damage of the punch and kick combos and the jump kick).
    static void WriteStats(const CharacterData& fighter, kp::GameObject* fighterTemplate);

    // The completion panel's "next" button: hides the panel and leaves the won level.
    void btnNextLevel();

    void Awake() override;
    void Start() override;

  private:
    const Reskin_job* ActiveJob() const;
    kp::Sequence PlayCompleteJingle();
    void SetButtonColor(const kp::Ref<kp::GameObject>& button, int colorIndex);
};

}  // namespace KEZO
