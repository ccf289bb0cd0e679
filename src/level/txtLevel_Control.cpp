#include "level/txtLevel_Control.h"

#include <string>

#include "data/GLOBAL_VALUE.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(txtLevel_Control) {}

void txtLevel_Control::Start() {
    if (auto* label = GetComponent<kp::Text>())
        label->text = "LEVEL : " + std::to_string(GLOBAL_VALUE::currentLevel());
    // The whole caption goes, canvas included, not just its label.
    kp::Destroy(transform()->root()->gameObject(), 2.5f);
}

}  // namespace KEZO
