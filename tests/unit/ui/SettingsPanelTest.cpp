// The menu's settings panel: the volumes as the pause panel keeps them, and the touch controls'
// opacity and size, stored and applied to the controls (shown or hidden) and to the preview.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestSupport.h"
#include "audio/SoundManager.h"
#include "data/GLOBAL_VALUE.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/store/PersistentStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "ui/BackButton.h"
#include "ui/Panel_Settings.h"
#include "ui/TouchControlsSettings.h"
#include "ui/UIManager.h"

using namespace kezo::platform;
using KEZO::GLOBAL_VALUE;
using KEZO::Panel_Settings;
using KEZO::TouchControlsSettings;

namespace {

// On the shipped assets: the canvas is the one the game uses.
struct SettingsPanel : ::testing::Test {
    // Each test gets a new fixture object and with it its own engine, built before SetUp runs.
    kezo::testing::TestEngine engine;
    GameObject* canvas = nullptr;
    Panel_Settings* settings = nullptr;
    GameObject* controls = nullptr;

    void SetUp() override { Log::SetEcho(false); }
    void TearDown() override { Log::SetEcho(true); }
    Engine& run() { return *engine.engine; }
    static GameObject* Make(const std::string& name, GameObject* parent = nullptr) {
        GameObject* g = GameObject::Create(name);
        if (parent) g->transform()->SetParent(parent->transform(), false);
        return g;
    }

    // An ASSERT that fails in here ends only this helper, not the test that called it, so the
    // pointers after the failed one stay null.
    void BuildCanvas() {
        canvas = Instantiate(Resources::LoadTemplate("UI"));
        ASSERT_NE(canvas, nullptr);
        run().Step();
        settings = canvas->GetComponentInChildren<Panel_Settings>(true);
        ASSERT_NE(settings, nullptr);
        controls = canvas->GetComponent<KEZO::UIManager>()->GetPanel_by_Name("TouchScreenControls");
        ASSERT_NE(controls, nullptr);
    }
    // The control must exist as a child of that name, since the result of Find is used unchecked.
    Vec3 ScaleOf(const char* control) const { return controls->transform()->Find(control)->localScale(); }
    // Opacity sits on one group over all the controls, while size is applied to each control's own
    // scale.
    float ControlsAlpha() const { return controls->GetComponent<CanvasGroup>()->alpha; }
};

TEST_F(SettingsPanel, OpensWithTheStoredValuesAndClosesAgain) {
    BuildCanvas();
    // The values are stored after the canvas has woken, so the sliders can show them only if
    // btnOpen reads the store again.
    GLOBAL_VALUE::Volume_Music(0.3f);
    GLOBAL_VALUE::Volume_Voice(0.8f);
    GLOBAL_VALUE::Control_Opacity(0.6f);
    GLOBAL_VALUE::Control_Size(1.2f);
    EXPECT_FALSE(settings->Panel->activeInHierarchy());
    settings->btnOpen();
    EXPECT_TRUE(settings->Panel->activeInHierarchy());
    EXPECT_FLOAT_EQ(settings->sliderVolume_Music->value(), 0.3f);
    EXPECT_FLOAT_EQ(settings->sliderVolume_Voice->value(), 0.8f);
    EXPECT_FLOAT_EQ(settings->sliderControl_Opacity->value(), 0.6f);
    EXPECT_FLOAT_EQ(settings->sliderControl_Size->value(), 1.2f);
    EXPECT_EQ(settings->txtOpacity->text, "60%");
    EXPECT_EQ(settings->txtSize->text, "120%");
    EXPECT_FLOAT_EQ(settings->previewGroup->alpha, 0.6f);
    EXPECT_FLOAT_EQ(settings->previewButton->transform()->localScale().x, 1.2f);
    settings->btnClose();
    EXPECT_FALSE(settings->Panel->activeInHierarchy());
    // The phone's back button closes it too.
    settings->btnOpen();
    canvas->GetComponent<KEZO::BackButton>()->Back();
    EXPECT_FALSE(settings->Panel->activeInHierarchy());
}

TEST_F(SettingsPanel, TheSlidersStoreTheirValuesAndApplyThemAtOnce) {
    BuildCanvas();
    GameObject* sound = Make("SoundManager");
    sound->AddComponent<AudioSource>();
    auto* manager = sound->AddComponent<KEZO::SoundManager>();
    // Only the music source is supplied by the test; the voice source checked further down has to
    // come from the manager itself.
    manager->MusicSource = Make("Music", sound)->AddComponent<AudioSource>();
    run().Step();
    settings->btnOpen();
    TouchControlsSettings::ApplyAll();  // the stored defaults: the look as authored
    // The two baselines are read after ApplyAll, so they hold the look at the default settings,
    // and the later checks can multiply them by the chosen factors.
    const Vec3 kickScale = ScaleOf("btnKick");
    const float baseAlpha = ControlsAlpha();

    settings->sliderVolume_Music->SetValue(0.25f);
    settings->sliderVolume_Voice->SetValue(0.5f);
    EXPECT_FLOAT_EQ(GLOBAL_VALUE::Volume_Music(), 0.25f);
    EXPECT_FLOAT_EQ(GLOBAL_VALUE::Volume_Voice(), 0.5f);
    // No step runs between moving a slider and these checks, so the new volume has to reach the
    // sources within the SetValue call.
    EXPECT_FLOAT_EQ(manager->MusicSource->volume, 0.25f);
    ASSERT_NE(manager->VoiceSource, nullptr);
    EXPECT_FLOAT_EQ(manager->VoiceSource->volume, 0.5f);

    // The controls are hidden in the menu; they take the settings all the same.
    ASSERT_FALSE(controls->activeInHierarchy());
    settings->sliderControl_Opacity->SetValue(0.4f);
    settings->sliderControl_Size->SetValue(0.8f);
    EXPECT_FLOAT_EQ(GLOBAL_VALUE::Control_Opacity(), 0.4f);
    EXPECT_FLOAT_EQ(GLOBAL_VALUE::Control_Size(), 0.8f);
    // The factor applies to the authored alpha, not to whatever the group held last.
    EXPECT_FLOAT_EQ(ControlsAlpha(), baseAlpha * 0.4f);
    EXPECT_FLOAT_EQ(ScaleOf("btnKick").x, kickScale.x * 0.8f);
    // The expected value is the bare factor because the joystick is authored at scale 1; the kick
    // button is compared with its own baseline instead.
    EXPECT_FLOAT_EQ(ScaleOf("Joystick").y, 0.8f);
    EXPECT_EQ(settings->txtOpacity->text, "40%");
    EXPECT_FLOAT_EQ(settings->previewGroup->alpha, 0.4f);
    EXPECT_FLOAT_EQ(settings->previewStick->transform()->localScale().x, 0.8f);

    // A slider cannot leave the range the controls keep.
    settings->sliderControl_Opacity->SetValue(0.0f);
    EXPECT_FLOAT_EQ(GLOBAL_VALUE::Control_Opacity(), TouchControlsSettings::kMinOpacity);
}

TEST_F(SettingsPanel, ALevelsControlsComeUpWithTheStoredLook) {
    // Here the settings are stored before the canvas exists, and neither a slider nor ApplyAll is
    // used: the controls have to pick up the look themselves when they are activated. The bare
    // factors are expected because the group's alpha and both controls' scales are authored at 1.
    GLOBAL_VALUE::Control_Opacity(0.5f);
    GLOBAL_VALUE::Control_Size(1.25f);
    canvas = Instantiate(Resources::LoadTemplate("UI"));
    run().Step();
    controls = canvas->GetComponent<KEZO::UIManager>()->GetPanel_by_Name("TouchScreenControls");
    controls->SetActive(true);
    run().Step();
    EXPECT_FLOAT_EQ(ControlsAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(ScaleOf("btnPunch").x, 1.25f);
    EXPECT_FLOAT_EQ(ScaleOf("Joystick").x, 1.25f);
}

TEST_F(SettingsPanel, AControlsOwnScaleCombinesWithTheChosenSize) {
    GLOBAL_VALUE::Control_Size(1.2f);
    canvas = Instantiate(Resources::LoadTemplate("UI"));
    run().Step();
    controls = canvas->GetComponent<KEZO::UIManager>()->GetPanel_by_Name("TouchScreenControls");
    controls->SetActive(true);
    run().Step();
    Transform* punch = controls->transform()->Find("btnPunch");
    // The scale read here already includes the size factor of 1.2, so dividing by it gives back
    // the authored scale.
    const float authored = punch->localScale().x / 1.2f;
    // The button shrinks itself while held, and back: the size factor stays on top of both.
    for (float own : {0.9f, 1.0f}) {
        // This write replaces the whole scale, size factor included, as the button's own animation
        // does. With an authored scale of 1 and own 0.9 it writes 0.9, and the next step must
        // bring it to 1.08.
        punch->SetLocalScale(Vec3(authored * own));
        run().Step();
        EXPECT_NEAR(punch->localScale().x, authored * own * 1.2f, 1e-5f) << own;
        // A second step with no new write must leave the scale alone; multiplying again would turn
        // 1.08 into 1.296.
        run().Step();
        EXPECT_NEAR(punch->localScale().x, authored * own * 1.2f, 1e-5f) << "not again: " << own;
    }
}

TEST_F(SettingsPanel, StoredValuesOutOfRangeAreHeldToItWhereApplied) {
    struct Case {
        float stored, opacity, size;
    };
    // One stored number serves for both settings, whose ranges differ: 5 is cut to 1 for opacity
    // and 1.3 for size, and -1 is raised to 0.2 and 0.75. NaN fails every ordered comparison, so
    // plain limits need not catch it; both settings must fall back to 1.
    for (const Case& c : {Case{5.0f, 1.0f, 1.3f}, Case{-1.0f, 0.2f, 0.75f},
                          Case{std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f}}) {
        GLOBAL_VALUE::Control_Opacity(c.stored);
        GLOBAL_VALUE::Control_Size(c.stored);
        EXPECT_FLOAT_EQ(TouchControlsSettings::Opacity(), c.opacity) << c.stored;
        EXPECT_FLOAT_EQ(TouchControlsSettings::Size(), c.size) << c.stored;
    }
}

}  // namespace
