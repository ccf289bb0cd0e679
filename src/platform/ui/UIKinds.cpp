/*
 * Works out which UI roles a component plays by testing it with dynamic_cast once per type, then
 * answers later questions from caches keyed by the type's TypeInfo address. A separate lookup
 * finds an object's RectTransform by comparing that same address.
 */
#include "platform/ui/UIKinds.h"

#include <cstdint>
#include <unordered_map>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"

namespace kezo::platform {

uint8_t UIKindsOf(const Component* c) {
    // A few types make up nearly every UI object: a small table by the type's address answers
    // them without hashing; the map holds every type seen.
    struct Recent {
        const TypeInfo* type = nullptr;
        uint8_t kinds = 0;
    };
    static Recent recent[64];
    static std::unordered_map<const TypeInfo*, uint8_t> kinds;
    const TypeInfo* type = &c->typeInfo();
    // Drops the low four address bits and keeps the next six: 0x1230 gives 0x123, slot 35. Types
    // sharing a slot overwrite each other, and the map then answers.
    Recent& slot = recent[(reinterpret_cast<uintptr_t>(type) >> 4) & 63];
    if (slot.type == type) return slot.kinds;
    auto it = kinds.find(type);
    if (it != kinds.end()) {
        slot = {type, it->second};
        return it->second;
    }
    uint8_t k = 0;
    if (dynamic_cast<const RectTransform*>(c)) k |= kUIRect;
    if (dynamic_cast<const Graphic*>(c)) k |= kUIGraphic;
    if (dynamic_cast<const LayoutGroup*>(c)) k |= kUILayoutGroup;
    if (dynamic_cast<const Selectable*>(c)) k |= kUISelectable;
    if (dynamic_cast<const Slider*>(c)) k |= kUISlider;
    if (dynamic_cast<const CanvasGroup*>(c)) k |= kUICanvasGroup;
    if (dynamic_cast<const ContentSizeFitter*>(c)) k |= kUIFitter;
    kinds.emplace(type, k);
    slot = {type, k};
    return k;
}

// Compares the exact type, so a derived class with its own TypeInfo is not found, though UIKindsOf
// would give it kUIRect.
RectTransform* FindRectTransform(const GameObject* g) {
    if (!g) return nullptr;
    const TypeInfo* rect = &RectTransform::StaticType();
    for (const auto& c : g->components())
        if (&c->typeInfo() == rect) return static_cast<RectTransform*>(c.get());
    return nullptr;
}

}  // namespace kezo::platform
