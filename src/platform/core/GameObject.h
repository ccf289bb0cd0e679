#pragma once
// Game objects: named, tagged, layered containers of components, arranged in a hierarchy by
// their transforms, living in a scene (or kept across loads, or as a template).
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace kezo::platform {

class Transform;

// Where an object lives: templates are never updated; kept objects survive scene loads.
enum class ObjectHome : uint8_t { Template, Scene, Kept };

class GameObject : public Object {
  public:
    // Creates an empty active object in the active scene at the origin.
    static GameObject* Create(std::string name = "GameObject");
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    // Layer index 0..31 (see Layers).
    int layer() const { return layer_; }
    void SetLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    // Active itself and every ancestor active.
    bool activeInHierarchy() const;
    // Activates or deactivates; components get OnEnable/OnDisable as the hierarchy changes.
    void SetActive(bool active);

    Transform* transform() const { return transform_; }
    ObjectHome home() const { return home_; }
    bool isTemplate() const { return home_ == ObjectHome::Template; }
    // True once Destroy has been called on it or an ancestor (it lives until the frame ends).
    bool destroyRequested() const { return destroyRequested_; }
    // Rank of this object's creation among all objects (finds by type answer in this order).
    uint64_t serial() const { return serial_; }

    // Adds a component of type T (Awake/OnEnable run at once when the object is active).
    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponentInstance(std::make_unique<T>()));
    }
    // Adds a component by registered type name; nullptr (and an error line) when unknown.
    Component* AddComponent(std::string_view typeName);
    Component* AddComponentInstance(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then descendants depth first; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the method `method` on every component of this object that has one (a missing
    // receiver is not an error). Inactive objects receive nothing.
    void SendMessage(std::string_view method, const Arg& arg = {});
    // The same on this object and every active descendant.
    void BroadcastMessage(std::string_view method, const Arg& arg = {});

    // ---- Engine book-keeping ----
    void SetHome(ObjectHome home) { home_ = home; }
    void MarkDestroyRequested();
    void RemoveComponentForDestroy(Component* c);
    void SetActiveFlagOnly(bool active) { activeSelf_ = active; }

  private:
    friend class World;
    explicit GameObject(std::string name);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool destroyRequested_ = false;
    ObjectHome home_ = ObjectHome::Scene;
    uint64_t serial_ = 0;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---- Object operations (work on the current engine's world) ----

// The name a copy was made from: `name` without the "(Clone)" suffixes Instantiate appends.
std::string_view OriginalName(std::string_view name);

// Copies an object or template with all children and components, at its own pose or the one
// given, as a child of `parent` when given. Copies are named "<name>(Clone)". Handles inside
// the copied hierarchy point at the copies.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);
template <class T>
T* Instantiate(const T* originalComponent, const Vec3& position, const Quat& rotation,
               Transform* parent = nullptr) {
    GameObject* copy = Instantiate(originalComponent->gameObject(), position, rotation, parent);
    return copy ? copy->template GetComponent<T>() : nullptr;
}
// Destroys an object (with its children) at the end of the frame, or after `delay` seconds.
void Destroy(GameObject* object, float delay = 0);
// Removes one component at the end of the frame.
void Destroy(Component* component, float delay = 0);
// Keeps a root object (and its children) alive across scene loads.
void DontDestroyOnLoad(GameObject* object);

// The first active object with this name, or nullptr.
GameObject* FindObject(std::string_view name);
// The first active object with this tag, or nullptr.
GameObject* FindWithTag(std::string_view tag);
std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
// Every live object of the scenes (not templates), in creation order.
std::vector<GameObject*> AllGameObjects(bool includeInactive = false);

namespace detail {
// The current world's components that are a `key` type, in creation order (see World).
const std::vector<Component*>& ComponentsOfType(ComponentTypeKey key, bool (*isA)(const Component*));
// Whether a find without inactive objects (or with them) answers with this component.
bool Findable(const Component* c, bool includeInactive);
template <class T>
bool IsA(const Component* c) {
    return dynamic_cast<const T*>(c) != nullptr;
}
template <class T>
T* As(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>)
        return static_cast<T*>(c);
    else
        return dynamic_cast<T*>(c);
}
}  // namespace detail

// The first component of type T on a live object of the scenes, in creation order; inactive
// objects only when asked. Costs what the world holds of T, not the whole world.
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    for (Component* c : detail::ComponentsOfType(ComponentTypeKeyOf<T>(), &detail::IsA<T>))
        if (detail::Findable(c, includeInactive)) return detail::As<T>(c);
    return nullptr;
}
// Every component of type T on live objects of the scenes, in creation order.
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (Component* c : detail::ComponentsOfType(ComponentTypeKeyOf<T>(), &detail::IsA<T>))
        if (detail::Findable(c, includeInactive)) out.push_back(detail::As<T>(c));
    return out;
}

// ---- Template definitions that need both classes ----

namespace detail {
void CollectHierarchy(const GameObject* root, bool includeInactive, std::vector<const GameObject*>& out);
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<const GameObject*> objects;
    detail::CollectHierarchy(this, includeInactive, objects);
    for (const GameObject* g : objects)
        if (T* t = g->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<const GameObject*> objects;
    detail::CollectHierarchy(this, includeInactive, objects);
    std::vector<T*> out;
    for (const GameObject* g : objects)
        for (T* t : g->GetComponents<T>())
            out.push_back(t);
    return out;
}

namespace detail {
GameObject* ParentObject(const GameObject* g);
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* g = this; g; g = detail::ParentObject(g))
        if (T* t = g->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_ ? gameObject_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_ ? gameObject_->GetComponentInParent<T>() : nullptr;
}

// Field references: pick the object of type T on the game object a path names.
template <class T>
Object* FieldTraits<Ref<T>>::Pick(GameObject* found) {
    if (!found) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>) {
        return found;
    } else if constexpr (std::is_same_v<T, Transform>) {
        return static_cast<T*>(found->transform());
    } else {
        return found->GetComponent<T>();
    }
}
template <class T>
std::string_view FieldTraits<Ref<T>>::TypeLabel() {
    if constexpr (std::is_same_v<T, GameObject>) {
        return "GameObject";
    } else {
        return T::StaticType().name;
    }
}

}  // namespace kezo::platform

#include "platform/core/Transform.h"
