/*
 * Turns JSON entries into object trees, copies existing trees, and swaps one scene for another.
 * Builder works in two passes: Build creates the objects and components, then ReadFields fills in
 * fields and overrides, with the error path carried in a LoadContext. Scene requests are only
 * stored when made; ProcessPending carries them out and hands the work to LoadNow. LoadNow builds
 * the new scene as inert template objects first, so a broken file leaves the old scene running,
 * and only then destroys the old objects and wakes the new ones.
 */
#include "platform/core/Scene.h"

#include <filesystem>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeInfo.h"
#include "platform/core/World.h"

namespace kezo::platform {

namespace {

// The map is a function-local static, so it is created on first use and a system may register its
// handler during static initialization, whatever the order in which source files are initialized.
std::map<std::string, SceneSettingsHandler>& SettingsHandlers() {
    static std::map<std::string, SceneSettingsHandler> handlers;
    return handlers;
}

// Lists a tree with parents ahead of their children. CloneTree depends on this order: index 0 is
// the root, and the parent of any later entry lies inside the list.
void Preorder(const GameObject* g, std::vector<const GameObject*>& out) {
    out.push_back(g);
    for (Transform* c : g->transform()->children())
        Preorder(c->gameObject(), out);
}

// The home is stored on the single object, so moving a tree to another home has to visit the
// descendants too.
void SetHomeTree(GameObject* g, ObjectHome home) {
    g->SetHome(home);
    for (Transform* c : g->transform()->children())
        SetHomeTree(c->gameObject(), home);
}

// Maps original objects and components to their copies.
class CloneMap : public RefRemap {
  public:
    std::unordered_map<const Object*, Object*> map;
    // An object outside the copied tree is returned unchanged, so a copy's reference to, say, a
    // shared template still points at that template, while references within the tree move to the
    // matching copies.
    Object* Map(Object* original) const override {
        auto it = map.find(original);
        return it == map.end() ? original : it->second;
    }
};

// Copies a tree in three steps: create the objects and components, link the parents, then remap
// references. Nothing is woken here; both callers hold an ActivationGuard around the call, and
// InstantiatePlaced wakes the result itself.
GameObject* CloneTree(const GameObject* original, Transform* parent, ObjectHome home) {
    World& world = CurrentWorld();
    std::vector<const GameObject*> sources;
    Preorder(original, sources);
    CloneMap map;
    std::vector<GameObject*> copies;
    copies.reserve(sources.size());
    for (const GameObject* src : sources) {
        GameObject* copy = world.NewObject(src->name(), home);
        copy->SetTag(src->tag());
        copy->SetLayer(src->layer());
        // Sets the flag alone; waking is left to ActivateTree, once the tree is complete.
        copy->SetActiveFlagOnly(src->activeSelf());
        Transform* st = src->transform();
        Transform* ct = copy->transform();
        ct->SetLocalPosition(st->localPosition());
        ct->SetLocalRotation(st->localRotation());
        ct->SetLocalScale(st->localScale());
        // The object and its Transform are entered separately because a field may refer to either
        // one. The Transform entry also serves the parent lookup further down.
        map.map[src] = copy;
        map.map[st] = ct;
        // Index 0 is the Transform, which the new object already has and whose values were copied
        // above, so cloning starts at 1.
        for (size_t i = 1; i < src->components().size(); ++i) {
            const Component* sc = src->components()[i].get();
            // A component already marked for destruction is left behind, so the copy does not
            // bring it back.
            if (sc->internal().destroyRequested) continue;
            Component* cc = sc->typeInfo().clone(*sc);
            copy->AddComponentInstance(std::unique_ptr<Component>(cc));
            map.map[sc] = cc;
        }
        copies.push_back(copy);
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        Transform* srcParent = sources[i]->transform()->parent();
        // The root goes under the requested parent, or stays a root when that is null; the
        // original's own parent plays no part. Other entries have their parent in the map, because
        // it belongs to the same tree.
        if (i == 0) {
            if (parent) copies[0]->transform()->SetParent(parent, false);
        } else {
            auto* p = static_cast<Transform*>(map.Map(srcParent));
            copies[i]->transform()->SetParent(p, false);
        }
    }
    // Remapping waits until the map is complete, since a field may refer to an object that comes
    // later in the list. Doing it inside the first loop would leave such a field pointing into the
    // original tree.
    for (GameObject* copy : copies)
        for (size_t i = 1; i < copy->components().size(); ++i) {
            Component* c = copy->components()[i].get();
            RemapFields(c, c->typeInfo().fields, map);
        }
    return copies[0];
}

// Builds object entries of one file; fields are read after every object exists so that paths
// can point anywhere in the file.
class Builder {
  public:
    // The lookup function captures this, and copies of ctx_ carry it along, so a Builder must stay
    // at its address while it or a copied context is in use.
    Builder(std::string file, ObjectHome home) : home_(home) {
        ctx_.file = std::move(file);
        ctx_.findObject = [this](std::string_view path) { return Find(path); };
    }

    // Creates the object for one entry and recurses into its children; a null parent makes it a
    // root. Returns null at the first error, leaving the objects made so far in place for the
    // caller to remove through roots(). Component fields and overrides are only queued here, for
    // ReadFields.
    GameObject* Build(JsonRef e, Transform* parent) {
        if (!e.isObject()) {
            ctx_.Fail(std::string("expected an object entry, found ") + e.typeName());
            return nullptr;
        }
        static const char* known[] = {"name",  "tag",        "layer",    "active",   "position", "rotation",
                                      "scale", "components", "children", "template", "override"};
        // Unknown members stop the build, so a misspelt "postion" is reported instead of silently
        // ignored. Note members are exempt.
        for (const std::string& k : e.keys()) {
            if (IsNoteMember(k)) continue;
            bool ok = false;
            for (const char* n : known)
                ok |= k == n;
            if (!ok) {
                ctx_.Push(k);
                ctx_.Fail("unknown member");
                return nullptr;
            }
        }
        GameObject* g = nullptr;
        std::string name;
        if (JsonRef n = e.find("name"); n.valid()) {
            if (!n.isString()) {
                ctx_.Push("name");
                ctx_.Fail("expected a text");
                return nullptr;
            }
            name = n.asString();
        }
        // This path segment stays pushed while the entry's components and children are read, so
        // their errors show where they sit. An unnamed entry appears as <object>.
        ctx_.Push(name.empty() ? std::string("<object>") : name);
        // Levels count from 1 at a root, so a child of an object at depth 3 is checked as level 4.
        const int level = parent ? parent->depth() + 1 : 1;
        if (level > Transform::kMaxDepth) {
            ctx_.Fail("objects nested deeper than " + std::to_string(Transform::kMaxDepth) + " levels");
            return nullptr;
        }
        if (JsonRef t = e.find("template"); t.valid()) {
            if (!t.isString()) {
                ctx_.Fail("expected a template name");
                return nullptr;
            }
            std::string error;
            GameObject* tmpl = Resources::LoadTemplate(t.asString(), &error);
            if (!tmpl) {
                ctx_.Fail(error.empty() ? "template '" + t.asString() + "' not found" : error);
                return nullptr;
            }
            // The template's root takes up the level itself, hence the minus 1: at level 4, a
            // template of height 3 reaches 4 - 1 + 3 = 6. Checking before the copy means nothing
            // has to be undone.
            if (level - 1 + tmpl->transform()->subtreeHeight() > Transform::kMaxDepth) {
                ctx_.Fail("template '" + t.asString() + "' here would nest objects deeper than " +
                          std::to_string(Transform::kMaxDepth) + " levels");
                return nullptr;
            }
            // The clone comes with the template's component values already set. Without a "name"
            // in the entry, the instance keeps the template's name.
            g = CloneTree(tmpl, parent, home_);
            if (!name.empty()) g->SetName(name);
            if (JsonRef o = e.find("override"); o.valid()) {
                if (!o.isObject()) {
                    ctx_.Fail("override: expected an object");
                    return nullptr;
                }
                // Overrides wait for the second pass, because they may refer to objects of this
                // file that are not built yet. The path is saved now, as ctx_ will have moved on
                // by then.
                overrides_.push_back({g, o, ctx_.MemberPath()});
            }
        } else {
            if (e.has("override")) {
                ctx_.Fail("override is only for template instances");
                return nullptr;
            }
            g = CurrentWorld().NewObject(name.empty() ? "GameObject" : name, home_);
            if (parent) g->transform()->SetParent(parent, false);
        }
        // Runs for plain objects and template instances alike. On an instance, the members given
        // in the entry replace the template's values and absent ones keep them.
        if (!ReadProps(g, e)) return nullptr;
        // Recorded before components and children are read, so that if one of those fails, the
        // root is already in roots() and DeleteInert can remove the partly built tree.
        if (!parent) roots_.push_back(g);
        if (JsonRef comps = e.find("components"); comps.valid()) {
            if (!comps.isArray()) {
                ctx_.Fail("components: expected a list");
                return nullptr;
            }
            for (size_t i = 0; i < comps.size(); ++i) {
                JsonRef ce = comps[i];
                ctx_.Push("components[" + std::to_string(i) + "]");
                JsonRef type = ce.find("type");
                if (!ce.isObject() || !type.isString()) {
                    ctx_.Fail("a component needs a \"type\"");
                    return nullptr;
                }
                const TypeInfo* info = TypeInfo::Find(type.asString());
                if (!info) {
                    ctx_.Fail("unknown component type '" + type.asString() + "'");
                    return nullptr;
                }
                Component* c = nullptr;
                // An object has its Transform from the start, so a "Transform" entry sets fields
                // on that one instead of adding a second. Other types are added, on a template
                // instance next to the components it was cloned with.
                if (info->name == "Transform") {
                    c = g->transform();
                } else {
                    c = g->AddComponentInstance(std::unique_ptr<Component>(info->create()));
                }
                if (JsonRef en = ce.find("enabled"); en.valid()) {
                    if (!en.isBool()) {
                        ctx_.Fail("enabled: expected true or false");
                        return nullptr;
                    }
                    c->SetEnabled(en.asBool());
                }
                // Only the component, its JSON and its path are kept. Its fields may name objects
                // further down the file, which do not exist yet.
                pending_.push_back({c, ce, ctx_.MemberPath()});
                ctx_.Pop();
            }
        }
        if (JsonRef children = e.find("children"); children.valid()) {
            if (!children.isArray()) {
                ctx_.Fail("children: expected a list");
                return nullptr;
            }
            for (size_t i = 0; i < children.size(); ++i)
                if (!Build(children[i], g->transform())) return nullptr;
        }
        ctx_.Pop();
        return g;
    }

    // Second pass: component fields and template overrides.
    bool ReadFields() {
        // Component fields come first and overrides after them, so where both write the same field
        // the override wins. Call this only after Build has succeeded for the whole file.
        for (auto& p : pending_) {
            // Working on a copy discards the path segments pushed for one component before the
            // next is read. On failure the copy is written back to ctx_, where error() looks.
            LoadContext ctx = ctx_;
            if (!ReadComponent(p.component, p.json, p.where, ctx)) return false;
        }
        for (auto& o : overrides_) {
            LoadContext ctx = ctx_;
            ctx.Push(o.where + ".override");
            for (const std::string& key : o.json.keys()) {
                if (IsNoteMember(key)) continue;
                std::string path, type = key;
                // Splits at the last colon: "Lid:MeshRenderer" gives path "Lid" and type
                // "MeshRenderer", and "A:B:C" gives "A:B" and "C". A key without a colon names a
                // component on the instance's root.
                if (size_t colon = key.rfind(':'); colon != std::string::npos) {
                    path = key.substr(0, colon);
                    type = key.substr(colon + 1);
                }
                ctx.Push(key);
                Transform* t = path.empty() ? o.root->transform() : o.root->transform()->Find(path);
                if (!t) return Fail(ctx, "no object '" + path + "' in the instance");
                Component* target = nullptr;
                // The first component with this type name is taken, so on an object with two of
                // the same type an override reaches the earlier one.
                for (const auto& c : t->gameObject()->components())
                    if (c->typeInfo().name == type) {
                        target = c.get();
                        break;
                    }
                if (!target)
                    return Fail(ctx, "no component '" + type + "' on '" + t->gameObject()->name() + "'");
                // ReadFieldsOf has already recorded the error; the empty message makes Fail pass
                // the context back without adding another.
                if (!ReadFieldsOf(target, o.json.find(key), ctx)) return Fail(ctx, "");
                ctx.Pop();
            }
        }
        return true;
    }

    const std::vector<GameObject*>& roots() const { return roots_; }
    std::string error() const { return ctx_.error(); }
    void SetRelativeRoot(GameObject* root) { relativeRoot_ = root; }
    LoadContext& ctx() { return ctx_; }

  private:
    struct PendingComponent {
        Component* component;
        JsonRef json;
        std::string where;
    };
    // Here root is the root of the template instance, which may sit deep inside the file; override
    // paths are resolved from it, not from the file's roots.
    struct Override {
        GameObject* root;
        JsonRef json;
        std::string where;
    };

    // Copies the working context back into ctx_, so that error() reports this failure after the
    // local copy is gone.
    bool Fail(LoadContext& ctx, const std::string& message) {
        if (!message.empty()) ctx.Fail(message);
        ctx_ = ctx;
        return false;
    }

    bool ReadComponent(Component* c, JsonRef json, const std::string& where, LoadContext& ctx) {
        ctx.Push(where);
        // Build has already dealt with "type" and "enabled", so they are skipped here instead of
        // being treated as fields of the component.
        if (!ReadFieldsOf(c, json, ctx, {"type", "enabled"})) {
            ctx_ = ctx;
            return false;
        }
        return true;
    }

    // Note members are added to the skip list for components and overrides alike. Overrides pass
    // no ignored names, so in them "type" and "enabled" are treated like any other field name.
    bool ReadFieldsOf(Component* c, JsonRef json, LoadContext& ctx,
                      const std::vector<std::string>& ignored = {}) {
        if (!json.isObject()) return ctx.Fail("expected an object of fields");
        std::vector<std::string> skip = ignored;
        for (const std::string& k : json.keys())
            if (IsNoteMember(k)) skip.push_back(k);
        return kezo::platform::ReadFields(c, c->typeInfo().fields, json, ctx, skip);
    }

    // Applies the entry's own members to g and reports failure through ctx_. Members that are
    // absent leave the object as it is, which is what lets a template instance keep its values.
    bool ReadProps(GameObject* g, JsonRef e) {
        Transform* t = g->transform();
        if (JsonRef v = e.find("tag"); v.valid()) {
            if (!v.isString()) return Prop("tag", "expected a text");
            g->SetTag(v.asString());
        }
        if (JsonRef v = e.find("layer"); v.valid()) {
            // A number past int's range would wrap into some layer; it names none.
            int layer = v.isString() ? Layers::NameToLayer(v.asString())
                        : (v.isInteger() && v.asInt() >= 0 && v.asInt() <= 31) ? static_cast<int>(v.asInt())
                                                                               : -1;
            // Accepts a layer name or a whole number from 0 to 31. For example 5 is used as it is,
            // while 32, -2 and 1.5 all become -1 above and are refused here.
            if (layer < 0 || layer > 31) return Prop("layer", "unknown layer " + v.dump());
            g->SetLayer(layer);
        }
        if (JsonRef v = e.find("active"); v.valid()) {
            if (!v.isBool()) return Prop("active", "expected true or false");
            g->SetActiveFlagOnly(v.asBool());
        }
        Vec3 position, scale;
        Quat rotation;
        // All three are read before one is applied, so a bad "scale" does not leave the object
        // with just its position changed.
        if (!ReadMember(e, "position", position) || !ReadMember(e, "rotation", rotation) ||
            !ReadMember(e, "scale", scale))
            return false;
        // The has() checks matter: without them an absent member would overwrite a template's
        // value with the default held in the local variable.
        if (e.has("position")) t->SetLocalPosition(position);
        if (e.has("rotation")) t->SetLocalRotation(rotation);
        if (e.has("scale")) t->SetLocalScale(scale);
        return true;
    }

    // Reads an optional member of an object entry; absent members leave `out` as it is.
    template <class T>
    bool ReadMember(JsonRef e, const char* member, T& out) {
        JsonRef v = e.find(member);
        if (!v.valid()) return true;
        ctx_.Push(member);
        // On failure the member stays on the path, so the context still points at it.
        if (!FieldTraits<T>::Read(out, v, ctx_)) return false;
        ctx_.Pop();
        return true;
    }

    bool Prop(const char* member, const std::string& message) {
        ctx_.Push(member);
        return ctx_.Fail(message);
    }

    // Resolves a reference path to an object, or null. In a template the path starts below the
    // root, with "" or "." for the root itself. In a scene the first segment names a root:
    // "Canvas/Panel" looks for a root "Canvas", then "Panel" beneath it.
    GameObject* Find(std::string_view path) {
        if (relativeRoot_) {
            if (path.empty() || path == ".") return relativeRoot_;
            Transform* t = relativeRoot_->transform()->Find(path);
            return t ? t->gameObject() : nullptr;
        }
        size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        for (GameObject* r : roots_) {
            // Root names may repeat. If the rest of the path is not found under one root, the
            // search goes on to the next root of the same name.
            if (r->name() != first) continue;
            if (slash == std::string_view::npos) return r;
            Transform* t = r->transform()->Find(path.substr(slash + 1));
            if (t) return t->gameObject();
        }
        return nullptr;
    }

    ObjectHome home_;
    LoadContext ctx_;
    // Null while a scene is built, which makes Find search roots_ by name; BuildTemplate sets it
    // between the two passes.
    GameObject* relativeRoot_ = nullptr;
    std::vector<GameObject*> roots_;
    std::vector<PendingComponent> pending_;
    std::vector<Override> overrides_;
};

// Removes what a failed build left behind. The queue is processed right away instead of waiting
// for the end of the frame.
void DeleteInert(const std::vector<GameObject*>& roots) {
    for (GameObject* r : roots) {
        SetHomeTree(r, ObjectHome::Template);
        CurrentWorld().RequestDestroy(r, 0);
    }
    CurrentWorld().ProcessDestroyQueue();
}

}  // namespace

// ---- Building ------------------------------------------------------------------------------

namespace scene_loading {

GameObject* BuildTemplate(JsonRef root, const std::string& file, std::string* error) {
    World& world = CurrentWorld();
    World::ActivationGuard guard(world);
    Builder builder(file, ObjectHome::Template);
    GameObject* g = builder.Build(root, nullptr);
    if (g) {
        // Has to come after Build, which creates the root, and before ReadFields, which resolves
        // references against it.
        builder.SetRelativeRoot(g);
        if (!builder.ReadFields()) g = nullptr;
    }
    if (!g) {
        if (error) *error = builder.error();
        DeleteInert(builder.roots());
        return nullptr;
    }
    return g;
}

}  // namespace scene_loading

// ---- Instantiate ---------------------------------------------------------------------------

namespace {

constexpr std::string_view kCloneSuffix = "(Clone)";

// A copy of `original` under `parent`, named "(Clone)", placed at `pose` (when given) before any
// of its components wakes, so Awake and OnEnable already see it where it belongs.
GameObject* InstantiatePlaced(const GameObject* original, Transform* parent,
                              const std::pair<Vec3, Quat>* pose) {
    // A null original is logged and gives a null result, so callers must check what they get back.
    if (!original) {
        Log::Error("The object you want to instantiate is null.");
        return nullptr;
    }
    // Depth and height simply add up: a parent at depth 3 and a tree of height 2 reach level 5.
    // The check comes before copying, so a refusal leaves the world unchanged.
    if (parent && parent->depth() + original->transform()->subtreeHeight() > Transform::kMaxDepth) {
        Log::Error("A copy of '" + original->name() + "' under '" + parent->gameObject()->name() +
                   "' would nest objects deeper than " + std::to_string(Transform::kMaxDepth) +
                   " levels; it is not made.");
        return nullptr;
    }
    World& world = CurrentWorld();
    // The home does not follow the original: a copy of a template becomes a scene object. Only a
    // kept parent makes the copy kept, so that both survive a scene change together.
    ObjectHome home = ObjectHome::Scene;
    if (parent && parent->gameObject()->home() == ObjectHome::Kept) home = ObjectHome::Kept;
    GameObject* copy;
    {
        // The guard must end before ActivateTree below; its scope covers the naming and placing,
        // so components wake with the final name and pose.
        World::ActivationGuard guard(world);
        copy = CloneTree(original, parent, home);
        copy->SetName(original->name() + std::string(kCloneSuffix));
        if (pose) {
            copy->transform()->SetPosition(pose->first);
            copy->transform()->SetRotation(pose->second);
        }
    }
    world.ActivateTree(copy);
    return copy;
}

}  // namespace

// Strips repeated suffixes: "Crate(Clone)(Clone)" gives "Crate". A name that is just "(Clone)"
// stays whole, because the size must be strictly larger than the suffix. The result is a view into
// the caller's text and is valid only as long as that text.
std::string_view OriginalName(std::string_view name) {
    while (name.size() > kCloneSuffix.size() && name.ends_with(kCloneSuffix))
        name.remove_suffix(kCloneSuffix.size());
    return name;
}

GameObject* Instantiate(const GameObject* original, Transform* parent) {
    return InstantiatePlaced(original, parent, nullptr);
}

GameObject* Instantiate(const GameObject* original, const Vec3& position, const Quat& rotation,
                        Transform* parent) {
    const std::pair<Vec3, Quat> pose{position, rotation};
    return InstantiatePlaced(original, parent, &pose);
}

// ---- Scene manager -------------------------------------------------------------------------

void RegisterSceneSettings(const std::string& member, SceneSettingsHandler handler) {
    // Registering a member again replaces its earlier handler. A scene file that uses a member
    // without a handler is refused by LoadNow, so registration must come before the load.
    SettingsHandlers()[member] = std::move(handler);
}

// One background load between frames. Stage 0 has yet to read the file, stage 1 has it parsed in
// doc, and stage 2 waits for permission to activate.
struct SceneManagerImpl::Pending {
    std::shared_ptr<AsyncSceneLoad> op;
    std::string name;
    int stage = 0;
    JsonDocument doc;
};

SceneManagerImpl::SceneManagerImpl(std::string assetsDir) : assetsDir_(std::move(assetsDir)) {}
// Defaulted here and not in the header, because destroying the unique_ptr elements of async_ needs
// the full definition of Pending.
SceneManagerImpl::~SceneManagerImpl() = default;

// An entry's position in the file becomes its build index, so reordering build.json changes which
// scene an index loads.
bool SceneManagerImpl::LoadBuildList(std::string* error) {
    buildPaths_.clear();
    std::string path = assetsDir_ + "/build.json";
    if (!std::filesystem::exists(path)) return true;  // no build list: scenes load by name only
    JsonDocument doc;
    if (!doc.ParseFile(path, error)) return false;
    JsonRef scenes = doc.root().find("scenes");
    if (!scenes.isArray()) {
        if (error) *error = path + ": scenes: expected a list of scene paths";
        return false;
    }
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (!scenes[i].isString()) {
            if (error) *error = path + ": scenes[" + std::to_string(i) + "]: expected a text";
            return false;
        }
        // The build list names files inside the assets directory and nowhere else.
        if (!Resources::IsSafeName(scenes[i].asString())) {
            if (error)
                *error = path + ": scenes[" + std::to_string(i) + "]: '" + scenes[i].asString() +
                         "' is not a path inside the assets directory";
            buildPaths_.clear();
            return false;
        }
        buildPaths_.push_back(scenes[i].asString());
    }
    return true;
}

namespace {
// Takes the part between the last slash and the last dot: "scenes/Level1.json" gives "Level1", and
// "Level1.v2.json" gives "Level1.v2".
std::string NameFromPath(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}
}  // namespace

// Compares file names without folder or extension. If two listed paths share a name, the lower
// index is returned; -1 means the scene is not listed.
int SceneManagerImpl::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < buildPaths_.size(); ++i)
        if (NameFromPath(buildPaths_[i]) == name) return static_cast<int>(i);
    return -1;
}

// Does not touch the disk. A name outside the build list, such as "Test", gets index -1 and the
// path "scenes/Test.json", whether or not that file exists.
SceneInfo SceneManagerImpl::Describe(const std::string& name) const {
    SceneInfo info;
    info.name = name;
    info.buildIndex = IndexOf(name);
    info.path = info.buildIndex >= 0 ? buildPaths_[info.buildIndex] : "scenes/" + name + ".json";
    return info;
}

bool SceneManagerImpl::SceneFile(const std::string& name, std::string* file, std::string* error) const {
    SceneInfo info = Describe(name);
    // A name outside the build list is a file name under scenes/, and must stay there.
    if (info.buildIndex < 0 && !Resources::IsSafeName(name)) {
        *error = "Scene '" + name + "' couldn't be loaded: it is not a scene name (a relative path inside " +
                 assetsDir_ + "/scenes)";
        return false;
    }
    *file = assetsDir_ + "/" + info.path;
    std::error_code ec;
    // The error_code form does not throw; when the query fails, the returned status tells the
    // checks below.
    auto status = std::filesystem::status(*file, ec);
    if (!std::filesystem::exists(status)) {
        *error = "Scene '" + name + "' couldn't be loaded because it is not in the build list and " + *file +
                 " does not exist.";
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        *error = "Scene '" + name + "' couldn't be loaded: " + *file + " is a directory, not a scene file";
        return false;
    }
    return true;
}

bool SceneManagerImpl::LoadNow(const std::string& name, JsonDocument* parsed) {
    SceneInfo info = Describe(name);
    std::string file;
    JsonDocument doc;
    std::string error;
    // A background load has already checked and parsed the file, so its document is moved out of
    // the caller's hands. The file path is then needed only for messages.
    if (parsed && parsed->root().valid()) {
        file = assetsDir_ + "/" + info.path;
        doc = std::move(*parsed);
    } else if (!SceneFile(name, &file, &error)) {
        Log::Error(error);
        return false;
    } else if (!doc.ParseFile(file, &error)) {
        Log::Error("Scene '" + name + "' couldn't be loaded: " + error);
        return false;
    }
    JsonRef root = doc.root();
    if (!root.isObject()) {
        Log::Error("Scene '" + name + "' couldn't be loaded: " + file + ": expected an object");
        return false;
    }
    // Members are checked before an object is built, so an unknown one costs nothing to undo and
    // the old scene stays.
    for (const std::string& key : root.keys()) {
        if (key == "name" || key == "objects" || IsNoteMember(key)) continue;
        if (!SettingsHandlers().count(key)) {
            Log::Error("Scene '" + name + "' couldn't be loaded: " + file + ": " + key + ": unknown member");
            return false;
        }
    }

    World& world = CurrentWorld();
    Engine* engine = Engine::Current();
    std::vector<GameObject*> roots;
    {
        World::ActivationGuard guard(world);
        // Built under the Template home, so the new objects are not scene objects yet when
        // DestroySceneObjects clears the old scene below.
        Builder builder(file, ObjectHome::Template);
        JsonRef objects = root.find("objects");
        // A scene without "objects" is valid and simply has no roots; a member of another kind is
        // an error.
        bool ok = !objects.valid() || objects.isArray();
        if (!ok) builder.ctx().Fail("objects: expected a list");
        for (size_t i = 0; ok && i < objects.size(); ++i)
            ok = builder.Build(objects[i], nullptr) != nullptr;
        if (ok) ok = builder.ReadFields();
        if (!ok) {
            Log::Error("Scene '" + name + "' couldn't be loaded: " + builder.error());
            DeleteInert(builder.roots());
            return false;
        }
        roots = builder.roots();
    }
    // The new scene is sound: now the old one goes.
    if (engine) engine->NotifySceneUnloading();
    world.DestroySceneObjects();
    world.ProcessDestroyQueue();
    // Must follow the destruction of the old scene; switched earlier, the new objects would count
    // among those to destroy.
    for (GameObject* r : roots)
        SetHomeTree(r, ObjectHome::Scene);
    for (const std::string& key : root.keys()) {
        auto it = SettingsHandlers().find(key);
        if (it == SettingsHandlers().end()) continue;
        LoadContext ctx;
        ctx.file = file;
        ctx.Push(key);
        // A failing handler is only logged. The old scene is already gone, so the load carries on
        // with the remaining settings.
        if (!it->second(root.find(key), ctx)) Log::Error("Scene settings: " + ctx.error());
    }
    // Set before the objects wake, so code that runs while they wake and asks for the active scene
    // gets the new one.
    active_ = info;
    // Waking one root may destroy another, so the roots are held through Ref and looked up again
    // just before their turn.
    std::vector<Ref<GameObject>> refs(roots.begin(), roots.end());
    for (auto& r : refs)
        if (GameObject* g = r.get()) world.ActivateTree(g);
    sceneLoaded.Raise(active_);
    return true;
}

// Only the latest request is kept: two calls in one frame load the second scene. An empty name
// counts as no request.
void SceneManagerImpl::RequestLoad(const std::string& name) {
    requested_ = name;
}

// Only queues the load; the file is first looked at in ProcessPending. The state is shared with
// the caller, who may drop it without stopping the load.
std::shared_ptr<AsyncSceneLoad> SceneManagerImpl::RequestAsync(const std::string& name) {
    auto p = std::make_unique<Pending>();
    p->op = std::make_shared<AsyncSceneLoad>();
    p->name = name;
    auto op = p->op;
    async_.push_back(std::move(p));
    return op;
}

void SceneManagerImpl::ProcessPending() {
    if (!requested_.empty()) {
        // Taken out before loading, so a request made by the new scene's own code while it wakes
        // is kept for the next call. The clear is needed because a moved-from string has no
        // guaranteed content.
        std::string name = std::move(requested_);
        requested_.clear();
        LoadNow(name);
    }
    // A background load moves one stage per call: progress 0.45 after parsing, 0.9 on the next
    // call, and activation on the third at the earliest. While activation is not allowed it waits
    // at 0.9.
    for (auto it = async_.begin(); it != async_.end();) {
        Pending& p = **it;
        bool remove = false;
        if (p.stage == 0) {
            // First frame: read and parse; the build happens on activation.
            std::string file;
            std::string error;
            bool found = SceneFile(p.name, &file, &error);
            if (found && !p.doc.ParseFile(file, &error))
                error = "Scene '" + p.name + "' couldn't be loaded: " + error;
            // A missing file and a failed parse end the same way: done and failed are both set, so
            // code waiting for isDone does not wait for ever.
            if (!found || !p.doc.root().valid()) {
                Log::Error(error);
                p.op->failed_ = true;
                p.op->done_ = true;
                remove = true;
            } else {
                p.op->progress_ = 0.45f;
                p.stage = 1;
            }
        } else if (p.stage == 1) {
            p.op->progress_ = 0.9f;
            p.stage = 2;
        } else if (p.op->allowSceneActivation) {
            bool ok = LoadNow(p.name, &p.doc);
            // A failed activation leaves progress at 0.9 and sets failed; LoadNow has already
            // logged the reason.
            p.op->progress_ = ok ? 1.0f : p.op->progress_;
            p.op->failed_ = !ok;
            p.op->done_ = true;
            remove = true;
        }
        if (remove) {
            it = async_.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- Static facade -------------------------------------------------------------------------

namespace {
// Needs a running engine, since the current one is dereferenced without a check. The SceneManager
// functions below all go through here.
SceneManagerImpl& Scenes() {
    return Engine::Current()->scenes();
}
}  // namespace

void SceneManager::LoadScene(const std::string& name) {
    Scenes().RequestLoad(name);
}

void SceneManager::LoadScene(int buildIndex) {
    const auto& paths = Scenes().buildPaths();
    // An index out of range is logged and leaves an earlier request of the same frame in place.
    if (buildIndex < 0 || buildIndex >= static_cast<int>(paths.size())) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) +
                   " couldn't be loaded because it is not in the build list.");
        return;
    }
    Scenes().RequestLoad(NameFromPath(paths[buildIndex]));
}

std::shared_ptr<AsyncSceneLoad> SceneManager::LoadSceneAsync(const std::string& name) {
    return Scenes().RequestAsync(name);
}

std::shared_ptr<AsyncSceneLoad> SceneManager::LoadSceneAsync(int buildIndex) {
    const auto& paths = Scenes().buildPaths();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(paths.size())) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) +
                   " couldn't be loaded because it is not in the build list.");
        auto op = std::make_shared<AsyncSceneLoad>();
        return op;
    }
    return Scenes().RequestAsync(NameFromPath(paths[buildIndex]));
}

// Before the first successful load this returns a default SceneInfo, with an empty name, index -1
// and IsValid() false.
SceneInfo SceneManager::GetActiveScene() {
    return Scenes().active();
}
int SceneManager::sceneCountInBuildSettings() {
    return static_cast<int>(Scenes().buildPaths().size());
}

std::string SceneManager::GetScenePathByBuildIndex(int buildIndex) {
    const auto& paths = Scenes().buildPaths();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(paths.size())) return "";
    return paths[buildIndex];
}

// The event belongs to the manager and not to a scene, so loading another scene does not replace
// it.
Event<const SceneInfo&>& SceneManager::sceneLoaded() {
    return Scenes().sceneLoaded;
}

}  // namespace kezo::platform
