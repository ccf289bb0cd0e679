#pragma once
// A rotating prop: either spins about its own up axis, or swings a part about z through a list
// of waypoint angles, switching objects on and off as it reaches them.
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace KEZO {

class Rotate_Around : public kp::Component {
    KEZO_COMPONENT(Rotate_Around)
  public:
    bool isRot_From_To_Enable = false;   // waypoint mode instead of spinning
    float RotateSpeed = 100;             // degrees per second
    kp::Vec3 Rotate_Vec{0, 0, 0};        // last spin step, degrees
    kp::Ref<kp::Transform> Tran_Target;  // the swung part; its own when empty
    std::vector<float> Angles;           // waypoint z angles, degrees
    float currentAngle = 0;              // the part's z angle, degrees
    bool isLoop = false;
    int index = 0;                                  // waypoint being approached
    bool isGo_Enable = true;                        // waypoint motion running
    std::vector<kp::Ref<kp::GameObject>> Obj_hide;  // off when a run ends
    std::vector<kp::Ref<kp::GameObject>> Obj_show;  // on when a run ends
    // One per waypoint: only the one of the waypoint just reached is on.
    std::vector<kp::Ref<kp::GameObject>> Obj_Flipflop;

    // Switches every Obj_Flipflop object off, then entry `_index` on.
    void Obj_FlipFlop_Work(int _index);
    // Switches every Obj_hide object off and every Obj_show object on.
    void Obj_Work();

    void Update() override;

  private:
    kp::Transform* Target() const;
};

}  // namespace KEZO
