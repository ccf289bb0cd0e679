#pragma once
// The level-selection screen: one button per level of the active job, open up to the stored
// level reached, locked beyond it. Built each time the screen object first becomes active.
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class UILevelSelection : public kp::Component {
    KEZO_COMPONENT(UILevelSelection)
  public:
    // The selection screen created last.
    static inline kp::Ref<UILevelSelection> instance;

    kp::Ref<kp::Transform> btnLevel_parent;  // holds the buttons
    kp::Ref<kp::GameObject> btnLevel_prefabs;
    int levelTotal = 0;  // NumberLevel of the active job
    int levelReach = 0;  // the stored level reached, read with levelTotal

    // Replaces the buttons under btnLevel_parent with one per level of the active job.
    void BuildButtons();

    void Awake() override;
    void Start() override;
};

}  // namespace KEZO
