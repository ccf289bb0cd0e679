#include "platform/anim/AnimLibrary.h"

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <set>

#include "platform/anim/AnimatorController.h"
#include "platform/anim/Clip.h"
#include "platform/anim/Skeleton.h"
#include "platform/anim/StateBehaviour.h"
#include "platform/core/Json.h"

namespace kezo::platform {

bool IsValidAnimAssetName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    size_t segmentStart = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            if (i == segmentStart) return false;  // empty segment ("a//b")
            segmentStart = i + 1;
            continue;
        }
        const char c = name[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    // Dots are allowed inside names but never as a whole segment, so no "." or "..".
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view seg = name.substr(start, end - start);
        if (seg.find_first_not_of('.') == std::string_view::npos) return false;
        start = end + 1;
    }
    return true;
}

namespace {

// Thrown only inside this file and always caught by the Load functions, which report it.
struct LoadFailure {
    std::string message;
};

struct ResolvedPose {
    std::vector<Quat> rotations;  // final local rotations (rest applied)
    std::vector<Vec3> positions;  // offsets from rest
    bool movesPositions = false;
};

std::string Join(const std::string& entry, std::string_view child) {
    return entry.empty() ? std::string(child) : entry + "." + std::string(child);
}

std::string Index(const std::string& entry, size_t i) {
    return entry + "[" + std::to_string(i) + "]";
}

// Reads one file's JSON and turns every problem into a message naming that file and the entry.
class Reader {
  public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    const std::string& file() const { return file_; }

    [[noreturn]] void Fail(const std::string& entry, const std::string& problem) const {
        throw LoadFailure{file_ + ": " + (entry.empty() ? "" : entry + ": ") + problem};
    }

    JsonRef Parse(JsonDocument& doc) const {
        std::string error;
        if (!doc.ParseFile(file_, &error)) throw LoadFailure{error};
        JsonRef root = doc.root();
        if (!root.isObject()) Fail("", std::string("expected an object, found ") + root.typeName());
        return root;
    }

    void OnlyMembers(JsonRef obj, const std::string& entry,
                     std::initializer_list<std::string_view> allowed) const {
        for (const std::string& key : obj.keys()) {
            bool known = false;
            for (std::string_view a : allowed)
                known = known || key == a;
            if (!known) Fail(Join(entry, key), "unknown member");
        }
    }

    JsonRef Require(JsonRef obj, std::string_view key, const std::string& entry) const {
        JsonRef v = obj.find(key);
        if (!v.valid()) Fail(Join(entry, key), "missing");
        return v;
    }

    JsonRef Object(JsonRef v, const std::string& entry) const {
        if (!v.isObject()) Fail(entry, std::string("expected an object, found ") + v.typeName());
        return v;
    }

    JsonRef Array(JsonRef v, const std::string& entry) const {
        if (!v.isArray()) Fail(entry, std::string("expected an array, found ") + v.typeName());
        return v;
    }

    float Number(JsonRef v, const std::string& entry) const {
        if (!v.isNumber()) Fail(entry, std::string("expected a number, found ") + v.typeName());
        const double d = v.asDouble();
        if (!std::isfinite(d)) Fail(entry, "expected a finite number");
        return static_cast<float>(d);
    }

    int Integer(JsonRef v, const std::string& entry) const {
        if (!v.isInteger()) Fail(entry, std::string("expected an integer, found ") + v.typeName());
        return static_cast<int>(v.asInt());
    }

    bool Bool(JsonRef v, const std::string& entry) const {
        if (!v.isBool()) Fail(entry, std::string("expected true or false, found ") + v.typeName());
        return v.asBool();
    }

    std::string String(JsonRef v, const std::string& entry) const {
        if (!v.isString()) Fail(entry, std::string("expected a string, found ") + v.typeName());
        return v.asString();
    }

    Vec3 Vector(JsonRef v, const std::string& entry) const {
        if (!v.isArray() || v.size() != 3) Fail(entry, "expected an array of three numbers");
        return Vec3(Number(v[0], Index(entry, 0)), Number(v[1], Index(entry, 1)),
                    Number(v[2], Index(entry, 2)));
    }

    std::string AssetName(JsonRef v, const std::string& entry) const {
        std::string name = String(v, entry);
        if (!IsValidAnimAssetName(name)) Fail(entry, "invalid asset name '" + name + "'");
        return name;
    }

    Ease EaseOf(JsonRef obj, const std::string& entry) const {
        JsonRef v = obj.find("ease");
        if (!v.valid()) return Ease::InOut;
        const std::string e = String(v, Join(entry, "ease"));
        if (e == "linear") return Ease::Linear;
        if (e == "in") return Ease::In;
        if (e == "out") return Ease::Out;
        if (e == "inout") return Ease::InOut;
        Fail(Join(entry, "ease"), "unknown ease '" + e + "' (linear, in, out, inout)");
    }

  private:
    std::string file_;
};

// Resolves the poses of one JSON object ("poses" of a library or a clip), each against the
// skeleton, with "base" chains through this set or, failing that, through `fallback`.
class PoseResolver {
  public:
    PoseResolver(const Reader& reader, const Skeleton& skeleton, JsonRef poses, std::string entry,
                 const std::map<std::string, ResolvedPose, std::less<>>* fallback)
        : reader_(reader),
          skeleton_(skeleton),
          poses_(poses),
          entry_(std::move(entry)),
          fallback_(fallback) {}

    const ResolvedPose& Get(const std::string& name, const std::string& usedAt) {
        if (auto it = done_.find(name); it != done_.end()) return it->second;
        JsonRef raw = poses_.valid() ? poses_.find(name) : JsonRef();
        if (!raw.valid()) {
            if (fallback_) {
                if (auto it = fallback_->find(name); it != fallback_->end()) return it->second;
            }
            reader_.Fail(usedAt, "unknown pose '" + name + "'");
        }
        if (visiting_.count(name)) reader_.Fail(Join(entry_, name), "pose is its own base");
        visiting_.insert(name);
        ResolvedPose pose = Build(raw, Join(entry_, name));
        visiting_.erase(name);
        return done_.emplace(name, std::move(pose)).first->second;
    }

    // A pose written in place (a key's inline pose).
    ResolvedPose Build(JsonRef raw, const std::string& entry) {
        reader_.Object(raw, entry);
        ResolvedPose pose;
        JsonRef base = raw.find("base");
        if (base.valid()) {
            pose = Get(reader_.String(base, Join(entry, "base")), Join(entry, "base"));
        } else {
            const size_t n = static_cast<size_t>(skeleton_.boneCount());
            pose.rotations.resize(n);
            for (size_t b = 0; b < n; ++b)
                pose.rotations[b] = skeleton_.bone(static_cast<int>(b)).restRotation;
            pose.positions.assign(n, Vec3(0));
        }
        for (const std::string& key : raw.keys()) {
            if (key == "base") continue;
            const std::string at = Join(entry, key);
            const int bone = skeleton_.FindBone(key);
            if (bone < 0)
                reader_.Fail(at, "unknown bone '" + key + "' in skeleton '" + skeleton_.name() + "'");
            JsonRef v = raw.find(key);
            const size_t b = static_cast<size_t>(bone);
            const Quat& rest = skeleton_.bone(bone).restRotation;
            if (v.isArray()) {
                pose.rotations[b] = rest * QuatFromEuler(reader_.Vector(v, at));
            } else if (v.isObject()) {
                reader_.OnlyMembers(v, at, {"rotation", "position"});
                if (JsonRef r = v.find("rotation"); r.valid()) {
                    pose.rotations[b] = rest * QuatFromEuler(reader_.Vector(r, Join(at, "rotation")));
                }
                if (JsonRef p = v.find("position"); p.valid()) {
                    pose.positions[b] = reader_.Vector(p, Join(at, "position"));
                    pose.movesPositions = true;
                }
            } else {
                reader_.Fail(at, std::string("expected [x, y, z] degrees or {rotation, position}, found ") +
                                     v.typeName());
            }
        }
        return pose;
    }

    // Resolves every pose of the set (so a broken unused pose is still found at load).
    void ResolveAll() {
        if (!poses_.valid()) return;
        reader_.Object(poses_, entry_);
        for (const std::string& name : poses_.keys())
            Get(name, Join(entry_, name));
    }

    std::map<std::string, ResolvedPose, std::less<>>& resolved() { return done_; }

  private:
    const Reader& reader_;
    const Skeleton& skeleton_;
    JsonRef poses_;
    std::string entry_;
    const std::map<std::string, ResolvedPose, std::less<>>* fallback_;
    std::map<std::string, ResolvedPose, std::less<>> done_;
    std::set<std::string> visiting_;
};

void SetError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace

struct AnimLibrary::PoseLibrary {
    std::shared_ptr<const Skeleton> skeleton;
    std::string skeletonName;
    std::map<std::string, ResolvedPose, std::less<>> poses;
};

AnimLibrary::AnimLibrary(std::string root) : root_(std::move(root)) {}
AnimLibrary::~AnimLibrary() = default;

std::shared_ptr<const Skeleton> AnimLibrary::LoadSkeleton(std::string_view name, std::string* error) {
    if (auto it = skeletons_.find(name); it != skeletons_.end()) return it->second;
    if (!IsValidAnimAssetName(name)) {
        SetError(error, "invalid skeleton name '" + std::string(name) + "'");
        return nullptr;
    }
    Reader r(root_ + "/skeletons/" + std::string(name) + ".json");
    try {
        JsonDocument doc;
        JsonRef root = r.Parse(doc);
        r.OnlyMembers(root, "", {"bones"});
        JsonRef bones = r.Array(r.Require(root, "bones", ""), "bones");
        if (bones.size() == 0) r.Fail("bones", "a skeleton needs at least one bone");
        auto skeleton = std::make_shared<Skeleton>(std::string(name));
        for (size_t i = 0; i < bones.size(); ++i) {
            const std::string at = Index("bones", i);
            JsonRef b = r.Object(bones[i], at);
            r.OnlyMembers(b, at, {"name", "parent", "position", "rotation", "attachment"});
            std::string boneName = r.String(r.Require(b, "name", at), Join(at, "name"));
            if (boneName.empty() || boneName == "base") r.Fail(Join(at, "name"), "invalid bone name");
            if (skeleton->FindBone(boneName) >= 0)
                r.Fail(Join(at, "name"), "duplicate bone '" + boneName + "'");
            int parent = -1;
            if (JsonRef p = b.find("parent"); p.valid()) {
                std::string parentName = r.String(p, Join(at, "parent"));
                parent = skeleton->FindBone(parentName);
                if (parent < 0) {
                    r.Fail(Join(at, "parent"),
                           "unknown bone '" + parentName + "' (parents come before children)");
                }
            }
            Vec3 position(0);
            if (JsonRef p = b.find("position"); p.valid()) position = r.Vector(p, Join(at, "position"));
            Quat rotation = IdentityQuat();
            if (JsonRef q = b.find("rotation"); q.valid())
                rotation = QuatFromEuler(r.Vector(q, Join(at, "rotation")));
            bool attachment = false;
            if (JsonRef a = b.find("attachment"); a.valid()) attachment = r.Bool(a, Join(at, "attachment"));
            skeleton->AddBone(boneName, parent, position, rotation, attachment);
        }
        skeletons_.emplace(std::string(name), skeleton);
        return skeleton;
    } catch (const LoadFailure& f) {
        SetError(error, f.message);
        return nullptr;
    }
}

std::shared_ptr<const AnimLibrary::PoseLibrary> AnimLibrary::LoadPoses(std::string_view name,
                                                                       std::string* error) {
    if (auto it = poses_.find(name); it != poses_.end()) return it->second;
    if (!IsValidAnimAssetName(name)) {
        SetError(error, "invalid pose library name '" + std::string(name) + "'");
        return nullptr;
    }
    Reader r(root_ + "/poses/" + std::string(name) + ".json");
    try {
        JsonDocument doc;
        JsonRef root = r.Parse(doc);
        r.OnlyMembers(root, "", {"skeleton", "poses"});
        auto lib = std::make_shared<PoseLibrary>();
        lib->skeletonName = r.AssetName(r.Require(root, "skeleton", ""), "skeleton");
        std::string skeletonError;
        lib->skeleton = LoadSkeleton(lib->skeletonName, &skeletonError);
        if (!lib->skeleton) r.Fail("skeleton", skeletonError);
        PoseResolver resolver(r, *lib->skeleton, r.Object(r.Require(root, "poses", ""), "poses"), "poses",
                              nullptr);
        resolver.ResolveAll();
        lib->poses = std::move(resolver.resolved());
        poses_.emplace(std::string(name), lib);
        return lib;
    } catch (const LoadFailure& f) {
        SetError(error, f.message);
        return nullptr;
    }
}

std::shared_ptr<const Clip> AnimLibrary::LoadClip(std::string_view name, std::string* error) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    if (!IsValidAnimAssetName(name)) {
        SetError(error, "invalid clip name '" + std::string(name) + "'");
        return nullptr;
    }
    Reader r(root_ + "/clips/" + std::string(name) + ".json");
    try {
        JsonDocument doc;
        JsonRef root = r.Parse(doc);
        r.OnlyMembers(root, "",
                      {"skeleton", "poseLibrary", "length", "loop", "poses", "keys", "root", "events"});
        const std::string skeletonName = r.AssetName(r.Require(root, "skeleton", ""), "skeleton");
        std::string sub;
        auto skeleton = LoadSkeleton(skeletonName, &sub);
        if (!skeleton) r.Fail("skeleton", sub);
        std::shared_ptr<const PoseLibrary> library;
        if (JsonRef lib = root.find("poseLibrary"); lib.valid()) {
            library = LoadPoses(r.AssetName(lib, "poseLibrary"), &sub);
            if (!library) r.Fail("poseLibrary", sub);
            if (library->skeleton != skeleton) {
                r.Fail("poseLibrary", "pose library is for skeleton '" + library->skeletonName + "', not '" +
                                          skeletonName + "'");
            }
        }
        bool loop = false;
        if (JsonRef l = root.find("loop"); l.valid()) loop = r.Bool(l, "loop");

        JsonRef localPoses = root.find("poses");
        if (localPoses.valid()) r.Object(localPoses, "poses");
        PoseResolver resolver(r, *skeleton, localPoses, "poses", library ? &library->poses : nullptr);
        resolver.ResolveAll();

        JsonRef keys = r.Array(r.Require(root, "keys", ""), "keys");
        if (keys.size() == 0) r.Fail("keys", "a clip needs at least one key");
        struct Key {
            float time;
            ResolvedPose pose;
            Ease ease;
        };
        std::vector<Key> parsed;
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string at = Index("keys", i);
            JsonRef k = r.Object(keys[i], at);
            r.OnlyMembers(k, at, {"t", "pose", "ease"});
            const float t = r.Number(r.Require(k, "t", at), Join(at, "t"));
            if (t < 0) r.Fail(Join(at, "t"), "time must not be negative");
            if (!parsed.empty() && t < parsed.back().time)
                r.Fail(Join(at, "t"), "keys must be in time order");
            JsonRef p = r.Require(k, "pose", at);
            ResolvedPose pose = p.isString() ? resolver.Get(p.asString(), Join(at, "pose"))
                                             : resolver.Build(p, Join(at, "pose"));
            parsed.push_back({t, std::move(pose), r.EaseOf(k, at)});
        }
        float length = parsed.back().time;
        if (JsonRef l = root.find("length"); l.valid()) {
            length = r.Number(l, "length");
            if (length < parsed.back().time) r.Fail("length", "shorter than the last key");
        }
        if (!(length > 0)) r.Fail("length", "a clip must last longer than 0 seconds");

        auto clip = std::make_shared<Clip>(std::string(name), skeleton->boneCount(), length, loop);
        bool positions = false;
        for (const Key& k : parsed)
            positions = positions || k.pose.movesPositions;
        for (const Key& k : parsed) {
            clip->AddKey(k.time, k.pose.rotations.data(), positions ? k.pose.positions.data() : nullptr,
                         k.ease);
        }

        if (JsonRef rootKeys = root.find("root"); rootKeys.valid()) {
            r.Array(rootKeys, "root");
            for (size_t i = 0; i < rootKeys.size(); ++i) {
                const std::string at = Index("root", i);
                JsonRef k = r.Object(rootKeys[i], at);
                r.OnlyMembers(k, at, {"t", "offset", "ease"});
                const float t = r.Number(r.Require(k, "t", at), Join(at, "t"));
                const Vec3 offset = r.Vector(r.Require(k, "offset", at), Join(at, "offset"));
                if (!clip->AddRootKey(t, offset, r.EaseOf(k, at))) {
                    r.Fail(Join(at, "t"), "root keys must be in time order within [0, length]");
                }
            }
        }

        if (JsonRef events = root.find("events"); events.valid()) {
            r.Array(events, "events");
            for (size_t i = 0; i < events.size(); ++i) {
                const std::string at = Index("events", i);
                JsonRef e = r.Object(events[i], at);
                r.OnlyMembers(e, at, {"t", "method", "string", "float", "int"});
                ClipEvent ev;
                ev.time = r.Number(r.Require(e, "t", at), Join(at, "t"));
                ev.method = r.String(r.Require(e, "method", at), Join(at, "method"));
                if (ev.method.empty()) r.Fail(Join(at, "method"), "empty method name");
                int args = 0;
                if (JsonRef s = e.find("string"); s.valid()) ev.arg = r.String(s, Join(at, "string")), ++args;
                if (JsonRef f = e.find("float"); f.valid()) ev.arg = r.Number(f, Join(at, "float")), ++args;
                if (JsonRef n = e.find("int"); n.valid()) ev.arg = r.Integer(n, Join(at, "int")), ++args;
                if (args > 1) r.Fail(at, "an event takes at most one argument");
                if (!clip->AddEvent(std::move(ev))) r.Fail(Join(at, "t"), "event time outside [0, length]");
            }
        }
        clips_.emplace(std::string(name), clip);
        return clip;
    } catch (const LoadFailure& f) {
        SetError(error, f.message);
        return nullptr;
    }
}

namespace {

AnimTransition ReadTransition(const Reader& r, JsonRef t, const std::string& at, const AnimatorController& c,
                              bool fromAny) {
    r.Object(t, at);
    if (fromAny) {
        r.OnlyMembers(t, at, {"to", "when", "exitTime", "blend", "self"});
    } else {
        r.OnlyMembers(t, at, {"to", "when", "exitTime", "blend"});
    }
    AnimTransition tr;
    const std::string to = r.String(r.Require(t, "to", at), Join(at, "to"));
    tr.to = c.FindState(to);
    if (tr.to < 0) r.Fail(Join(at, "to"), "unknown state '" + to + "'");
    if (JsonRef e = t.find("exitTime"); e.valid()) {
        tr.hasExitTime = true;
        tr.exitTime = r.Number(e, Join(at, "exitTime"));
        if (tr.exitTime < 0) r.Fail(Join(at, "exitTime"), "must not be negative");
    }
    if (JsonRef b = t.find("blend"); b.valid()) {
        tr.blend = r.Number(b, Join(at, "blend"));
        if (tr.blend < 0) r.Fail(Join(at, "blend"), "must not be negative");
    }
    if (JsonRef s = t.find("self"); s.valid()) {
        const std::string mode = r.String(s, Join(at, "self"));
        if (mode == "skip") {
            tr.self = SelfTransition::Skip;
        } else if (mode == "restart") {
            tr.self = SelfTransition::Restart;
        } else if (mode == "absorb") {
            tr.self = SelfTransition::Absorb;
        } else {
            r.Fail(Join(at, "self"), "unknown mode '" + mode + "' (skip, restart, absorb)");
        }
    }
    if (JsonRef when = t.find("when"); when.valid()) {
        r.Array(when, Join(at, "when"));
        for (size_t i = 0; i < when.size(); ++i) {
            const std::string ca = Index(Join(at, "when"), i);
            JsonRef cond = r.Object(when[i], ca);
            static const std::pair<const char*, AnimParamType> kinds[] = {{"trigger", AnimParamType::Trigger},
                                                                          {"bool", AnimParamType::Bool},
                                                                          {"float", AnimParamType::Float},
                                                                          {"int", AnimParamType::Int}};
            const char* kindName = nullptr;
            AnimParamType kind = AnimParamType::Trigger;
            for (const auto& [k, type] : kinds) {
                if (cond.has(k)) {
                    if (kindName) r.Fail(ca, "a condition tests one parameter");
                    kindName = k;
                    kind = type;
                }
            }
            if (!kindName) r.Fail(ca, "expected one of trigger, bool, float, int");
            const std::string param = r.String(cond.find(kindName), Join(ca, kindName));
            AnimCondition c2;
            c2.parameter = c.FindParameter(param);
            if (c2.parameter < 0) r.Fail(Join(ca, kindName), "unknown parameter '" + param + "'");
            const AnimParamType actual = c.parameter(c2.parameter).type;
            if (actual != kind) {
                r.Fail(Join(ca, kindName),
                       "parameter '" + param + "' is a " + AnimParamTypeName(actual) + ", not a " + kindName);
            }
            switch (kind) {
                case AnimParamType::Trigger:
                    r.OnlyMembers(cond, ca, {"trigger"});
                    c2.op = ConditionOp::TriggerSet;
                    break;
                case AnimParamType::Bool:
                    r.OnlyMembers(cond, ca, {"bool", "is"});
                    c2.op = r.Bool(r.Require(cond, "is", ca), Join(ca, "is")) ? ConditionOp::IsTrue
                                                                              : ConditionOp::IsFalse;
                    break;
                case AnimParamType::Float:
                case AnimParamType::Int: {
                    if (kind == AnimParamType::Float) {
                        r.OnlyMembers(cond, ca, {"float", "greater", "less"});
                    } else {
                        r.OnlyMembers(cond, ca, {"int", "greater", "less", "equals", "notEquals"});
                    }
                    static const std::pair<const char*, ConditionOp> ops[] = {
                        {"greater", ConditionOp::Greater},
                        {"less", ConditionOp::Less},
                        {"equals", ConditionOp::Equals},
                        {"notEquals", ConditionOp::NotEquals}};
                    int found = 0;
                    for (const auto& [name, op] : ops) {
                        if (JsonRef v = cond.find(name); v.valid()) {
                            ++found;
                            c2.op = op;
                            c2.value = kind == AnimParamType::Int
                                           ? static_cast<float>(r.Integer(v, Join(ca, name)))
                                           : r.Number(v, Join(ca, name));
                        }
                    }
                    if (found != 1) r.Fail(ca, "expected exactly one comparison");
                    break;
                }
            }
            tr.conditions.push_back(c2);
        }
    }
    if (tr.conditions.empty() && !tr.hasExitTime)
        r.Fail(at, "a transition needs a condition or an exit time");
    return tr;
}

StateBehaviourDesc ReadBehaviour(const Reader& r, JsonRef b, const std::string& at) {
    r.Object(b, at);
    StateBehaviourDesc desc;
    desc.type = r.String(r.Require(b, "type", at), Join(at, "type"));
    const StateBehaviourType* type = FindStateBehaviourType(desc.type);
    if (!type) r.Fail(Join(at, "type"), "unknown behaviour type '" + desc.type + "'");
    for (const std::string& key : b.keys()) {
        if (key == "type") continue;
        const std::string fa = Join(at, key);
        const BehaviourFieldKind* kind = nullptr;
        for (const auto& [name, k] : type->fields) {
            if (name == key) kind = &k;
        }
        if (!kind) r.Fail(fa, "unknown member of behaviour '" + desc.type + "'");
        JsonRef v = b.find(key);
        AnimValue value;
        switch (*kind) {
            case BehaviourFieldKind::Bool:
                value = r.Bool(v, fa) ? 1 : 0;
                break;
            case BehaviourFieldKind::Int:
                value = r.Integer(v, fa);
                break;
            case BehaviourFieldKind::Float:
                value = r.Number(v, fa);
                break;
            case BehaviourFieldKind::String:
                value = r.String(v, fa);
                break;
        }
        desc.fields.emplace_back(key, std::move(value));
    }
    return desc;
}

}  // namespace

std::shared_ptr<const AnimatorController> AnimLibrary::LoadController(std::string_view name,
                                                                      std::string* error) {
    if (auto it = controllers_.find(name); it != controllers_.end()) return it->second;
    if (!IsValidAnimAssetName(name)) {
        SetError(error, "invalid controller name '" + std::string(name) + "'");
        return nullptr;
    }
    Reader r(root_ + "/controllers/" + std::string(name) + ".json");
    try {
        JsonDocument doc;
        JsonRef root = r.Parse(doc);
        r.OnlyMembers(root, "", {"skeleton", "parameters", "defaultState", "states", "anyState"});
        const std::string skeletonName = r.AssetName(r.Require(root, "skeleton", ""), "skeleton");
        std::string sub;
        auto skeleton = LoadSkeleton(skeletonName, &sub);
        if (!skeleton) r.Fail("skeleton", sub);
        auto c = std::make_shared<AnimatorController>(std::string(name), skeleton);

        if (JsonRef params = root.find("parameters"); params.valid()) {
            r.Object(params, "parameters");
            for (const std::string& pname : params.keys()) {
                const std::string at = Join("parameters", pname);
                JsonRef p = params.find(pname);
                AnimParameter param;
                param.name = pname;
                std::string type;
                JsonRef def;
                if (p.isString()) {
                    type = p.asString();
                } else {
                    r.Object(p, at);
                    r.OnlyMembers(p, at, {"type", "default"});
                    type = r.String(r.Require(p, "type", at), Join(at, "type"));
                    def = p.find("default");
                }
                if (type == "trigger") {
                    param.type = AnimParamType::Trigger;
                    if (def.valid()) r.Fail(Join(at, "default"), "a trigger has no default");
                } else if (type == "bool") {
                    param.type = AnimParamType::Bool;
                    if (def.valid()) param.defaultFloat = r.Bool(def, Join(at, "default")) ? 1.0f : 0.0f;
                } else if (type == "float") {
                    param.type = AnimParamType::Float;
                    if (def.valid()) param.defaultFloat = r.Number(def, Join(at, "default"));
                } else if (type == "int") {
                    param.type = AnimParamType::Int;
                    if (def.valid()) param.defaultInt = r.Integer(def, Join(at, "default"));
                } else {
                    r.Fail(at, "unknown parameter type '" + type + "' (trigger, bool, float, int)");
                }
                c->AddParameter(std::move(param));
            }
        }

        JsonRef states = r.Object(r.Require(root, "states", ""), "states");
        if (states.size() == 0) r.Fail("states", "a controller needs at least one state");
        for (const std::string& sname : states.keys()) {
            const std::string at = Join("states", sname);
            JsonRef s = r.Object(states.find(sname), at);
            r.OnlyMembers(s, at, {"clip", "speed", "transitions", "behaviours", "resetTriggers"});
            AnimState state;
            state.name = sname;
            const std::string clipName = r.AssetName(r.Require(s, "clip", at), Join(at, "clip"));
            state.clip = LoadClip(clipName, &sub);
            if (!state.clip) r.Fail(Join(at, "clip"), sub);
            if (state.clip->boneCount() != skeleton->boneCount()) {
                r.Fail(Join(at, "clip"), "clip '" + clipName + "' is for another skeleton");
            }
            if (JsonRef sp = s.find("speed"); sp.valid()) {
                state.speed = r.Number(sp, Join(at, "speed"));
                if (state.speed < 0) r.Fail(Join(at, "speed"), "must not be negative");
            }
            if (JsonRef bs = s.find("behaviours"); bs.valid()) {
                r.Array(bs, Join(at, "behaviours"));
                for (size_t i = 0; i < bs.size(); ++i) {
                    state.behaviours.push_back(ReadBehaviour(r, bs[i], Index(Join(at, "behaviours"), i)));
                }
            }
            c->AddState(std::move(state));
        }
        for (const std::string& sname : states.keys()) {
            JsonRef resets = states.find(sname).find("resetTriggers");
            if (!resets.valid()) continue;
            const std::string at = Join(Join("states", sname), "resetTriggers");
            r.Array(resets, at);
            AnimState& state = c->state(c->FindState(sname));
            for (size_t i = 0; i < resets.size(); ++i) {
                const std::string name = r.String(resets[i], Index(at, i));
                const int p = c->FindParameter(name);
                if (p < 0 || c->parameter(p).type != AnimParamType::Trigger) {
                    r.Fail(Index(at, i), "no trigger parameter '" + name + "'");
                }
                state.resetTriggers.push_back(p);
            }
        }
        // Transitions second, so that they may name states further down the file.
        for (const std::string& sname : states.keys()) {
            const std::string at = Join("states", sname);
            JsonRef ts = states.find(sname).find("transitions");
            if (!ts.valid()) continue;
            r.Array(ts, Join(at, "transitions"));
            AnimState& state = c->state(c->FindState(sname));
            for (size_t i = 0; i < ts.size(); ++i) {
                state.transitions.push_back(
                    ReadTransition(r, ts[i], Index(Join(at, "transitions"), i), *c, false));
            }
        }
        if (JsonRef any = root.find("anyState"); any.valid()) {
            r.Array(any, "anyState");
            for (size_t i = 0; i < any.size(); ++i) {
                c->AddAnyStateTransition(ReadTransition(r, any[i], Index("anyState", i), *c, true));
            }
        }
        if (JsonRef d = root.find("defaultState"); d.valid()) {
            const std::string def = r.String(d, "defaultState");
            const int index = c->FindState(def);
            if (index < 0) r.Fail("defaultState", "unknown state '" + def + "'");
            c->SetDefaultState(index);
        }
        controllers_.emplace(std::string(name), c);
        return c;
    } catch (const LoadFailure& f) {
        SetError(error, f.message);
        return nullptr;
    }
}

std::vector<std::string> AnimLibrary::ValidateAll() {
    namespace fs = std::filesystem;
    std::vector<std::string> problems;
    auto visit = [&](const char* folder, auto&& load) {
        const fs::path dir = fs::path(root_) / folder;
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) return;
        std::vector<std::string> names;
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
            std::string rel = fs::relative(it->path(), dir, ec).generic_string();
            rel.resize(rel.size() - 5);
            names.push_back(rel);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) {
            std::string error;
            if (!load(n, &error)) problems.push_back(error);
        }
    };
    visit("skeletons", [&](const std::string& n, std::string* e) { return LoadSkeleton(n, e) != nullptr; });
    visit("poses", [&](const std::string& n, std::string* e) { return LoadPoses(n, e) != nullptr; });
    visit("clips", [&](const std::string& n, std::string* e) { return LoadClip(n, e) != nullptr; });
    visit("controllers",
          [&](const std::string& n, std::string* e) { return LoadController(n, e) != nullptr; });
    return problems;
}

}  // namespace kezo::platform
