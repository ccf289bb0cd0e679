#pragma once
// A damage receiver for fixtures: stands in for whoever an attack lands on (the fighter an enemy
// strikes, an enemy the fighter strikes) and keeps each hit it takes.
#include <string>
#include <vector>

#include "data/DamageObject.h"
#include "data/IDamagable.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace kezo::testing {

class DamageRecorder : public kp::Component, public KEZO::IDamagable {
    KEZO_COMPONENT(DamageRecorder)
  public:
    std::vector<int> damages;           // the damage of each hit, in order
    std::vector<std::string> triggers;  // its animation trigger
    void Hit(KEZO::DamageObject& d) override {
        damages.push_back(d.damage);
        triggers.push_back(d.animTrigger);
    }
};

}  // namespace kezo::testing
