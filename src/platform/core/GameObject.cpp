/*
 * Keeps a game object's components, works out whether it is active through its ancestors, and
 * passes creation, destruction and active changes on to the current world, which holds the object
 * list. Component changes, active flips and first destroy requests also notify Transform when the
 * object's transform is watched. Messages go to a list of handles taken beforehand, so handlers
 * may change the structure while they run. The finds by name and tag scan the world's list and
 * skip templates and objects awaiting destruction.
 */
#include "platform/core/GameObject.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace kezo::platform {

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

// Popping from the back fixes the order, so the components added before the one being destroyed
// still exist.
GameObject::~GameObject() {
    // Components go in reverse order; the transform (first) last.
    while (!components_.empty())
        components_.pop_back();
}

GameObject* GameObject::Create(std::string name) {
    return CurrentWorld().NewObject(std::move(name), ObjectHome::Scene);
}

void GameObject::SetLayer(int layer) {
    // A rejected value leaves the old layer in place: on layer 5, SetLayer(32) logs and the layer
    // stays 5.
    if (layer < 0 || layer > 31) {
        Log::Error("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    layer_ = layer;
}

bool GameObject::activeInHierarchy() const {
    // An object whose own flag is true still counts as inactive when, say, its grandparent is off,
    // so the walk goes up to the root.
    if (!activeSelf_ || home_ == ObjectHome::Template) return false;
    for (Transform* p = transform_->parent(); p; p = p->parent())
        if (!p->gameObject()->activeSelf_) return false;
    return true;
}

void GameObject::MarkDestroyRequested() {
    // Tests the flag before setting it, so repeated requests notify only once.
    if (!destroyRequested_ && transform_ && transform_->watched()) Transform::NoteWatchedStructureChange();
    destroyRequested_ = true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Stored before the world is told, so activeInHierarchy already gives the new answer while the
    // change is handled.
    activeSelf_ = active;
    if (transform_ && transform_->watched()) Transform::NoteWatchedStructureChange();
    if (home_ == ObjectHome::Template) return;
    CurrentWorld().OnActiveChanged(this);
}

Component* GameObject::AddComponentInstance(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->AttachTo(this);
    components_.push_back(std::move(component));
    if (transform_ && raw->typeInfo().watchesTransform)
        transform_->WatchSubtree();
    else if (transform_ && transform_->watched())
        Transform::NoteWatchedStructureChange();
    // Attached, stored and indexed first, so code run by OnComponentAdded can already find the
    // component through its object.
    CurrentWorld().IndexComponent(raw);
    CurrentWorld().OnComponentAdded(raw);
    return raw;
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const TypeInfo* type = TypeInfo::Find(typeName);
    if (!type) {
        Log::Error("Can't add component: no component type named '" + std::string(typeName) + "'.");
        return nullptr;
    }
    return AddComponentInstance(std::unique_ptr<Component>(type->create()));
}

void GameObject::RemoveComponentForDestroy(Component* c) {
    for (auto it = components_.begin(); it != components_.end(); ++it) {
        if (it->get() == c) {
            // Must come before the erase, which destroys the component and invalidates the
            // iterator.
            if (transform_ && transform_->watched()) Transform::NoteWatchedStructureChange();
            components_.erase(it);
            return;
        }
    }
}

void GameObject::SendMessage(std::string_view method, const Arg& arg) {
    if (!activeInHierarchy()) return;
    // A handler may add or remove components, which would break a loop over components_. Handles
    // to destroyed ones come back null and are skipped; ones added meanwhile miss this message.
    std::vector<Ref<Component>> targets;
    targets.reserve(components_.size());
    for (const auto& c : components_)
        targets.emplace_back(c.get());
    for (const Ref<Component>& ref : targets) {
        Component* c = ref.get();
        if (!c) continue;
        if (const MethodInfo* m = c->typeInfo().FindMethod(method)) m->invoke(c, arg);
    }
}

void GameObject::BroadcastMessage(std::string_view method, const Arg& arg) {
    std::vector<const GameObject*> tree;
    // The tree is fixed here, but SendMessage checks activity again, so an object switched off by
    // an earlier handler receives nothing.
    detail::CollectHierarchy(this, false, tree);
    std::vector<Ref<GameObject>> refs(tree.begin(), tree.end());
    for (auto& r : refs)
        if (GameObject* g = r.get()) g->SendMessage(method, arg);
}

namespace detail {
void CollectHierarchy(const GameObject* root, bool includeInactive, std::vector<const GameObject*>& out) {
    // Templates are never active in the hierarchy, so a template root is let through explicitly.
    // Parents precede children: A with children B (holding D) and C gives A, B, D, C.
    if (!includeInactive && !root->activeInHierarchy() && !root->isTemplate()) return;
    out.push_back(root);
    for (Transform* child : root->transform()->children()) {
        const GameObject* g = child->gameObject();
        if (!includeInactive && !g->activeSelf()) continue;
        CollectHierarchy(g, includeInactive, out);
    }
}

GameObject* ParentObject(const GameObject* g) {
    Transform* p = g->transform()->parent();
    return p ? p->gameObject() : nullptr;
}
}  // namespace detail

// ---- Object operations ---------------------------------------------------------------------

void Destroy(GameObject* object, float delay) {
    CurrentWorld().RequestDestroy(object, delay);
}
void Destroy(Component* component, float delay) {
    CurrentWorld().RequestDestroy(component, delay);
}
void DontDestroyOnLoad(GameObject* object) {
    CurrentWorld().KeepAcrossLoads(object);
}

namespace detail {

const std::vector<Component*>& ComponentsOfType(ComponentTypeKey key, bool (*isA)(const Component*)) {
    return CurrentWorld().ComponentsOfType(key, isA);
}

bool Findable(const Component* c, bool includeInactive) {
    const GameObject* g = c->gameObject();
    // An object awaiting destruction stays hidden even when inactive ones are asked for.
    if (!g || g->isTemplate() || g->destroyRequested()) return false;
    return includeInactive || g->activeInHierarchy();
}

}  // namespace detail

std::vector<GameObject*> AllGameObjects(bool includeInactive) {
    std::vector<GameObject*> out;
    for (const auto& g : CurrentWorld().objects()) {
        if (!g || g->isTemplate() || g->destroyRequested()) continue;
        if (!includeInactive && !g->activeInHierarchy()) continue;
        out.push_back(g.get());
    }
    return out;
}

GameObject* FindObject(std::string_view name) {
    // The activity test comes last because it climbs the ancestors, and only matching names need
    // it.
    for (const auto& g : CurrentWorld().objects())
        if (g && !g->isTemplate() && !g->destroyRequested() && g->name() == name && g->activeInHierarchy())
            return g.get();
    return nullptr;
}

GameObject* FindWithTag(std::string_view tag) {
    for (const auto& g : CurrentWorld().objects())
        if (g && !g->isTemplate() && !g->destroyRequested() && g->tag() == tag && g->activeInHierarchy())
            return g.get();
    return nullptr;
}

std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (const auto& g : CurrentWorld().objects())
        if (g && !g->isTemplate() && !g->destroyRequested() && g->tag() == tag && g->activeInHierarchy())
            out.push_back(g.get());
    return out;
}

}  // namespace kezo::platform
