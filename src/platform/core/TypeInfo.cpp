/*
 * Turns authored JSON into the fields of components and records, and holds the tables that are
 * looked up by name or by C++ type. A record read goes from ReadRecordFields to ReadFields, which
 * calls the reader stored in the matching FieldInfo; a nested record's reader leads back into
 * ReadRecordFields. The readers share one LoadContext, which tracks the member path and keeps the
 * first error, so a false result is simply passed up. The type, enum and loader tables are filled
 * through their Register functions and must hold an entry before it is looked up. The ConvertArg
 * functions at the end adapt call arguments for methods invoked by name.
 */
#include "platform/core/TypeInfo.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"

namespace kezo::platform {

// ---- Registry ------------------------------------------------------------------------------

namespace {
// Built on first use, because KEZO_REGISTER fills it from static initialisers in other source
// files, whose order against this one is not fixed. The transparent comparison lets Find search by
// string_view without making a string.
std::map<std::string, const TypeInfo*, std::less<>>& Registry() {
    static std::map<std::string, const TypeInfo*, std::less<>> registry;
    return registry;
}
}  // namespace

// Stores the pointer and not a copy, so `info` must outlive the registry; KEZO_REGISTER allocates
// it once and keeps it. A second type of the same name replaces the first.
void TypeInfo::Register(const TypeInfo* info) {
    Registry()[info->name] = info;
}

const TypeInfo* TypeInfo::Find(std::string_view name) {
    auto& r = Registry();
    auto it = r.find(name);
    return it == r.end() ? nullptr : it->second;
}

// The order is by type name, since it is the map's order, and does not depend on which type
// registered first.
std::vector<const TypeInfo*> TypeInfo::All() {
    std::vector<const TypeInfo*> out;
    for (auto& [name, info] : Registry())
        out.push_back(info);
    return out;
}

// The first match wins, so where TypeBuilder::Base brings in a method of the same name, the one
// added earlier is found. The pointer leads into `methods` and is good only until that list
// changes.
const MethodInfo* TypeInfo::FindMethod(std::string_view method) const {
    for (const MethodInfo& m : methods)
        if (m.name == method) return &m;
    return nullptr;
}

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
    for (const FieldInfo& f : fields)
        if (f.name == field) return &f;
    return nullptr;
}

// ---- Load context --------------------------------------------------------------------------

std::string LoadContext::MemberPath() const {
    std::string out;
    for (const std::string& p : path_) {
        // An index carries its own bracket and takes no dot: the parts `keys`, `[2]`, `pose` give
        // "keys[2].pose".
        if (!out.empty() && p[0] != '[') out += '.';
        out += p;
    }
    return out;
}

std::string LoadContext::Describe(std::string_view message) const {
    std::string out = file;
    std::string member = MemberPath();
    // The separator is added only after text that is already there, so a context without a file
    // gives "speed: missing" and one with neither file nor member gives the bare message.
    if (!member.empty()) out += (out.empty() ? "" : ": ") + member;
    if (!out.empty()) out += ": ";
    out += message;
    return out;
}

bool LoadContext::Fail(std::string_view message) {
    // Keeps the first error, which is the one nearest the cause. The path is turned into text
    // here, so later pushes and pops cannot alter the message.
    if (error_.empty()) error_ = Describe(message);
    return false;
}

bool ParseDocument(JsonDocument& doc, std::string_view text, LoadContext& ctx) {
    std::string error;
    if (doc.Parse(text, &error)) return true;
    return ctx.Fail(error);
}

bool ParseDocumentFile(JsonDocument& doc, LoadContext& ctx) {
    std::string error;
    if (doc.ParseFile(ctx.file, &error)) return true;
    // The document's message names the file already.
    LoadContext as;
    // `as` has no file and no path, so Describe adds no prefix and FailWith hands the text over
    // unchanged. Calling ctx.Fail here would put the file name in twice.
    as.Fail(error);
    return ctx.FailWith(as);
}

bool IsNoteMember(std::string_view name) {
    return name.starts_with("//") || name.starts_with("_");
}

// `v` should be an object, which ReadRecordFields tests before calling. `owner` must be the
// pointer type the fields were built for: a T* for RecordBuilder, a Component* for TypeBuilder,
// because their lambdas cast it back from void*. Fields are written as they are read, so a failure
// leaves the earlier ones changed.
bool ReadFields(void* owner, const std::vector<FieldInfo>& fields, JsonRef v, LoadContext& ctx,
                const std::vector<std::string>& ignoredMembers) {
    for (const std::string& key : v.keys()) {
        bool ignored = false;
        for (const std::string& i : ignoredMembers)
            ignored |= i == key;
        // Ignored names are skipped before the field search, so an ignored name is never read even
        // if a field has it too.
        if (ignored) continue;
        const FieldInfo* field = nullptr;
        for (const FieldInfo& f : fields)
            if (f.name == key) {
                field = &f;
                break;
            }
        // The two failing returns below leave this member on the path. The error text is already
        // recorded by then, but the context's path no longer matches the caller's position after a
        // failure.
        ctx.Push(key);
        if (!field) return ctx.Fail("unknown member");
        if (!field->read(owner, v.find(key), ctx)) return false;
        ctx.Pop();
    }
    // Missing members are looked for only after the given ones were read, so an unknown or
    // malformed member is reported ahead of a missing one.
    for (const FieldInfo& f : fields)
        if (f.required && !v.has(f.name)) return ctx.FailAt(f.name, "missing");
    return true;
}

bool ReadRecordFields(void* owner, const RecordInfo& record, JsonRef v, LoadContext& ctx) {
    if (!v.isObject()) return ctx.Fail(std::string("expected an object, found ") + v.typeName());
    // Notes are collected from this object's own members and passed on as ignored names; a nested
    // record decides by its own `notes` flag.
    std::vector<std::string> notes;
    if (record.notes)
        for (const std::string& key : v.keys())
            if (IsNoteMember(key)) notes.push_back(key);
    if (!ReadFields(owner, record.fields, v, ctx, notes)) return false;
    // Checks run in the order they were added, after the fields were read, so they may compare
    // fields with each other. The first one to fail ends the read.
    for (const auto& check : record.checks)
        if (!check(owner, v, ctx)) return false;
    return true;
}

namespace {
std::string NumberText(double d) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", d);
    return buffer;
}
}  // namespace

// Both bounds are included, and `out` is written only on success.
bool ReadWholeNumber(int64_t& out, JsonRef v, LoadContext& ctx, int64_t min, int64_t max) {
    if (!v.isNumber()) return ctx.Fail(std::string("expected a whole number, found ") + v.typeName());
    // A number with a fraction is no whole number; one past the bounds (an unsigned 64-bit value,
    // a double far beyond them) is out of range, never cut or wrapped into some other value.
    const double d = v.asDouble();
    // The finite test matters because trunc of infinity is infinity, which would otherwise count
    // as whole.
    const bool whole = v.isInteger() || (std::isfinite(d) && d == std::trunc(d));
    if (!whole) return ctx.Fail("expected a whole number, found number");
    // isInteger comes first so that asInt is compared with the bounds only for a value that is
    // held as an integer.
    if (!v.isInteger() || v.asInt() < min || v.asInt() > max)
        return ctx.Fail("expected a whole number in [" + std::to_string(min) + ", " + std::to_string(max) +
                        "], found " + v.dump());
    out = v.asInt();
    return true;
}

bool ReadFloatNumber(float& out, JsonRef v, LoadContext& ctx) {
    if (!v.isNumber()) return ctx.Fail(std::string("expected a number, found ") + v.typeName());
    const double d = v.asDouble();
    // Past float's range the value would be infinite, and every sum or product after it too.
    if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())))
        return ctx.Fail("number out of range: " + v.dump() + " is beyond " +
                        NumberText(std::numeric_limits<float>::max()));
    // A double with more digits than a float holds is rounded here without an error; only the
    // magnitude is limited.
    out = static_cast<float>(d);
    return true;
}

bool CheckRange(JsonRef v, LoadContext& ctx, Range range, bool whole) {
    // A value of the wrong type is left to the field's own reader, which detail::ReadInRange runs
    // before this check.
    if (!v.isNumber()) return true;
    const double d = v.asDouble();
    if (d >= range.min && d <= range.max) return true;
    std::string wanted = whole ? "a whole number" : "a number";
    // An infinite maximum means no upper bound, so {1, infinity} reads "of at least 1" instead of
    // printing "inf" in the message.
    if (range.max == std::numeric_limits<double>::infinity())
        wanted += " of at least " + NumberText(range.min);
    else
        wanted += " in [" + NumberText(range.min) + ", " + NumberText(range.max) + "]";
    return ctx.Fail("expected " + wanted + ", found " + v.dump());
}

// The list of names is built before the type test because both error messages show it. `index` is
// changed only on a match, and with duplicate names the first position wins.
bool ReadChoice(size_t& index, JsonRef v, LoadContext& ctx, const std::vector<std::string>& names) {
    std::string known;
    for (const std::string& name : names)
        known += (known.empty() ? "" : ", ") + name;
    if (!v.isString()) return ctx.Fail("expected one of " + known + ", found " + v.typeName());
    const std::string s = v.asString();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == s) {
            index = i;
            return true;
        }
    return ctx.Fail("unknown value '" + s + "' (one of: " + known + ")");
}

// Follows the same rule for `owner` as ReadFields. Fields without handles have a remap that does
// nothing, so the whole list can be walked.
void RemapFields(void* owner, const std::vector<FieldInfo>& fields, const RefRemap& m) {
    for (const FieldInfo& f : fields)
        f.remap(owner, m);
}

// ---- Primitive readers ---------------------------------------------------------------------

namespace {
// Reads `n` consecutive floats from a list of exactly `n` numbers or, for up to four, from an
// object with x, y, z, w members. Values go straight into `out`, so a failure part way leaves the
// earlier ones overwritten. `what` is the expected form, used in the messages.
bool ReadFloats(JsonRef v, LoadContext& ctx, float* out, size_t n, const char* what) {
    if (v.isArray() && v.size() == n) {
        for (size_t i = 0; i < n; ++i) {
            if (!v[i].isNumber()) return ctx.Fail(std::string("expected ") + what + " of numbers");
            LoadScope at(ctx, i);
            if (!ReadFloatNumber(out[i], v[i], ctx)) return false;
        }
        return true;
    }
    static const char* names[] = {"x", "y", "z", "w"};
    // The limit of four matches the length of `names`. Only the first `n` names are accepted, so
    // "z" is an unknown member for a Vec2.
    if (v.isObject() && n <= 4) {
        for (const std::string& k : v.keys()) {
            bool known = false;
            for (size_t i = 0; i < n; ++i)
                known |= k == names[i];
            if (!known) {
                ctx.Push(k);
                return ctx.Fail("unknown member");
            }
        }
        for (size_t i = 0; i < n; ++i) {
            JsonRef c = v.find(names[i]);
            // A component left out becomes 0 and does not keep the field's default: {"x": 2} read
            // into a Vec3 gives (2, 0, 0).
            if (!c.valid()) {
                out[i] = 0;
                continue;
            }
            if (!c.isNumber()) return ctx.Fail(std::string("expected ") + what + " of numbers");
            LoadScope at(ctx, names[i]);
            if (!ReadFloatNumber(out[i], c, ctx)) return false;
        }
        return true;
    }
    if (v.isArray())
        return ctx.Fail(std::string("expected ") + what + ", found a list of " + std::to_string(v.size()));
    return ctx.Fail(std::string("expected ") + what + ", found " + v.typeName());
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool FieldTraits<bool>::Read(bool& out, JsonRef v, LoadContext& ctx) {
    if (!v.isBool()) return ctx.Fail(std::string("expected true or false, found ") + v.typeName());
    out = v.asBool();
    return true;
}

bool FieldTraits<int>::Read(int& out, JsonRef v, LoadContext& ctx) {
    int64_t value = 0;
    // The bounds make the cast below exact; a value outside int is an error and does not wrap.
    if (!ReadWholeNumber(value, v, ctx, INT32_MIN, INT32_MAX)) return false;
    out = static_cast<int>(value);
    return true;
}

bool FieldTraits<int64_t>::Read(int64_t& out, JsonRef v, LoadContext& ctx) {
    return ReadWholeNumber(out, v, ctx, INT64_MIN, INT64_MAX);
}

bool FieldTraits<uint32_t>::Read(uint32_t& out, JsonRef v, LoadContext& ctx) {
    int64_t value = 0;
    if (!ReadWholeNumber(value, v, ctx, 0, UINT32_MAX)) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

bool FieldTraits<float>::Read(float& out, JsonRef v, LoadContext& ctx) {
    return ReadFloatNumber(out, v, ctx);
}

// Takes the number as it is, without the range test a float field gets.
bool FieldTraits<double>::Read(double& out, JsonRef v, LoadContext& ctx) {
    if (!v.isNumber()) return ctx.Fail(std::string("expected a number, found ") + v.typeName());
    out = v.asDouble();
    return true;
}

bool FieldTraits<std::string>::Read(std::string& out, JsonRef v, LoadContext& ctx) {
    if (!v.isString()) return ctx.Fail(std::string("expected a text, found ") + v.typeName());
    out = v.asString();
    return true;
}

// The vector readers pass the address of `x` and so rely on the components being consecutive
// floats in x, y, z, w order.
bool FieldTraits<Vec2>::Read(Vec2& out, JsonRef v, LoadContext& ctx) {
    return ReadFloats(v, ctx, &out.x, 2, "[x, y]");
}
bool FieldTraits<Vec3>::Read(Vec3& out, JsonRef v, LoadContext& ctx) {
    return ReadFloats(v, ctx, &out.x, 3, "[x, y, z]");
}
bool FieldTraits<Vec4>::Read(Vec4& out, JsonRef v, LoadContext& ctx) {
    return ReadFloats(v, ctx, &out.x, 4, "[x, y, z, w]");
}

bool FieldTraits<Quat>::Read(Quat& out, JsonRef v, LoadContext& ctx) {
    // Three numbers are Euler degrees; four are (x, y, z, w).
    if (v.isArray() && v.size() == 3) {
        Vec3 e;
        if (!ReadFloats(v, ctx, &e.x, 3, "[x, y, z] degrees")) return false;
        out = QuatFromEuler(e);
        return true;
    }
    // An object form also comes here, so its members are quaternion components and not degrees.
    float q[4];
    if (!ReadFloats(v, ctx, q, 4, "Euler degrees [x, y, z] or a quaternion [x, y, z, w]")) return false;
    // The constructor takes w first, while the file and `q` have it last. Normalising lets authors
    // write any nonzero length: [0, 0, 0, 2] becomes the identity rotation (0, 0, 0, 1).
    out = glm::normalize(Quat(q[3], q[0], q[1], q[2]));
    return true;
}

bool FieldTraits<Color>::Read(Color& out, JsonRef v, LoadContext& ctx) {
    if (v.isString()) {
        std::string s = v.asString();
        if (!s.empty() && s[0] == '#') s = s.substr(1);
        if (s.size() != 6 && s.size() != 8) return ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        // Alpha starts at 1, so six digits give an opaque colour. "#ff8000" gives 255/255 = 1,
        // 128/255 = about 0.502, and 0.
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < s.size() / 2; ++i) {
            int hi = HexDigit(s[2 * i]), lo = HexDigit(s[2 * i + 1]);
            if (hi < 0 || lo < 0) return ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
            c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = Color(c[0], c[1], c[2], c[3]);
        return true;
    }
    if (v.isArray() && (v.size() == 3 || v.size() == 4)) {
        float c[4] = {1, 1, 1, 1};
        // The list's own size is passed as the count, so three numbers leave alpha at 1.
        // Components are not clamped to 0..1 as the hex form is by nature.
        if (!ReadFloats(v, ctx, c, v.size(), "[r, g, b, a]")) return false;
        out = Color(c[0], c[1], c[2], c[3]);
        return true;
    }
    return ctx.Fail(std::string("expected a colour, found ") + v.typeName());
}

bool FieldTraits<LayerMask>::Read(LayerMask& out, JsonRef v, LoadContext& ctx) {
    if (v.isNumber()) {
        int64_t bits = 0;
        if (!ReadWholeNumber(bits, v, ctx, 0, UINT32_MAX)) return false;
        out.value = static_cast<uint32_t>(bits);
        return true;
    }
    if (v.isString()) v = JsonRef();
    if (!v.isArray()) return ctx.Fail("expected a list of layer names or a number");
    // Collected apart from `out`, so an unknown layer leaves the field as it was. Layers 0 and 5
    // give 1 + 32 = 33, a repeated name changes nothing, and an empty list gives 0, which contains
    // no layer.
    uint32_t mask = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].isString()) return ctx.Fail("expected a list of layer names");
        int layer = Layers::NameToLayer(v[i].asString());
        if (layer < 0) return ctx.Fail("unknown layer '" + v[i].asString() + "'");
        mask |= 1u << layer;
    }
    out.value = mask;
    return true;
}

namespace {
std::unordered_map<std::type_index, EnumRegistry::Names>& EnumMap() {
    static std::unordered_map<std::type_index, EnumRegistry::Names> map;
    return map;
}
}  // namespace

// Returns true only so that KEZO_ENUM_NAMES can call it as the initialiser of a static bool.
// Giving names for the same type again replaces the earlier list.
bool EnumRegistry::Register(const std::type_info& type, Names names) {
    EnumMap()[std::type_index(type)] = std::move(names);
    return true;
}

// The pointer stays good while other enumerations are added, since unordered_map does not move its
// elements when it grows.
const EnumRegistry::Names* EnumRegistry::Find(const std::type_info& type) {
    auto it = EnumMap().find(std::type_index(type));
    return it == EnumMap().end() ? nullptr : &it->second;
}

bool ReadEnumValue(int& out, JsonRef v, LoadContext& ctx, const EnumRegistry::Names* names) {
    // A number is taken without looking it up in `names`, so a value that has no name is accepted.
    if (v.isNumber()) {
        int64_t value = 0;
        if (!ReadWholeNumber(value, v, ctx, INT32_MIN, INT32_MAX)) return false;
        out = static_cast<int>(value);
        return true;
    }
    if (v.isString() && names) {
        std::string s = v.asString();
        for (auto& [name, value] : *names)
            if (name == s) {
                out = value;
                return true;
            }
        std::string known;
        for (auto& [name, value] : *names)
            known += (known.empty() ? "" : ", ") + name;
        return ctx.Fail("unknown value '" + s + "' (one of: " + known + ")");
    }
    return ctx.Fail(std::string("expected a name or number, found ") + v.typeName());
}

// `pick` turns the found game object into the object wanted, or null if it has none.
// FieldTraits<Ref<T>> casts the result straight to T, so `pick` must return an object of that very
// type.
bool ReadObjectRef(Object*& out, JsonRef v, LoadContext& ctx, Object* (*pick)(GameObject*),
                   std::string_view wanted) {
    // Cleared first, so an explicit null in the file succeeds with an empty handle. The Ref reader
    // passes a local here, so its field is untouched when the read fails.
    out = nullptr;
    if (v.isNull()) return true;
    GameObject* found = nullptr;
    if (v.isObject() && v.has("template")) {
        // Members are checked before the template is loaded, so a misspelt "path" is an error and
        // does not quietly select the template's root.
        for (const std::string& k : v.keys())
            if (k != "template" && k != "path") {
                ctx.Push(k);
                return ctx.Fail("unknown member");
            }
        JsonRef name = v.find("template");
        if (!name.isString()) return ctx.Fail("expected a template name");
        std::string error;
        found = Resources::LoadTemplate(name.asString(), &error);
        if (!found) return ctx.Fail(error.empty() ? "template '" + name.asString() + "' not found" : error);
        if (JsonRef path = v.find("path"); path.valid()) {
            if (!path.isString()) return ctx.Fail("expected a path inside the template");
            Transform* t = found->transform()->Find(path.asString());
            if (!t)
                return ctx.Fail("no object '" + path.asString() + "' in template '" + name.asString() + "'");
            found = t->gameObject();
        }
    } else if (v.isString()) {
        // Path strings need the resolver that the file's loader sets; a context without one still
        // accepts null and the template form.
        if (!ctx.findObject) return ctx.Fail("object paths cannot be used here");
        found = ctx.findObject(v.asString());
        if (!found) return ctx.Fail("no object at path '" + v.asString() + "'");
    } else {
        return ctx.Fail(std::string("expected an object path or {\"template\": name}, found ") +
                        v.typeName());
    }
    out = pick(found);
    if (!out) return ctx.Fail("object '" + found->name() + "' has no " + std::string(wanted));
    return true;
}

// ---- Assets --------------------------------------------------------------------------------

namespace {
std::unordered_map<std::type_index, AssetLoaders::Loader>& LoaderMap() {
    static std::unordered_map<std::type_index, AssetLoaders::Loader> loaders;
    return loaders;
}
}  // namespace

// The loader's result travels as shared_ptr<void> and is cast back to the type it was registered
// under, so it must really hold that type. A later loader for the same type replaces the earlier
// one.
void AssetLoaders::Register(const std::type_info& type, Loader loader) {
    LoaderMap()[type] = std::move(loader);
}

std::shared_ptr<void> AssetLoaders::Load(const std::type_info& type, const std::string& name,
                                         std::string* error) {
    auto it = LoaderMap().find(type);
    if (it == LoaderMap().end()) {
        if (error) *error = "no loader for assets of this type ('" + name + "')";
        return nullptr;
    }
    return it->second(name, error);
}

// ---- Argument conversion -------------------------------------------------------------------

namespace detail {
// Only the argument types specialised here can be used by TypeBuilder::Method, because the general
// template has no body. An argument that cannot be converted, or none at all, gives the type's
// empty value: here, text and game objects give false.
template <>
bool ConvertArg<bool>(const Arg& arg) {
    if (auto* b = std::get_if<bool>(&arg)) return *b;
    if (auto* i = std::get_if<int>(&arg)) return *i != 0;
    if (auto* f = std::get_if<float>(&arg)) return *f != 0;
    return false;
}
template <>
int ConvertArg<int>(const Arg& arg) {
    if (auto* i = std::get_if<int>(&arg)) return *i;
    if (auto* f = std::get_if<float>(&arg)) {
        // Saturates: a float past int's range has no int value (the conversion is undefined).
        if (*f != *f) return 0;
        // INT32_MAX has no exact float; the nearest is 2147483648, one past it, so the test must
        // include equality. Values inside the bounds lose their fraction towards zero: 2.9 gives 2
        // and -2.9 gives -2.
        if (*f >= 2147483648.0f) return INT32_MAX;
        if (*f <= -2147483648.0f) return INT32_MIN;
        return static_cast<int>(*f);
    }
    if (auto* b = std::get_if<bool>(&arg)) return *b ? 1 : 0;
    return 0;
}
template <>
float ConvertArg<float>(const Arg& arg) {
    if (auto* f = std::get_if<float>(&arg)) return *f;
    // Whole numbers past 2^24 may be rounded: 16777217 becomes 16777216.
    if (auto* i = std::get_if<int>(&arg)) return static_cast<float>(*i);
    if (auto* b = std::get_if<bool>(&arg)) return *b ? 1.0f : 0.0f;
    return 0;
}
template <>
std::string ConvertArg<std::string>(const Arg& arg) {
    if (auto* s = std::get_if<std::string>(&arg)) return *s;
    if (auto* i = std::get_if<int>(&arg)) return std::to_string(*i);
    // to_string writes six decimals, so 1.5 becomes "1.500000".
    if (auto* f = std::get_if<float>(&arg)) return std::to_string(*f);
    return {};
}
template <>
Ref<GameObject> ConvertArg<Ref<GameObject>>(const Arg& arg) {
    if (auto* g = std::get_if<Ref<GameObject>>(&arg)) return *g;
    return {};
}
// A method that takes a plain pointer gets null when the argument is not a game object, so it has
// to allow for that.
template <>
GameObject* ConvertArg<GameObject*>(const Arg& arg) {
    if (auto* g = std::get_if<Ref<GameObject>>(&arg)) return g->get();
    return nullptr;
}
}  // namespace detail

}  // namespace kezo::platform
