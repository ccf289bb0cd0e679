#pragma once
// Type registration for components and data records: the name a scene file uses, the fields it
// may set, and the methods a message, a scheduled call or an authored action may invoke by name.
//
//   class Door : public Component { KEZO_COMPONENT(Door) ... };
//   KEZO_REGISTER(Door) {            // in Door.cpp, beside the class
//       t.Field("speed", &Door::speed);
//       t.Method("Open", &Door::Open);
//   }
//
// Records (plain structs read from data assets or nested in components) give a static
//   static void Reflect(kezo::platform::RecordBuilder<T>& r) { r.Field("damage", &T::damage); }
#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace kezo::platform {

class Component;
class GameObject;
class Transform;

// The argument of a message, scheduled call or authored action: nothing, or one value.
using Arg = std::variant<std::monostate, bool, int, float, std::string, Ref<GameObject>>;

// A set of layers as 32 bits.
struct LayerMask {
    uint32_t value = 0;
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
    bool operator==(const LayerMask&) const = default;
};

// Where a field is being read from; collects the error message with file and member path. Every
// reader of authored JSON reports through it, so every error has one form:
//   "assets/anim/clips/punch.json: keys[2].pose: unknown pose 'windupp'"
// (file, the member's path, what is wrong; the path is left out for the whole document).
class LoadContext {
  public:
    std::string file;
    // Resolves an object path ("Canvas/Panel/Button") relative to the file being loaded.
    std::function<GameObject*(std::string_view path)> findObject;

    void Push(std::string_view member) { path_.emplace_back(member); }
    void PushIndex(size_t index) { path_.push_back("[" + std::to_string(index) + "]"); }
    void Pop() { path_.pop_back(); }
    // Records the first error; returns false for convenient `return ctx.Fail(...)`.
    bool Fail(std::string_view message);
    // Fail at a member of the value being read (a check made after its fields were read).
    bool FailAt(std::string_view member, std::string_view message) {
        Push(member);
        Fail(message);
        Pop();
        return false;
    }
    // Records the first error of another context on the same file (a part read at its own path).
    bool FailWith(const LoadContext& other) {
        if (error_.empty()) error_ = other.error_;
        return false;
    }
    // A context on the same file at the top of the document (for a part reached from elsewhere).
    LoadContext AtTop() const {
        LoadContext top;
        top.file = file;
        top.findObject = findObject;
        return top;
    }
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    std::string MemberPath() const;
    // The message in the error form at the current path, without recording it (for warnings).
    std::string Describe(std::string_view message) const;

  private:
    std::vector<std::string> path_;
    std::string error_;
};

// Pushes a member or an index onto the context's path for the life of the scope, for checks made
// after the fields were read (the error keeps the path it was recorded at).
class LoadScope {
  public:
    LoadScope(LoadContext& ctx, std::string_view member) : ctx_(ctx) { ctx_.Push(member); }
    LoadScope(LoadContext& ctx, size_t index) : ctx_(ctx) { ctx_.PushIndex(index); }
    ~LoadScope() { ctx_.Pop(); }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

  private:
    LoadContext& ctx_;
};

// Parses JSON text into `doc`; a syntax error fails `ctx` ("FILE: invalid JSON: ..."). (This is
// JsonDocument's parse with the error in the context, for readers of records.)
bool ParseDocument(JsonDocument& doc, std::string_view text, LoadContext& ctx);
// Reads and parses the file `ctx.file`; "FILE: does not exist" (or "cannot be read", "is a
// directory, not a file") when there is no text to parse.
bool ParseDocumentFile(JsonDocument& doc, LoadContext& ctx);

// Rewrites handles that point into a copied hierarchy so they point at the copies.
class RefRemap {
  public:
    virtual ~RefRemap() = default;
    virtual Object* Map(Object* original) const = 0;
};

// ---- Field readers ------------------------------------------------------------------------

template <class T, class = void>
struct FieldTraits;  // Read(T&, JsonRef, LoadContext&) and Remap(T&, const RefRemap&)

namespace detail {
template <class T, class = void>
struct HasReflect : std::false_type {};
}  // namespace detail

#define KEZO_DECLARE_FIELD(Type)                                  \
    template <>                                                   \
    struct FieldTraits<Type> {                                    \
        static bool Read(Type& out, JsonRef v, LoadContext& ctx); \
        static void Remap(Type&, const RefRemap&) {}              \
    };
KEZO_DECLARE_FIELD(bool)
KEZO_DECLARE_FIELD(int)
KEZO_DECLARE_FIELD(int64_t)
KEZO_DECLARE_FIELD(uint32_t)
KEZO_DECLARE_FIELD(float)
KEZO_DECLARE_FIELD(double)
KEZO_DECLARE_FIELD(std::string)
KEZO_DECLARE_FIELD(Vec2)
KEZO_DECLARE_FIELD(Vec3)
KEZO_DECLARE_FIELD(Vec4)
KEZO_DECLARE_FIELD(Quat)
KEZO_DECLARE_FIELD(Color)
KEZO_DECLARE_FIELD(LayerMask)
#undef KEZO_DECLARE_FIELD

// Enumerations read by name or by number. Give names with KEZO_ENUM_NAMES, at namespace scope
// in any one file (header or source) of the program:
//   KEZO_ENUM_NAMES(KEZO::UNITSTATE, {"IDLE", 0}, {"WALK", 1})
// The names live in a registry keyed by type, so every reader sees them wherever they were given.
class EnumRegistry {
  public:
    using Names = std::vector<std::pair<std::string, int>>;
    static bool Register(const std::type_info& type, Names names);
    // The names of an enumeration, or nullptr when none were given.
    static const Names* Find(const std::type_info& type);
};
#define KEZO_ENUM_CONCAT_INNER(a, b) a##b
#define KEZO_ENUM_CONCAT(a, b) KEZO_ENUM_CONCAT_INNER(a, b)
#define KEZO_ENUM_NAMES(Enum, ...)                                                  \
    [[maybe_unused]] static const bool KEZO_ENUM_CONCAT(kezoEnumNames_, __LINE__) = \
        ::kezo::platform::EnumRegistry::Register(typeid(Enum), {__VA_ARGS__});

bool ReadEnumValue(int& out, JsonRef v, LoadContext& ctx, const EnumRegistry::Names* names);

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static bool Read(E& out, JsonRef v, LoadContext& ctx) {
        int value = static_cast<int>(out);
        if (!ReadEnumValue(value, v, ctx, EnumRegistry::Find(typeid(E)))) return false;
        out = static_cast<E>(value);
        return true;
    }
    static void Remap(E&, const RefRemap&) {}
};
// The name of an enum value, or its number when it has no name.
template <class E>
std::string EnumName(E value) {
    if (const EnumRegistry::Names* names = EnumRegistry::Find(typeid(E))) {
        for (auto& [name, v] : *names)
            if (v == static_cast<int>(value)) return name;
    }
    return std::to_string(static_cast<int>(value));
}

// Object handles: a path string inside the file ("Model/Hand"), or {"template": "Name"} for a
// template loaded by resource name, or null.
bool ReadObjectRef(Object*& out, JsonRef v, LoadContext& ctx, Object* (*pick)(GameObject*),
                   std::string_view wanted);

template <class T>
struct FieldTraits<Ref<T>> {
    static bool Read(Ref<T>& out, JsonRef v, LoadContext& ctx) {
        Object* found = nullptr;
        if (!ReadObjectRef(found, v, ctx, &Pick, TypeLabel())) return false;
        out = Ref<T>(static_cast<T*>(found));
        return true;
    }
    static void Remap(Ref<T>& ref, const RefRemap& m) {
        if (T* p = ref.get()) ref = Ref<T>(static_cast<T*>(m.Map(p)));
    }
    // The object of type T on a found game object (defined in GameObject.h).
    static Object* Pick(GameObject* found);
    static std::string_view TypeLabel();
};

// Shared assets (clips, controllers, textures...) are read by resource name through a loader
// registered for their type.
class AssetLoaders {
  public:
    using Loader = std::function<std::shared_ptr<void>(const std::string& name, std::string* error)>;
    static void Register(const std::type_info& type, Loader loader);
    static std::shared_ptr<void> Load(const std::type_info& type, const std::string& name,
                                      std::string* error);
};

template <class T>
struct FieldTraits<std::shared_ptr<T>> {
    static bool Read(std::shared_ptr<T>& out, JsonRef v, LoadContext& ctx) {
        if (v.isNull()) {
            out.reset();
            return true;
        }
        if (!v.isString()) return ctx.Fail(std::string("expected an asset name, found ") + v.typeName());
        std::string error;
        auto loaded = AssetLoaders::Load(typeid(T), v.asString(), &error);
        if (!loaded) return ctx.Fail(error);
        out = std::static_pointer_cast<T>(loaded);
        return true;
    }
    static void Remap(std::shared_ptr<T>&, const RefRemap&) {}
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static bool Read(std::vector<T>& out, JsonRef v, LoadContext& ctx) {
        if (!v.isArray()) return ctx.Fail(std::string("expected a list, found ") + v.typeName());
        std::vector<T> items(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            ctx.Push("[" + std::to_string(i) + "]");
            if (!FieldTraits<T>::Read(items[i], v[i], ctx)) return false;
            ctx.Pop();
        }
        out = std::move(items);
        return true;
    }
    static void Remap(std::vector<T>& list, const RefRemap& m) {
        for (auto& item : list)
            FieldTraits<T>::Remap(item, m);
    }
};

// A member that may be absent: empty when it is.
template <class T>
struct FieldTraits<std::optional<T>> {
    static bool Read(std::optional<T>& out, JsonRef v, LoadContext& ctx) {
        T value = out.value_or(T{});
        if (!FieldTraits<T>::Read(value, v, ctx)) return false;
        out = std::move(value);
        return true;
    }
    static void Remap(std::optional<T>& value, const RefRemap& m) {
        if (value) FieldTraits<T>::Remap(*value, m);
    }
};

// A list of exactly N values ("rect": [x, y, w, h]).
template <class T, size_t N>
struct FieldTraits<std::array<T, N>> {
    static bool Read(std::array<T, N>& out, JsonRef v, LoadContext& ctx) {
        if (!v.isArray() || v.size() != N)
            return ctx.Fail(
                "expected a list of " + std::to_string(N) + ", found " +
                (v.isArray() ? "a list of " + std::to_string(v.size()) : std::string(v.typeName())));
        std::array<T, N> items = out;
        for (size_t i = 0; i < N; ++i) {
            LoadScope at(ctx, i);
            if (!FieldTraits<T>::Read(items[i], v[i], ctx)) return false;
        }
        out = std::move(items);
        return true;
    }
    static void Remap(std::array<T, N>& list, const RefRemap& m) {
        for (auto& item : list)
            FieldTraits<T>::Remap(item, m);
    }
};

// An object whose member names are the author's own (states, poses, instruments), in document
// order.
template <class T>
struct NamedList {
    std::vector<std::pair<std::string, T>> items;

    bool empty() const { return items.empty(); }
    size_t size() const { return items.size(); }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
    // The entry of that name, or nullptr.
    const T* Find(std::string_view name) const {
        for (const auto& [n, value] : items)
            if (n == name) return &value;
        return nullptr;
    }
};

template <class T>
struct FieldTraits<NamedList<T>> {
    static bool Read(NamedList<T>& out, JsonRef v, LoadContext& ctx) {
        if (!v.isObject())
            return ctx.Fail(std::string("expected an object of named entries, found ") + v.typeName());
        NamedList<T> list;
        for (const std::string& key : v.keys()) {
            LoadScope at(ctx, key);
            T value{};
            if (!FieldTraits<T>::Read(value, v.find(key), ctx)) return false;
            list.items.emplace_back(key, std::move(value));
        }
        out = std::move(list);
        return true;
    }
    static void Remap(NamedList<T>& list, const RefRemap& m) {
        for (auto& [name, value] : list.items)
            FieldTraits<T>::Remap(value, m);
    }
};

// Reads a string that must be one of `names`; `index` is its position in the list.
bool ReadChoice(size_t& index, JsonRef v, LoadContext& ctx, const std::vector<std::string>& names);

// Bounds of a number field, both included.
struct Range {
    double min;
    double max;
};
// Fails unless the number `v` lies in `range` ("expected a number in [0, 16], found 17").
bool CheckRange(JsonRef v, LoadContext& ctx, Range range, bool whole);
// A whole number in [min, max] into `out`; anything else (a fraction, a value past the bounds,
// an unsigned 64-bit value, a double far outside) fails `ctx` and leaves `out` alone.
bool ReadWholeNumber(int64_t& out, JsonRef v, LoadContext& ctx, int64_t min, int64_t max);
// A number that a float holds (finite, within float's range) into `out`, else fails `ctx`.
bool ReadFloatNumber(float& out, JsonRef v, LoadContext& ctx);

// ---- Records ------------------------------------------------------------------------------

struct FieldInfo {
    std::string name;
    std::function<bool(void* owner, JsonRef v, LoadContext& ctx)> read;
    std::function<void(void* owner, const RefRemap& m)> remap;
    bool required = false;
};

// How a record is read: its fields, then checks over the whole record (rules across fields,
// values that depend on each other), made with the context at the record's path.
struct RecordInfo {
    std::vector<FieldInfo> fields;
    std::vector<std::function<bool(void* owner, JsonRef v, LoadContext& ctx)>> checks;
    // Members whose names start with "//" or "_" are notes for authors, as in scene files.
    bool notes = false;
};

// True for a member name that is a note for authors ("//", "_" prefixes).
bool IsNoteMember(std::string_view name);

// Reads every member of `v` into the fields, failing on unknown members and on missing required
// ones (missing optional ones keep their defaults).
bool ReadFields(void* owner, const std::vector<FieldInfo>& fields, JsonRef v, LoadContext& ctx,
                const std::vector<std::string>& ignoredMembers = {});
// Reads an object into a record: its fields as ReadFields does, then the record's checks.
bool ReadRecordFields(void* owner, const RecordInfo& record, JsonRef v, LoadContext& ctx);
void RemapFields(void* owner, const std::vector<FieldInfo>& fields, const RefRemap& m);

namespace detail {
template <class T>
concept RangedTraits = requires(T& out, JsonRef v, LoadContext& ctx, Range r) {
    { FieldTraits<T>::ReadInRange(out, v, ctx, r) } -> std::same_as<bool>;
};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Reads a number (or an optional one, or a type with ranged traits) that must lie in `range`.
template <class M>
bool ReadInRange(M& out, JsonRef v, LoadContext& ctx, Range range) {
    if constexpr (RangedTraits<M>) {
        return FieldTraits<M>::ReadInRange(out, v, ctx, range);
    } else if constexpr (IsOptional<M>::value) {
        typename M::value_type value{};
        if (!ReadInRange(value, v, ctx, range)) return false;
        out = value;
        return true;
    } else {
        static_assert(std::is_arithmetic_v<M>, "a range needs a number");
        M value = out;
        if (!FieldTraits<M>::Read(value, v, ctx)) return false;
        if (!CheckRange(v, ctx, range, std::is_integral_v<M>)) return false;
        out = value;
        return true;
    }
}
}  // namespace detail

// Fields may be members of T or of one of its bases (records that share a header).
template <class T>
class RecordBuilder {
  public:
    template <class C, class M>
    RecordBuilder& Field(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        info_.fields.push_back({name,
                                [member](void* o, JsonRef v, LoadContext& ctx) {
                                    return FieldTraits<M>::Read(static_cast<T*>(o)->*member, v, ctx);
                                },
                                [member](void* o, const RefRemap& m) {
                                    FieldTraits<M>::Remap(static_cast<T*>(o)->*member, m);
                                }});
        return *this;
    }
    // A number field that must lie in `range` (or a type whose traits read every number of it in
    // a range, through ReadInRange).
    template <class C, class M>
    RecordBuilder& Field(const char* name, M C::*member, Range range) {
        static_assert(std::is_base_of_v<C, T>);
        info_.fields.push_back({name,
                                [member, range](void* o, JsonRef v, LoadContext& ctx) {
                                    return detail::ReadInRange(static_cast<T*>(o)->*member, v, ctx, range);
                                },
                                [](void*, const RefRemap&) {}});
        return *this;
    }
    // A field written as one of the names given ("wave": "saw"), each standing for a value.
    template <class C, class M>
    RecordBuilder& Choice(const char* name, M C::*member, std::vector<std::pair<std::string, M>> choices) {
        static_assert(std::is_base_of_v<C, T>);
        std::vector<std::string> names;
        for (const auto& c : choices)
            names.push_back(c.first);
        info_.fields.push_back({name,
                                [member, choices, names](void* o, JsonRef v, LoadContext& ctx) {
                                    size_t index = 0;
                                    if (!ReadChoice(index, v, ctx, names)) return false;
                                    static_cast<T*>(o)->*member = choices[index].second;
                                    return true;
                                },
                                [](void*, const RefRemap&) {}});
        return *this;
    }
    // A nested object whose members fill fields of this same record ("vibrato": {"rate", "depth"}).
    template <class Describe>
    RecordBuilder& Group(const char* name, Describe describe) {
        RecordBuilder<T> inner;
        describe(inner);
        auto group = std::make_shared<const RecordInfo>(inner.info());
        info_.fields.push_back(
            {name,
             [group](void* o, JsonRef v, LoadContext& ctx) { return ReadRecordFields(o, *group, v, ctx); },
             [group](void* o, const RefRemap& m) { RemapFields(o, group->fields, m); }});
        return *this;
    }
    // A member allowed and not read (a note for authors).
    RecordBuilder& Ignore(const char* name) {
        info_.fields.push_back(
            {name, [](void*, JsonRef, LoadContext&) { return true; }, [](void*, const RefRemap&) {}});
        return *this;
    }
    // Members named "//..." or "_..." are notes for authors.
    RecordBuilder& AllowNotes() {
        info_.notes = true;
        return *this;
    }
    // The field added last must be present.
    RecordBuilder& Required() {
        info_.fields.back().required = true;
        return *this;
    }
    // A check made once every member has been read; `v` is the record's JSON object, so a check
    // can tell a member given from one left at its default.
    template <class Fn>
    RecordBuilder& Check(Fn check) {
        info_.checks.push_back([check](void* o, JsonRef v, LoadContext& ctx) -> bool {
            return check(*static_cast<T*>(o), v, ctx);
        });
        return *this;
    }
    std::vector<FieldInfo>& fields() { return info_.fields; }
    const RecordInfo& info() const { return info_; }

  private:
    RecordInfo info_;
};

// The description of a record built once by `describe(RecordBuilder<T>&)`.
template <class T, class Describe>
RecordInfo DescribeRecord(Describe describe) {
    RecordBuilder<T> b;
    describe(b);
    return b.info();
}

template <class T>
const RecordInfo& RecordOf() {
    static const RecordInfo info = DescribeRecord<T>([](RecordBuilder<T>& b) { T::Reflect(b); });
    return info;
}

template <class T>
const std::vector<FieldInfo>& RecordFields() {
    return RecordOf<T>().fields;
}

namespace detail {
template <class T>
struct HasReflect<T, std::void_t<decltype(T::Reflect(std::declval<RecordBuilder<T>&>()))>> : std::true_type {
};
}  // namespace detail

template <class T>
struct FieldTraits<T, std::enable_if_t<detail::HasReflect<T>::value>> {
    static bool Read(T& out, JsonRef v, LoadContext& ctx) {
        return ReadRecordFields(&out, RecordOf<T>(), v, ctx);
    }
    static void Remap(T& value, const RefRemap& m) { RemapFields(&value, RecordFields<T>(), m); }
};

// Field traits for a record described outside its type (a struct the reader does not own):
//   const RecordInfo& VoiceRecord();   // built once with DescribeRecord
//   template <> struct FieldTraits<VoiceDesc> : RecordTraits<VoiceDesc, &VoiceRecord> {};
template <class T, const RecordInfo& (*Describe)()>
struct RecordTraits {
    static bool Read(T& out, JsonRef v, LoadContext& ctx) {
        return ReadRecordFields(&out, Describe(), v, ctx);
    }
    static void Remap(T& value, const RefRemap& m) { RemapFields(&value, Describe().fields, m); }
};

// Reads a whole record from JSON (data assets); the error names the member.
template <class T>
bool ReadRecord(T& out, JsonRef v, LoadContext& ctx) {
    return FieldTraits<T>::Read(out, v, ctx);
}

// ---- Methods ------------------------------------------------------------------------------

struct MethodInfo {
    std::string name;
    // Calls the method; converts the argument where it can (int <-> float, none -> default).
    std::function<void(Component* self, const Arg& arg)> invoke;
};

namespace detail {
template <class A>
A ConvertArg(const Arg& arg);
template <>
bool ConvertArg<bool>(const Arg& arg);
template <>
int ConvertArg<int>(const Arg& arg);
template <>
float ConvertArg<float>(const Arg& arg);
template <>
std::string ConvertArg<std::string>(const Arg& arg);
template <>
Ref<GameObject> ConvertArg<Ref<GameObject>>(const Arg& arg);
template <>
GameObject* ConvertArg<GameObject*>(const Arg& arg);
}  // namespace detail

// ---- Component types ----------------------------------------------------------------------

enum CallbackFlags : uint8_t {
    kHasUpdate = 1,
    kHasFixedUpdate = 2,
    kHasLateUpdate = 4,
};

class TypeInfo {
  public:
    std::string name;
    std::function<Component*()> create;
    std::function<Component*(const Component&)> clone;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    uint8_t callbacks = 0;
    // Set for components that make their object's subtree watched (Transform::WatchSubtree) when
    // added: the UI's rectangles.
    bool watchesTransform = false;

    const MethodInfo* FindMethod(std::string_view method) const;
    const FieldInfo* FindField(std::string_view field) const;

    // The registered type of this name, or nullptr.
    static const TypeInfo* Find(std::string_view name);
    static void Register(const TypeInfo* info);
    static std::vector<const TypeInfo*> All();
};

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // A field of T or of one of its bases.
    template <class C, class M>
    TypeBuilder& Field(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        info_.fields.push_back(
            {name,
             [member](void* o, JsonRef v, LoadContext& ctx) {
                 return FieldTraits<M>::Read(Self(o)->*member, v, ctx);
             },
             [member](void* o, const RefRemap& m) { FieldTraits<M>::Remap(Self(o)->*member, m); }});
        return *this;
    }

    // A method callable by name with no argument or one argument (bool, int, float, string or
    // game object); a returned value is dropped.
    template <class C, class R>
    TypeBuilder& Method(const char* name, R (C::*method)()) {
        static_assert(std::is_base_of_v<C, T>);
        info_.methods.push_back(
            {name, [method](Component* self, const Arg&) { (void)(Self(self)->*method)(); }});
        return *this;
    }
    template <class C, class R, class A>
    TypeBuilder& Method(const char* name, R (C::*method)(A)) {
        static_assert(std::is_base_of_v<C, T>);
        using Plain = std::remove_cvref_t<A>;
        info_.methods.push_back({name, [method](Component* self, const Arg& arg) {
                                     (void)(Self(self)->*method)(detail::ConvertArg<Plain>(arg));
                                 }});
        return *this;
    }
    // Takes over the fields and methods of a registered base type.
    template <class B>
    TypeBuilder& Base() {
        const TypeInfo& base = B::StaticType();
        info_.fields.insert(info_.fields.end(), base.fields.begin(), base.fields.end());
        info_.methods.insert(info_.methods.end(), base.methods.begin(), base.methods.end());
        info_.watchesTransform = info_.watchesTransform || base.watchesTransform;
        return *this;
    }
    // Objects given a component of this type have their subtree watched (Transform::WatchSubtree).
    TypeBuilder& WatchesTransform() {
        info_.watchesTransform = true;
        return *this;
    }

  private:
    static T* Self(void* component) { return static_cast<T*>(static_cast<Component*>(component)); }
    static T* Self(Component* component) { return static_cast<T*>(component); }
    TypeInfo& info_;
};

template <class T>
uint8_t DetectCallbacks();

}  // namespace kezo::platform

// Declares the type hooks inside a component class body.
#define KEZO_COMPONENT(Type)                                      \
  public:                                                         \
    static const ::kezo::platform::TypeInfo& StaticType();        \
    const ::kezo::platform::TypeInfo& typeInfo() const override { \
        return StaticType();                                      \
    }                                                             \
                                                                  \
  private:

// Defines the registration block of a component type; follow it with `{ t.Field(...); ... }`.
#define KEZO_REGISTER(Type)                                                                       \
    static void KezoReflect_##Type(::kezo::platform::TypeBuilder<Type>& t);                       \
    const ::kezo::platform::TypeInfo& Type::StaticType() {                                        \
        static ::kezo::platform::TypeInfo* info = [] {                                            \
            auto* i = new ::kezo::platform::TypeInfo();                                           \
            i->name = #Type;                                                                      \
            i->create = []() -> ::kezo::platform::Component* { return new Type(); };              \
            i->clone = [](const ::kezo::platform::Component& c) -> ::kezo::platform::Component* { \
                return new Type(static_cast<const Type&>(c));                                     \
            };                                                                                    \
            i->callbacks = ::kezo::platform::DetectCallbacks<Type>();                             \
            ::kezo::platform::TypeBuilder<Type> b(*i);                                            \
            KezoReflect_##Type(b);                                                                \
            return i;                                                                             \
        }();                                                                                      \
        return *info;                                                                             \
    }                                                                                             \
    [[maybe_unused]] static const bool kezoRegistered_##Type =                                    \
        (::kezo::platform::TypeInfo::Register(&Type::StaticType()), true);                        \
    static void KezoReflect_##Type([[maybe_unused]] ::kezo::platform::TypeBuilder<Type>& t)
