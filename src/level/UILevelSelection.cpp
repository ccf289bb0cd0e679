/*
 * Start calls BuildButtons, which reads the level count from Master and the level reached from the
 * store, empties the parent and fills it with numbered buttons. It can be called again to rebuild
 * the list, since both numbers are read anew each time. Missing references are logged and end the
 * build before the old buttons are removed.
 */
#include "level/UILevelSelection.h"

#include "data/GLOBAL_VALUE.h"
#include "data/Master.h"
#include "level/UILevelbutton.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(UILevelSelection) {
    t.Field("btnLevel_parent", &UILevelSelection::btnLevel_parent);
    t.Field("btnLevel_prefabs", &UILevelSelection::btnLevel_prefabs);
    t.Field("levelTotal", &UILevelSelection::levelTotal);
    t.Field("levelReach", &UILevelSelection::levelReach);
}

void UILevelSelection::Awake() {
    instance = this;
}

void UILevelSelection::Start() {
    BuildButtons();
}

void UILevelSelection::BuildButtons() {
    if (!Master::instance) {
        kp::Log::Error("UILevelSelection: no Master in the scene; the level buttons need the active job");
        return;
    }
    levelTotal = Master::instance->myReskin_job.myReskin_Job_Setting.NumberLevel;
    levelReach = GLOBAL_VALUE::levelReach();
    if (!btnLevel_parent || !btnLevel_prefabs) {
        kp::Log::Error("UILevelSelection on " + name() +
                       ": btnLevel_parent and btnLevel_prefabs must be set");
        return;
    }
    for (kp::Transform* child : btnLevel_parent->children())
        kp::Destroy(child->gameObject());
    for (int n = 1; n <= levelTotal; ++n) {
        kp::GameObject* copy = kp::Instantiate(btnLevel_prefabs.get(), btnLevel_parent.get());
        auto* button = copy ? copy->GetComponent<UILevelbutton>() : nullptr;
        if (!button) {
            kp::Log::Error("UILevelSelection: btnLevel_prefabs has no UILevelbutton");
            // Ends the build, since the remaining copies would come from the same template.
            return;
        }
        button->level = n;
        // With 10 levels and level 4 reached, buttons 1 to 4 are open and 5 to 10 locked.
        button->SetLocked(n > levelReach);
    }
}

}  // namespace KEZO
