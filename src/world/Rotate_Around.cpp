/*
 * Runs one of two motions each frame, chosen by isRot_From_To_Enable: a steady spin about y, or a
 * walk through the z angles in Angles. In the walk, index names the waypoint being approached, and
 * arriving there switches objects, moves index on and, after the last one, either wraps round or
 * ends the run. Both motions share the same frame step and finish by refreshing currentAngle.
 */
#include "world/Rotate_Around.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace KEZO {

namespace kp = kezo::platform;

namespace {
constexpr float kReachedDegrees = 2.0f;
}  // namespace

KEZO_REGISTER(Rotate_Around) {
    t.Field("isRot_From_To_Enable", &Rotate_Around::isRot_From_To_Enable);
    t.Field("RotateSpeed", &Rotate_Around::RotateSpeed);
    t.Field("Rotate_Vec", &Rotate_Around::Rotate_Vec);
    t.Field("Tran_Target", &Rotate_Around::Tran_Target);
    t.Field("Angles", &Rotate_Around::Angles);
    t.Field("currentAngle", &Rotate_Around::currentAngle);
    t.Field("isLoop", &Rotate_Around::isLoop);
    t.Field("index", &Rotate_Around::index);
    t.Field("isGo_Enable", &Rotate_Around::isGo_Enable);
    t.Field("Obj_hide", &Rotate_Around::Obj_hide);
    t.Field("Obj_show", &Rotate_Around::Obj_show);
    t.Field("Obj_Flipflop", &Rotate_Around::Obj_Flipflop);
    t.Method("Obj_FlipFlop_Work", &Rotate_Around::Obj_FlipFlop_Work);
    t.Method("Obj_Work", &Rotate_Around::Obj_Work);
}

kp::Transform* Rotate_Around::Target() const {
    return Tran_Target ? Tran_Target.get() : transform();
}

void Rotate_Around::Update() {
    const float step = RotateSpeed * kp::Time::deltaTime();
    if (!isRot_From_To_Enable) {
        Rotate_Vec = {0, step, 0};
        transform()->Rotate(Rotate_Vec);
    }

    kp::Transform* target = Target();
    if (isRot_From_To_Enable && !Angles.empty() && isGo_Enable) {
        // index is a public, registered field and Angles can change size, so an index out of range
        // goes back to the first waypoint before it is used to read the list.
        if (index < 0 || index >= static_cast<int>(Angles.size())) index = 0;
        kp::Vec3 euler = target->localEulerAngles();
        // Arrival is a window, not an exact match, because steps rarely land on the angle. With
        // Angles {30, 90} and z at 28.5, the gap of 1.5 counts as reached: index becomes 1 and,
        // with a step of 2, the same frame moves z on to 30.5.
        if (std::fabs(euler.z - Angles[index]) < kReachedDegrees) {
            // Must come before index moves on, so that it gets the waypoint just reached.
            Obj_FlipFlop_Work(index);
            if (index < static_cast<int>(Angles.size()) - 1) {
                ++index;
            } else {
                // Reset without looping too, so setting isGo_Enable again starts a run from the
                // first waypoint.
                index = 0;
                if (!isLoop) {
                    Obj_Work();
                    isGo_Enable = false;
                }
            }
        }
        euler.z += Angles[index] >= euler.z ? step : -step;
        target->SetLocalEulerAngles(euler);
    }

    currentAngle = target->localEulerAngles().z;
}

void Rotate_Around::Obj_FlipFlop_Work(int _index) {
    if (Obj_Flipflop.empty()) return;
    for (auto& object : Obj_Flipflop)
        if (object) object->SetActive(false);
    // Obj_Flipflop may be shorter than Angles; waypoints past its end, or with an empty entry,
    // leave every object off.
    if (_index >= 0 && _index < static_cast<int>(Obj_Flipflop.size()) && Obj_Flipflop[_index])
        Obj_Flipflop[_index]->SetActive(true);
}

void Rotate_Around::Obj_Work() {
    for (auto& object : Obj_hide)
        if (object) object->SetActive(false);
    for (auto& object : Obj_show)
        if (object) object->SetActive(true);
}

}  // namespace KEZO
