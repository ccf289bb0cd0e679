/*
 * Turns the JSON animation files under one root folder into shared skeletons, pose libraries,
 * clips and animator controllers. A load reads its file into a plain record first, whose field
 * readers settle the syntax, and then checks names and times against other assets while it builds
 * the runtime object. Controllers load their clips, clips their skeleton and pose library, and
 * libraries their skeleton, through caches kept per kind, so one name gives one shared object.
 * Errors collect in a LoadContext, which tracks the place in the file as scopes open and close. A
 * failed load is not cached and hands its error text to the asset that asked for it.
 */
#include "platform/anim/AnimLibrary.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "platform/anim/AnimatorController.h"
#include "platform/anim/Clip.h"
#include "platform/anim/Skeleton.h"
#include "platform/anim/StateBehaviour.h"
#include "platform/core/Json.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {

// The name becomes part of a path, root/folder/name.json, so slashes stand for subfolders and the
// character set is narrow. "boss/idle_1" passes, while "/idle", "a//b", "my clip" and "../idle"
// are refused.
bool IsValidAnimAssetName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    size_t segmentStart = 0;
    // Runs one step past the last character, so the end of the name closes the last segment just
    // as a slash does.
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
    // After the last segment start is size() + 1, which ends the loop: for "a/b" it goes 0, 2, 4.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view seg = name.substr(start, end - start);
        // Refuses a segment made of dots alone, however many; ".idle" and "v1.2" hold other
        // characters and pass.
        if (seg.find_first_not_of('.') == std::string_view::npos) return false;
        start = end + 1;
    }
    return true;
}

namespace {

// ---- The files as written -------------------------------------------------------------------

struct BoneDesc {
    std::string name;
    // No parent makes a root bone. A given one must name a bone listed earlier in the file.
    std::optional<std::string> parent;
    Vec3 position{0};
    Vec3 rotation{0};  // Euler degrees
    bool attachment = false;

    static void Reflect(RecordBuilder<BoneDesc>& r) {
        r.Field("name", &BoneDesc::name)
            .Required()
            .Field("parent", &BoneDesc::parent)
            .Field("position", &BoneDesc::position)
            .Field("rotation", &BoneDesc::rotation)
            .Field("attachment", &BoneDesc::attachment);
    }
};

// The order of the list counts: LoadSkeleton adds the bones one by one and looks for each parent
// among those already added.
struct SkeletonFile {
    std::vector<BoneDesc> bones;
    static void Reflect(RecordBuilder<SkeletonFile>& r) { r.Field("bones", &SkeletonFile::bones).Required(); }
};

// A bone's part of a pose: [x, y, z] degrees, or {"rotation": [x, y, z], "position": [x, y, z]}.
struct BoneKey {
    // Either part may stay empty; PoseResolver::Build then keeps what the base pose or the rest
    // pose has for that bone.
    std::optional<Vec3> rotation;
    std::optional<Vec3> position;
};

// Describes the object form of a bone's key. The description is built on the first call and shared
// by later ones.
const RecordInfo& BoneKeyRecord() {
    static const RecordInfo info = DescribeRecord<BoneKey>([](RecordBuilder<BoneKey>& r) {
        r.Field("rotation", &BoneKey::rotation).Field("position", &BoneKey::position);
    });
    return info;
}

// A pose: bone names with their keys, and "base", a pose it starts from.
struct PoseDesc {
    std::optional<std::string> base;
    // The bone names are still unchecked here, because reading a pose knows no skeleton;
    // PoseResolver::Build looks them up.
    std::vector<std::pair<std::string, BoneKey>> bones;
};

// A key's pose: the name of one, or one written in place.
struct PoseRef {
    std::optional<std::string> name;
    // Counts only while name is empty.
    PoseDesc inlinePose;
};

// One list for pose keys and root keys, so both accept the same words.
const std::vector<std::pair<std::string, Ease>>& EaseNames() {
    static const std::vector<std::pair<std::string, Ease>> names = {
        {"linear", Ease::Linear}, {"in", Ease::In}, {"out", Ease::Out}, {"inout", Ease::InOut}};
    return names;
}

}  // namespace

// The unnamed namespace closes before these specialisations and opens again after them, because a
// specialisation has to stand in a namespace that encloses its template.
template <>
struct FieldTraits<BoneKey> {
    static bool Read(BoneKey& out, JsonRef v, LoadContext& ctx) {
        if (v.isArray()) {
            // The short form sets the rotation alone: [0, 90, 0] reads the same as {"rotation":
            // [0, 90, 0]}.
            Vec3 rotation(0);
            if (!FieldTraits<Vec3>::Read(rotation, v, ctx)) return false;
            out.rotation = rotation;
            return true;
        }
        if (v.isObject()) return ReadRecordFields(&out, BoneKeyRecord(), v, ctx);
        return ctx.Fail(std::string("expected [x, y, z] degrees or {rotation, position}, found ") +
                        v.typeName());
    }
    static void Remap(BoneKey&, const RefRemap&) {}
};

template <>
struct FieldTraits<PoseDesc> {
    static bool Read(PoseDesc& out, JsonRef v, LoadContext& ctx) {
        if (!v.isObject()) return ctx.Fail(std::string("expected a pose object, found ") + v.typeName());
        // Reads into a local pose, so a failure halfway leaves out as it was.
        PoseDesc pose;
        for (const std::string& key : v.keys()) {
            LoadScope at(ctx, key);
            // "base" shares the object with the bone names, which is why LoadSkeleton refuses a
            // bone called that.
            if (key == "base") {
                if (!FieldTraits<std::optional<std::string>>::Read(pose.base, v.find(key), ctx)) return false;
                continue;
            }
            BoneKey bone;
            if (!FieldTraits<BoneKey>::Read(bone, v.find(key), ctx)) return false;
            pose.bones.emplace_back(key, bone);
        }
        out = std::move(pose);
        return true;
    }
    static void Remap(PoseDesc&, const RefRemap&) {}
};

template <>
struct FieldTraits<PoseRef> {
    static bool Read(PoseRef& out, JsonRef v, LoadContext& ctx) {
        if (v.isString()) {
            out.name = v.asString();
            return true;
        }
        // The name decides which form counts, so one left from before would hide the pose written
        // in place.
        out.name.reset();
        return FieldTraits<PoseDesc>::Read(out.inlinePose, v, ctx);
    }
    static void Remap(PoseRef&, const RefRemap&) {}
};

namespace {

struct PoseLibraryFile {
    std::string skeleton;
    NamedList<PoseDesc> poses;
    static void Reflect(RecordBuilder<PoseLibraryFile>& r) {
        r.Field("skeleton", &PoseLibraryFile::skeleton)
            .Required()
            .Field("poses", &PoseLibraryFile::poses)
            .Required();
    }
};

// Only the form is settled here. LoadClip checks that the times are not negative and do not run
// backwards, as that needs the neighbouring keys.
struct KeyDesc {
    float t = 0;
    PoseRef pose;
    Ease ease = Ease::InOut;
    static void Reflect(RecordBuilder<KeyDesc>& r) {
        r.Field("t", &KeyDesc::t)
            .Required()
            .Field("pose", &KeyDesc::pose)
            .Required()
            .Choice("ease", &KeyDesc::ease, EaseNames());
    }
};

// Moves the clip's root over time, apart from the pose keys. Its times are checked by
// Clip::AddRootKey, which knows the length.
struct RootKeyDesc {
    float t = 0;
    Vec3 offset{0};
    Ease ease = Ease::InOut;
    static void Reflect(RecordBuilder<RootKeyDesc>& r) {
        r.Field("t", &RootKeyDesc::t)
            .Required()
            .Field("offset", &RootKeyDesc::offset)
            .Required()
            .Choice("ease", &RootKeyDesc::ease, EaseNames());
    }
};

// The argument's kind comes from the member's name and not from how the number looks: "int": 3
// gives a whole number, "float": 3 a float.
struct EventDesc {
    float t = 0;
    std::string method;
    std::optional<std::string> text;
    std::optional<float> number;
    std::optional<int> whole;
    static void Reflect(RecordBuilder<EventDesc>& r) {
        r.Field("t", &EventDesc::t)
            .Required()
            .Field("method", &EventDesc::method)
            .Required()
            .Field("string", &EventDesc::text)
            .Field("float", &EventDesc::number)
            .Field("int", &EventDesc::whole)
            .Check([](EventDesc& e, JsonRef, LoadContext& ctx) {
                if (e.method.empty()) return ctx.FailAt("method", "empty method name");
                // Each value present counts as 1, so a sum of 0 (no argument) or 1 passes and
                // "int" together with "string" fails.
                if (int(e.text.has_value()) + int(e.number.has_value()) + int(e.whole.has_value()) > 1)
                    return ctx.Fail("an event takes at most one argument");
                return true;
            });
    }
};

// "poses" may be missing when the keys write their poses in place or name those of the library.
// Without "length" the clip ends at its last key.
struct ClipFile {
    std::string skeleton;
    std::optional<std::string> poseLibrary;
    std::optional<float> length;
    bool loop = false;
    NamedList<PoseDesc> poses;
    std::vector<KeyDesc> keys;
    std::vector<RootKeyDesc> root;
    std::vector<EventDesc> events;
    static void Reflect(RecordBuilder<ClipFile>& r) {
        r.Field("skeleton", &ClipFile::skeleton)
            .Required()
            .Field("poseLibrary", &ClipFile::poseLibrary)
            .Field("length", &ClipFile::length)
            .Field("loop", &ClipFile::loop)
            .Field("poses", &ClipFile::poses)
            .Field("keys", &ClipFile::keys)
            .Required()
            .Field("root", &ClipFile::root)
            .Field("events", &ClipFile::events);
    }
};

// Serves a parameter's "type", its short form and the member that names a condition's kind.
// ConditionDesc::kindName points into these strings, so the list must stay static and unchanged.
const std::vector<std::pair<std::string, AnimParamType>>& ParamTypeNames() {
    static const std::vector<std::pair<std::string, AnimParamType>> names = {
        {"trigger", AnimParamType::Trigger},
        {"bool", AnimParamType::Bool},
        {"float", AnimParamType::Float},
        {"int", AnimParamType::Int}};
    return names;
}

// {"type", "default"}: the default is read by the check, as its kind depends on the type.
const RecordInfo& ParameterRecord() {
    static const RecordInfo info = DescribeRecord<AnimParameter>([](RecordBuilder<AnimParameter>& r) {
        r.Choice("type", &AnimParameter::type, ParamTypeNames())
            .Required()
            .Ignore("default")
            .Check([](AnimParameter& p, JsonRef v, LoadContext& ctx) {
                JsonRef def = v.find("default");
                // Without a "default" the parameter keeps the initial value AnimParameter gives
                // it.
                if (!def.valid()) return true;
                LoadScope at(ctx, "default");
                switch (p.type) {
                    case AnimParamType::Trigger:
                        // Any default fails for a trigger, even false.
                        return ctx.Fail("a trigger has no default");
                    case AnimParamType::Bool: {
                        bool on = false;
                        if (!FieldTraits<bool>::Read(on, def, ctx)) return false;
                        // A bool has no slot of its own: its default goes into the float one as 1
                        // or 0.
                        p.defaultFloat = on ? 1.0f : 0.0f;
                        return true;
                    }
                    case AnimParamType::Float:
                        return FieldTraits<float>::Read(p.defaultFloat, def, ctx);
                    case AnimParamType::Int:
                        return FieldTraits<int>::Read(p.defaultInt, def, ctx);
                }
                return true;
            });
    });
    return info;
}

// A condition as written: the parameter it tests under the name of its kind, and for numbers
// one comparison ({"float": "Speed", "greater": 0.1}).
struct ConditionDesc {
    // Points into ParamTypeNames. CheckCondition sets it or fails, so it is not null in any
    // condition that was read successfully.
    const char* kindName = nullptr;
    AnimParamType kind = AnimParamType::Trigger;
    std::string parameter;
    std::optional<bool> is;
    ConditionOp op = ConditionOp::TriggerSet;
    float value = 0;
};

// Finds the kind from the member that is present, refuses members that do not fit that kind, then
// reads the comparison. {"int": "Ammo", "greater": 2} gives kind Int, parameter "Ammo", op Greater
// and value 2.
bool CheckCondition(ConditionDesc& c, JsonRef v, LoadContext& ctx) {
    for (const auto& [name, type] : ParamTypeNames()) {
        if (!v.has(name)) continue;
        // The loop goes on after the first match to catch a second one: {"trigger": "Jump",
        // "bool": "Grounded"} fails here.
        if (c.kindName) return ctx.Fail("a condition tests one parameter");
        c.kindName = name.c_str();
        c.kind = type;
    }
    if (!c.kindName) return ctx.Fail("expected one of trigger, bool, float, int");
    {
        LoadScope at(ctx, c.kindName);
        if (!FieldTraits<std::string>::Read(c.parameter, v.find(c.kindName), ctx)) return false;
    }
    static const std::pair<const char*, ConditionOp> ops[] = {{"greater", ConditionOp::Greater},
                                                              {"less", ConditionOp::Less},
                                                              {"equals", ConditionOp::Equals},
                                                              {"notEquals", ConditionOp::NotEquals}};
    // The record ignores the kind and comparison names whatever the kind is, so a member that does
    // not fit has to be caught here. {"float": "Speed", "equals": 1} fails at "equals", as floats
    // take only greater and less.
    std::vector<std::string_view> allowed = {c.kindName};
    if (c.kind == AnimParamType::Bool) allowed.push_back("is");
    if (c.kind == AnimParamType::Float || c.kind == AnimParamType::Int)
        allowed.insert(allowed.end(), {"greater", "less"});
    if (c.kind == AnimParamType::Int) allowed.insert(allowed.end(), {"equals", "notEquals"});
    for (const std::string& key : v.keys())
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
            return ctx.FailAt(key, "unknown member");
    switch (c.kind) {
        case AnimParamType::Trigger:
            c.op = ConditionOp::TriggerSet;
            return true;
        case AnimParamType::Bool:
            // "is" has to be written out; a bool condition does not assume true.
            if (!c.is) return ctx.FailAt("is", "missing");
            c.op = *c.is ? ConditionOp::IsTrue : ConditionOp::IsFalse;
            return true;
        case AnimParamType::Float:
        case AnimParamType::Int: {
            // Counts instead of stopping at the first, so that none and two both fail: {"greater":
            // 1, "less": 5} in one condition gives 2.
            int found = 0;
            for (const auto& [name, op] : ops) {
                JsonRef value = v.find(name);
                if (!value.valid()) continue;
                ++found;
                c.op = op;
                LoadScope at(ctx, name);
                if (c.kind == AnimParamType::Int) {
                    int whole = 0;
                    if (!FieldTraits<int>::Read(whole, value, ctx)) return false;
                    // Read as an int first, then kept in the float slot that both number kinds
                    // share.
                    c.value = static_cast<float>(whole);
                } else if (!FieldTraits<float>::Read(c.value, value, ctx)) {
                    return false;
                }
            }
            return found == 1 || ctx.Fail("expected exactly one comparison");
        }
    }
    return true;
}

// The members other than the parameter's are read by the check, which knows the kind.
const RecordInfo& ConditionRecord() {
    // A new kind or comparison has to be ignored here as well as added to the lists in
    // CheckCondition, which does the real reading.
    static const RecordInfo info = DescribeRecord<ConditionDesc>([](RecordBuilder<ConditionDesc>& r) {
        r.Field("is", &ConditionDesc::is);
        for (const char* name : {"trigger", "bool", "float", "int", "greater", "less", "equals", "notEquals"})
            r.Ignore(name);
        r.Check(CheckCondition);
    });
    return info;
}

}  // namespace

// Has to come before TransitionDesc, whose "when" list reads its conditions through this.
template <>
struct FieldTraits<ConditionDesc> : RecordTraits<ConditionDesc, &ConditionRecord> {};

// A parameter: its type's name, or {"type", "default"}.
template <>
struct FieldTraits<AnimParameter> {
    static bool Read(AnimParameter& out, JsonRef v, LoadContext& ctx) {
        // The short form "float" equals {"type": "float"}: both leave the default values
        // untouched.
        if (!v.isString()) return ReadRecordFields(&out, ParameterRecord(), v, ctx);
        std::vector<std::string> names;
        for (const auto& [name, type] : ParamTypeNames())
            names.push_back(name);
        // The names are copied in the order of ParamTypeNames, so the index that ReadChoice finds
        // picks the matching type from that list.
        size_t index = 0;
        if (!ReadChoice(index, v, ctx, names)) return false;
        out.type = ParamTypeNames()[index].second;
        return true;
    }
    static void Remap(AnimParameter&, const RefRemap&) {}
};

// A behaviour: {"type": name} and the fields its registered type declares.
template <>
struct FieldTraits<StateBehaviourDesc> {
    // The type is read before the other members, whatever their order in the file, because the
    // registered type decides which fields exist and how each is read.
    static bool Read(StateBehaviourDesc& out, JsonRef v, LoadContext& ctx) {
        if (!v.isObject()) return ctx.Fail(std::string("expected an object, found ") + v.typeName());
        StateBehaviourDesc desc;
        if (!v.has("type")) return ctx.FailAt("type", "missing");
        {
            LoadScope at(ctx, "type");
            if (!FieldTraits<std::string>::Read(desc.type, v.find("type"), ctx)) return false;
        }
        const StateBehaviourType* type = FindStateBehaviourType(desc.type);
        if (!type) return ctx.FailAt("type", "unknown behaviour type '" + desc.type + "'");
        for (const std::string& key : v.keys()) {
            if (key == "type") continue;
            LoadScope at(ctx, key);
            // Stays null when the type declares no field of this name, which makes the member
            // unknown.
            const BehaviourFieldKind* kind = nullptr;
            for (const auto& [name, k] : type->fields)
                if (name == key) kind = &k;
            if (!kind) return ctx.Fail("unknown member");
            JsonRef value = v.find(key);
            // Takes the kind the type declares, not the one the JSON suggests: 2 in a Float field
            // is stored as a float.
            AnimValue field;
            bool ok = true;
            switch (*kind) {
                case BehaviourFieldKind::Bool: {
                    bool on = false;
                    ok = FieldTraits<bool>::Read(on, value, ctx);
                    // Stored as the int 1 or 0.
                    field = on ? 1 : 0;
                    break;
                }
                case BehaviourFieldKind::Int: {
                    int whole = 0;
                    ok = FieldTraits<int>::Read(whole, value, ctx);
                    field = whole;
                    break;
                }
                case BehaviourFieldKind::Float: {
                    float number = 0;
                    ok = FieldTraits<float>::Read(number, value, ctx);
                    field = number;
                    break;
                }
                case BehaviourFieldKind::String: {
                    std::string text;
                    ok = FieldTraits<std::string>::Read(text, value, ctx);
                    field = text;
                    break;
                }
            }
            if (!ok) return false;
            // A declared field that the file leaves out gets no entry here and raises no error.
            desc.fields.emplace_back(key, std::move(field));
        }
        out = std::move(desc);
        return true;
    }
    static void Remap(StateBehaviourDesc&, const RefRemap&) {}
};

namespace {

// Used for the transitions of a state and for those from any state; "self" is refused later for
// the former. "to" and the parameter names stay plain text until BuildTransition looks them up.
struct TransitionDesc {
    std::string to;
    std::vector<ConditionDesc> when;
    std::optional<float> exitTime;
    // Taken from AnimTransition so that the file's default and the runtime's cannot drift apart.
    float blend = AnimTransition{}.blend;
    std::optional<SelfTransition> self;  // transitions from any state only
    static void Reflect(RecordBuilder<TransitionDesc>& r) {
        r.Field("to", &TransitionDesc::to)
            .Required()
            .Field("when", &TransitionDesc::when)
            .Field("exitTime", &TransitionDesc::exitTime)
            .Field("blend", &TransitionDesc::blend)
            .Choice("self", &TransitionDesc::self,
                    {{"skip", SelfTransition::Skip},
                     {"restart", SelfTransition::Restart},
                     {"absorb", SelfTransition::Absorb}})
            .Check([](TransitionDesc& t, JsonRef, LoadContext& ctx) {
                if (t.exitTime && *t.exitTime < 0) return ctx.FailAt("exitTime", "must not be negative");
                if (t.blend < 0) return ctx.FailAt("blend", "must not be negative");
                // With neither, the transition would have nothing to wait for. An exit time alone
                // is enough.
                if (t.when.empty() && !t.exitTime)
                    return ctx.Fail("a transition needs a condition or an exit time");
                return true;
            });
    }
};

// The clip, the target states and the reset triggers are still names here; LoadController turns
// them into objects and indices.
struct StateDesc {
    std::string clip;
    float speed = 1;
    std::vector<TransitionDesc> transitions;
    std::vector<StateBehaviourDesc> behaviours;
    std::vector<std::string> resetTriggers;
    static void Reflect(RecordBuilder<StateDesc>& r) {
        r.Field("clip", &StateDesc::clip)
            .Required()
            .Field("speed", &StateDesc::speed)
            .Field("transitions", &StateDesc::transitions)
            .Field("behaviours", &StateDesc::behaviours)
            .Field("resetTriggers", &StateDesc::resetTriggers)
            .Check([](StateDesc& s, JsonRef, LoadContext& ctx) {
                if (s.speed < 0) return ctx.FailAt("speed", "must not be negative");
                // Only a transition from any state can go to the state it leaves.
                for (size_t i = 0; i < s.transitions.size(); ++i)
                    if (s.transitions[i].self) {
                        // The transition record cannot tell which list it stands in, so the state
                        // checks this afterwards and opens the scopes again to point the error at
                        // the right entry.
                        LoadScope list(ctx, "transitions");
                        LoadScope at(ctx, i);
                        return ctx.FailAt("self", "unknown member");
                    }
                return true;
            });
    }
};

struct ControllerFile {
    std::string skeleton;
    NamedList<AnimParameter> parameters;
    // When missing, the controller keeps whatever default it starts with.
    std::optional<std::string> defaultState;
    NamedList<StateDesc> states;
    std::vector<TransitionDesc> anyState;
    static void Reflect(RecordBuilder<ControllerFile>& r) {
        r.Field("skeleton", &ControllerFile::skeleton)
            .Required()
            .Field("parameters", &ControllerFile::parameters)
            .Field("defaultState", &ControllerFile::defaultState)
            .Field("states", &ControllerFile::states)
            .Required()
            .Field("anyState", &ControllerFile::anyState);
    }
};

// A pose worked out for one skeleton, with one entry per bone in both lists, at the skeleton's
// bone index. It has no meaning for another skeleton.
struct ResolvedPose {
    std::vector<Quat> rotations;  // final local rotations (rest applied)
    std::vector<Vec3> positions;  // offsets from rest
    // Set once a key gives a position, and inherited with the copy of a base pose. LoadClip uses
    // it to decide whether the clip stores positions.
    bool movesPositions = false;
};

// Parses and reads a whole file into its record; false with the error in `ctx`.
template <class T>
bool ReadFile(T& out, LoadContext& ctx) {
    // The document ends with this call, so a record must own all it keeps and hold no JsonRef.
    JsonDocument doc;
    return ParseDocumentFile(doc, ctx) && ReadRecord(out, doc.root(), ctx);
}

// Checks a name that refers to another asset of the library, at the context's path.
bool CheckAssetName(const std::string& name, LoadContext& ctx) {
    // Fail returns false, so the expression is the result and records the error in one go.
    return IsValidAnimAssetName(name) || ctx.Fail("invalid asset name '" + name + "'");
}

// Resolves the poses of one set ("poses" of a library or a clip) against the skeleton, with
// "base" chains through this set or, failing that, through `fallback`.
class PoseResolver {
  public:
    // Keeps references to the skeleton and the poses, and the fallback's address, so all of them
    // must outlive the resolver. The context is copied at the top of the file, so that a pose's
    // error path starts there.
    PoseResolver(const Skeleton& skeleton, const NamedList<PoseDesc>& poses, const LoadContext& file,
                 const std::map<std::string, ResolvedPose, std::less<>>* fallback)
        : skeleton_(skeleton), poses_(poses), file_(file.AtTop()), fallback_(fallback) {}

    // The pose of that name; an unknown one fails `ctx` at its current path.
    const ResolvedPose* Get(const std::string& name, LoadContext& ctx) {
        // Each pose is built once; later uses, as a key or as a base, get the same result.
        if (auto it = done_.find(name); it != done_.end()) return &it->second;
        const PoseDesc* desc = poses_.Find(name);
        if (!desc) {
            // The own set is searched first, so a clip's pose hides one of the same name in the
            // library. A clip's "idle" with base "idle" therefore finds itself and fails, even if
            // the library has an "idle".
            if (fallback_) {
                if (auto it = fallback_->find(name); it != fallback_->end()) return &it->second;
            }
            ctx.Fail("unknown pose '" + name + "'");
            return nullptr;
        }
        // A pose reads at its own place in the file, wherever it is used from.
        LoadContext at = file_;
        LoadScope set(at, "poses");
        LoadScope pose(at, name);
        ResolvedPose resolved;
        bool ok = false;
        // Names in visiting_ are under construction further up the call chain. With a based on b
        // and b on a, Get(a) calls Get(b), which calls Get(a) again and stops here instead of
        // recursing without end.
        if (visiting_.count(name)) {
            at.Fail("pose is its own base");
        } else {
            visiting_.insert(name);
            ok = Build(*desc, resolved, at);
            // Removed after a failure too, so the set holds just the chain now being built.
            visiting_.erase(name);
        }
        if (!ok) {
            // Hands the error on with the path of the broken pose, not of the place that asked for
            // it. Through a chain of bases the innermost error comes out.
            ctx.FailWith(at);
            return nullptr;
        }
        // Map entries keep their address when others are added, so the pointer stays good while
        // further poses are resolved.
        return &done_.emplace(name, std::move(resolved)).first->second;
    }

    // A pose written at the context's path (a key's inline pose).
    bool Build(const PoseDesc& desc, ResolvedPose& pose, LoadContext& ctx) {
        // Starts from the whole base pose, or from rest, and then lays this pose's own bones over
        // it. Get and Build call each other down a chain of bases.
        if (desc.base) {
            LoadScope at(ctx, "base");
            const ResolvedPose* base = Get(*desc.base, ctx);
            if (!base) return false;
            // A copy, as the changes below must not reach the base pose itself.
            pose = *base;
        } else {
            const size_t n = static_cast<size_t>(skeleton_.boneCount());
            pose.rotations.resize(n);
            for (size_t b = 0; b < n; ++b)
                pose.rotations[b] = skeleton_.bone(static_cast<int>(b)).restRotation;
            // Positions are offsets from rest, so zero leaves a bone where the skeleton puts it.
            pose.positions.assign(n, Vec3(0));
        }
        for (const auto& [name, key] : desc.bones) {
            const int bone = skeleton_.FindBone(name);
            if (bone < 0)
                return ctx.FailAt(name, "unknown bone '" + name + "' in skeleton '" + skeleton_.name() + "'");
            const size_t b = static_cast<size_t>(bone);
            const Quat& rest = skeleton_.bone(bone).restRotation;
            // The angles count from the rest rotation and replace the base pose's rather than add
            // to them: with 30 degrees about x in the base and 10 here, the bone ends at rest
            // turned by 10.
            if (key.rotation) pose.rotations[b] = rest * QuatFromEuler(*key.rotation);
            if (key.position) {
                pose.positions[b] = *key.position;
                pose.movesPositions = true;
            }
        }
        return true;
    }

    // Resolves every pose of the set (so a broken unused pose is still found at load).
    bool ResolveAll(LoadContext& ctx) {
        // Stops at the first broken pose, so a load reports one error.
        for (const auto& [name, desc] : poses_)
            if (!Get(name, ctx)) return false;
        return true;
    }

    // Not const, so that LoadPoses can move the finished poses out once the resolver has done its
    // work.
    std::map<std::string, ResolvedPose, std::less<>>& resolved() { return done_; }

  private:
    const Skeleton& skeleton_;
    const NamedList<PoseDesc>& poses_;
    const LoadContext file_;
    const std::map<std::string, ResolvedPose, std::less<>>* fallback_;
    std::map<std::string, ResolvedPose, std::less<>> done_;
    // Poses being built at the moment, kept to detect a pose that leads back to itself.
    std::set<std::string> visiting_;
};

// Callers that need no text may pass null.
void SetError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace

// The poses were built for this skeleton's bone indices; LoadClip compares the pointer with the
// clip's own skeleton. The name is kept for the error message.
struct AnimLibrary::PoseLibrary {
    std::shared_ptr<const Skeleton> skeleton;
    std::string skeletonName;
    std::map<std::string, ResolvedPose, std::less<>> poses;
};

// Reads nothing yet; files are opened when an asset is first asked for.
AnimLibrary::AnimLibrary(std::string root) : root_(std::move(root)) {}
AnimLibrary::~AnimLibrary() = default;

// Gives nullptr on failure, with the reason in error; on success error is not written. A failed
// name is read from disk again on the next call.
std::shared_ptr<const Skeleton> AnimLibrary::LoadSkeleton(std::string_view name, std::string* error) {
    if (auto it = skeletons_.find(name); it != skeletons_.end()) return it->second;
    if (!IsValidAnimAssetName(name)) {
        SetError(error, "invalid skeleton name '" + std::string(name) + "'");
        return nullptr;
    }
    LoadContext ctx;
    ctx.file = root_ + "/skeletons/" + std::string(name) + ".json";
    auto skeleton = std::make_shared<Skeleton>(std::string(name));
    // Being a lambda, it lets every check leave with a plain false, while one place below copies
    // the error out. The other loads are built the same way.
    auto build = [&] {
        SkeletonFile file;
        if (!ReadFile(file, ctx)) return false;
        LoadScope bones(ctx, "bones");
        if (file.bones.empty()) return ctx.Fail("a skeleton needs at least one bone");
        for (size_t i = 0; i < file.bones.size(); ++i) {
            const BoneDesc& b = file.bones[i];
            LoadScope at(ctx, i);
            // A bone called "base" could not be posed, since PoseDesc reads that member as the
            // base pose's name.
            if (b.name.empty() || b.name == "base") return ctx.FailAt("name", "invalid bone name");
            if (skeleton->FindBone(b.name) >= 0) return ctx.FailAt("name", "duplicate bone '" + b.name + "'");
            int parent = -1;
            if (b.parent) {
                // Sees just the bones added so far, so a bone cannot be its own parent and parents
                // cannot form a loop.
                parent = skeleton->FindBone(*b.parent);
                if (parent < 0)
                    return ctx.FailAt("parent",
                                      "unknown bone '" + *b.parent + "' (parents come before children)");
            }
            skeleton->AddBone(b.name, parent, b.position, QuatFromEuler(b.rotation), b.attachment);
        }
        return true;
    };
    if (!build()) {
        SetError(error, ctx.error());
        return nullptr;
    }
    // Reached only by a complete skeleton, so the cache holds no half-built one.
    skeletons_.emplace(std::string(name), skeleton);
    return skeleton;
}

// Loads the skeleton another asset names. A bad name or a failed load is reported at "skeleton" in
// the asking file, with the skeleton's own error as the text.
std::shared_ptr<const Skeleton> AnimLibrary::SkeletonOf(const std::string& name, LoadContext& ctx) {
    LoadScope at(ctx, "skeleton");
    if (!CheckAssetName(name, ctx)) return nullptr;
    std::string error;
    auto skeleton = LoadSkeleton(name, &error);
    if (!skeleton) ctx.Fail(error);
    return skeleton;
}

// Resolves the whole library at once, so a clip can use the finished poses without knowing how
// they were based on each other.
std::shared_ptr<const AnimLibrary::PoseLibrary> AnimLibrary::LoadPoses(std::string_view name,
                                                                       std::string* error) {
    if (auto it = poses_.find(name); it != poses_.end()) return it->second;
    if (!IsValidAnimAssetName(name)) {
        SetError(error, "invalid pose library name '" + std::string(name) + "'");
        return nullptr;
    }
    LoadContext ctx;
    ctx.file = root_ + "/poses/" + std::string(name) + ".json";
    auto lib = std::make_shared<PoseLibrary>();
    auto build = [&] {
        PoseLibraryFile file;
        if (!ReadFile(file, ctx)) return false;
        lib->skeletonName = file.skeleton;
        lib->skeleton = SkeletonOf(file.skeleton, ctx);
        if (!lib->skeleton) return false;
        // No fallback: the bases of a library's poses must be in the same file.
        PoseResolver resolver(*lib->skeleton, file.poses, ctx, nullptr);
        if (!resolver.ResolveAll(ctx)) return false;
        lib->poses = std::move(resolver.resolved());
        return true;
    };
    if (!build()) {
        SetError(error, ctx.error());
        return nullptr;
    }
    poses_.emplace(std::string(name), lib);
    return lib;
}

// Resolves the skeleton, the library and the poses before the keys that use them. The length is
// settled next, since the Clip is created with it and checks root keys and events against it.
std::shared_ptr<const Clip> AnimLibrary::LoadClip(std::string_view name, std::string* error) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    if (!IsValidAnimAssetName(name)) {
        SetError(error, "invalid clip name '" + std::string(name) + "'");
        return nullptr;
    }
    LoadContext ctx;
    ctx.file = root_ + "/clips/" + std::string(name) + ".json";
    std::shared_ptr<Clip> clip;
    auto build = [&] {
        ClipFile file;
        if (!ReadFile(file, ctx)) return false;
        // Takes the error text of a nested load, which is then reported at the place in this file
        // that asked for it.
        std::string sub;
        std::shared_ptr<const Skeleton> skeleton = SkeletonOf(file.skeleton, ctx);
        if (!skeleton) return false;
        std::shared_ptr<const PoseLibrary> library;
        if (file.poseLibrary) {
            LoadScope at(ctx, "poseLibrary");
            if (!CheckAssetName(*file.poseLibrary, ctx)) return false;
            library = LoadPoses(*file.poseLibrary, &sub);
            if (!library) return ctx.Fail(sub);
            // Comparing pointers is enough because both skeletons come from the same cache, which
            // holds one object per name.
            if (library->skeleton != skeleton)
                return ctx.Fail("pose library is for skeleton '" + library->skeletonName + "', not '" +
                                file.skeleton + "'");
        }
        // Poses unused by any key are resolved too, so a mistake in one fails the clip. The
        // library pointer held above keeps the fallback map alive meanwhile.
        PoseResolver resolver(*skeleton, file.poses, ctx, library ? &library->poses : nullptr);
        if (!resolver.ResolveAll(ctx)) return false;

        struct Key {
            float time;
            ResolvedPose pose;
            Ease ease;
        };
        // The keys are gathered before the clip is made, because the length and the choice about
        // positions depend on all of them.
        std::vector<Key> parsed;
        {
            LoadScope keys(ctx, "keys");
            if (file.keys.empty()) return ctx.Fail("a clip needs at least one key");
            for (size_t i = 0; i < file.keys.size(); ++i) {
                const KeyDesc& k = file.keys[i];
                LoadScope at(ctx, i);
                if (k.t < 0) return ctx.FailAt("t", "time must not be negative");
                // Equal times are allowed: 0, 0.5, 0.5 passes, while 0, 0.5, 0.4 fails.
                if (!parsed.empty() && k.t < parsed.back().time)
                    return ctx.FailAt("t", "keys must be in time order");
                // Opened after the time checks, so their errors point at "t" of the key and not at
                // something inside its pose.
                LoadScope pose(ctx, "pose");
                ResolvedPose resolved;
                if (k.pose.name) {
                    const ResolvedPose* named = resolver.Get(*k.pose.name, ctx);
                    if (!named) return false;
                    resolved = *named;
                } else if (!resolver.Build(k.pose.inlinePose, resolved, ctx)) {
                    return false;
                }
                parsed.push_back({k.t, std::move(resolved), k.ease});
            }
        }
        // There is at least one key by now, so back() is valid. Keys at 0, 0.4 and 1.2 give 1.2
        // without a "length"; a length of 2 is taken as it is, and 1 is refused below.
        const float length = file.length.value_or(parsed.back().time);
        if (file.length && length < parsed.back().time)
            return ctx.FailAt("length", "shorter than the last key");
        // Written with a negation so that a NaN length fails as well. A clip with a single key at
        // 0 and no "length" also ends here.
        if (!(length > 0)) return ctx.FailAt("length", "a clip must last longer than 0 seconds");

        clip = std::make_shared<Clip>(std::string(name), skeleton->boneCount(), length, file.loop);
        // Positions are stored for all keys or for none: if one key moves a bone, the others pass
        // their offsets too, zero where they set nothing.
        bool positions = false;
        for (const Key& k : parsed)
            positions = positions || k.pose.movesPositions;
        for (const Key& k : parsed) {
            clip->AddKey(k.time, k.pose.rotations.data(), positions ? k.pose.positions.data() : nullptr,
                         k.ease);
        }
        {
            LoadScope root(ctx, "root");
            for (size_t i = 0; i < file.root.size(); ++i) {
                const RootKeyDesc& k = file.root[i];
                LoadScope at(ctx, i);
                // The clip itself refuses a key out of order or range and returns false; here that
                // only gains its place in the file.
                if (!clip->AddRootKey(k.t, k.offset, k.ease))
                    return ctx.FailAt("t", "root keys must be in time order within [0, length]");
            }
        }
        LoadScope events(ctx, "events");
        for (size_t i = 0; i < file.events.size(); ++i) {
            const EventDesc& e = file.events[i];
            LoadScope at(ctx, i);
            ClipEvent ev;
            ev.time = e.t;
            ev.method = e.method;
            // EventDesc's check lets at most one of the three through, so they cannot overwrite
            // each other. With none, arg keeps its initial value.
            if (e.text) ev.arg = *e.text;
            if (e.number) ev.arg = *e.number;
            if (e.whole) ev.arg = *e.whole;
            if (!clip->AddEvent(std::move(ev))) return ctx.FailAt("t", "event time outside [0, length]");
        }
        return true;
    };
    if (!build()) {
        SetError(error, ctx.error());
        return nullptr;
    }
    clips_.emplace(std::string(name), clip);
    return clip;
}

namespace {

// The transition the file describes, against the controller's states and parameters.
bool BuildTransition(const TransitionDesc& t, const AnimatorController& c, AnimTransition& tr,
                     LoadContext& ctx) {
    // The index is looked up at once, so every state must have been added to the controller
    // before.
    tr.to = c.FindState(t.to);
    if (tr.to < 0) return ctx.FailAt("to", "unknown state '" + t.to + "'");
    if (t.exitTime) {
        tr.hasExitTime = true;
        tr.exitTime = *t.exitTime;
    }
    tr.blend = t.blend;
    // Left out, it keeps the default of AnimTransition.
    if (t.self) tr.self = *t.self;
    LoadScope when(ctx, "when");
    for (size_t i = 0; i < t.when.size(); ++i) {
        const ConditionDesc& d = t.when[i];
        LoadScope at(ctx, i);
        // Places errors under the member that names the parameter, such as "float".
        LoadScope kind(ctx, d.kindName);
        AnimCondition cond;
        cond.parameter = c.FindParameter(d.parameter);
        if (cond.parameter < 0) return ctx.Fail("unknown parameter '" + d.parameter + "'");
        const AnimParamType actual = c.parameter(cond.parameter).type;
        // The kind written in the condition must match the declared type, with no conversion:
        // {"float": "Ammo"} fails if Ammo is an int.
        if (actual != d.kind)
            return ctx.Fail("parameter '" + d.parameter + "' is a " + AnimParamTypeName(actual) + ", not a " +
                            d.kindName);
        cond.op = d.op;
        cond.value = d.value;
        tr.conditions.push_back(cond);
    }
    return true;
}

}  // namespace

// Adds parameters, then all states, and after that the reset triggers, transitions and default
// state, because these are stored as indices of what was added before.
std::shared_ptr<const AnimatorController> AnimLibrary::LoadController(std::string_view name,
                                                                      std::string* error) {
    if (auto it = controllers_.find(name); it != controllers_.end()) return it->second;
    if (!IsValidAnimAssetName(name)) {
        SetError(error, "invalid controller name '" + std::string(name) + "'");
        return nullptr;
    }
    LoadContext ctx;
    ctx.file = root_ + "/controllers/" + std::string(name) + ".json";
    std::shared_ptr<AnimatorController> c;
    auto build = [&] {
        ControllerFile file;
        if (!ReadFile(file, ctx)) return false;
        std::string sub;
        std::shared_ptr<const Skeleton> skeleton = SkeletonOf(file.skeleton, ctx);
        if (!skeleton) return false;
        c = std::make_shared<AnimatorController>(std::string(name), skeleton);
        for (const auto& [pname, p] : file.parameters) {
            AnimParameter param = p;
            // The name is the member's key in the file, not part of the parameter's record, so it
            // is filled in here.
            param.name = pname;
            c->AddParameter(std::move(param));
        }

        {
            LoadScope states(ctx, "states");
            if (file.states.empty()) return ctx.Fail("a controller needs at least one state");
            for (const auto& [sname, s] : file.states) {
                LoadScope at(ctx, sname);
                LoadScope clipAt(ctx, "clip");
                AnimState state;
                state.name = sname;
                state.speed = s.speed;
                state.behaviours = s.behaviours;
                if (!CheckAssetName(s.clip, ctx)) return false;
                // Goes through the clip cache, so states and controllers that name the same clip
                // share one object.
                state.clip = LoadClip(s.clip, &sub);
                if (!state.clip) return ctx.Fail(sub);
                if (state.clip->boneCount() != skeleton->boneCount())
                    return ctx.Fail("clip '" + s.clip + "' is for another skeleton");
                c->AddState(std::move(state));
            }
            for (const auto& [sname, s] : file.states) {
                LoadScope at(ctx, sname);
                LoadScope resets(ctx, "resetTriggers");
                AnimState& state = c->state(c->FindState(sname));
                for (size_t i = 0; i < s.resetTriggers.size(); ++i) {
                    const int p = c->FindParameter(s.resetTriggers[i]);
                    // The index is tested first, as FindParameter gives a negative one for an
                    // unknown name and parameter() must not be asked for that.
                    if (p < 0 || c->parameter(p).type != AnimParamType::Trigger) {
                        LoadScope entry(ctx, i);
                        return ctx.Fail("no trigger parameter '" + s.resetTriggers[i] + "'");
                    }
                    state.resetTriggers.push_back(p);
                }
            }
            // Transitions second, so that they may name states further down the file.
            for (const auto& [sname, s] : file.states) {
                LoadScope at(ctx, sname);
                LoadScope transitions(ctx, "transitions");
                AnimState& state = c->state(c->FindState(sname));
                for (size_t i = 0; i < s.transitions.size(); ++i) {
                    LoadScope entry(ctx, i);
                    AnimTransition tr;
                    if (!BuildTransition(s.transitions[i], *c, tr, ctx)) return false;
                    state.transitions.push_back(std::move(tr));
                }
            }
        }
        {
            LoadScope any(ctx, "anyState");
            for (size_t i = 0; i < file.anyState.size(); ++i) {
                LoadScope entry(ctx, i);
                AnimTransition tr;
                if (!BuildTransition(file.anyState[i], *c, tr, ctx)) return false;
                c->AddAnyStateTransition(std::move(tr));
            }
        }
        if (file.defaultState) {
            // Looked up last, when all states are in place.
            const int index = c->FindState(*file.defaultState);
            if (index < 0) return ctx.FailAt("defaultState", "unknown state '" + *file.defaultState + "'");
            c->SetDefaultState(index);
        }
        return true;
    };
    if (!build()) {
        SetError(error, ctx.error());
        return nullptr;
    }
    // As with the other kinds, a controller that failed midway is dropped above and does not get
    // here.
    controllers_.emplace(std::string(name), c);
    return c;
}

// Loads every asset file and returns one error per file that fails; an empty list means all
// loaded. It uses the normal loads, so the caches are filled afterwards. A broken skeleton shows
// up again for each library, clip and controller that needs it, as failures are not cached.
std::vector<std::string> AnimLibrary::ValidateAll() {
    namespace fs = std::filesystem;
    std::vector<std::string> problems;
    auto visit = [&](const char* folder, auto&& load) {
        const fs::path dir = fs::path(root_) / folder;
        std::error_code ec;
        // A missing folder is no problem; it just has nothing to load.
        if (!fs::is_directory(dir, ec)) return;
        std::vector<std::string> names;
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
            // Turns the path back into an asset name, with forward slashes on every platform:
            // clips/boss/idle.json becomes "boss/idle".
            std::string rel = fs::relative(it->path(), dir, ec).generic_string();
            // Cuts off ".json", five characters, which the extension test above has made sure of.
            rel.resize(rel.size() - 5);
            names.push_back(rel);
        }
        // Directories are listed in no fixed order, so sorting keeps the report the same from run
        // to run.
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) {
            std::string error;
            if (!load(n, &error)) problems.push_back(error);
        }
    };
    // Goes from the assets that need nothing to those that need the others, so the cause of an
    // error is listed before its consequences.
    visit("skeletons", [&](const std::string& n, std::string* e) { return LoadSkeleton(n, e) != nullptr; });
    visit("poses", [&](const std::string& n, std::string* e) { return LoadPoses(n, e) != nullptr; });
    visit("clips", [&](const std::string& n, std::string* e) { return LoadClip(n, e) != nullptr; });
    visit("controllers",
          [&](const std::string& n, std::string* e) { return LoadController(n, e) != nullptr; });
    return problems;
}

}  // namespace kezo::platform
