#include "platform/core/Json.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace kezo::platform {

bool JsonRef::isNull() const {
    return !value_ || value_->is_null();
}
bool JsonRef::isBool() const {
    return value_ && value_->is_boolean();
}
bool JsonRef::isNumber() const {
    return value_ && value_->is_number();
}
namespace {
// The doubles that convert to int64_t without undefined behaviour: [-2^63, 2^63).
bool FitsInt64(double d) {
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0;
}
}  // namespace

bool JsonRef::isInteger() const {
    if (!value_) return false;
    // An unsigned value past int64_t's range is no integer any reader here can hold (it read as -1).
    if (value_->is_number_unsigned()) return value_->get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX);
    if (value_->is_number_integer()) return true;
    if (value_->is_number_float()) {
        double d = value_->get<double>();
        return FitsInt64(d) && d == static_cast<double>(static_cast<int64_t>(d));
    }
    return false;
}
bool JsonRef::isString() const {
    return value_ && value_->is_string();
}
bool JsonRef::isArray() const {
    return value_ && value_->is_array();
}
bool JsonRef::isObject() const {
    return value_ && value_->is_object();
}

const char* JsonRef::typeName() const {
    if (!value_) return "nothing";
    return value_->type_name();
}

bool JsonRef::asBool() const {
    return isBool() && value_->get<bool>();
}
double JsonRef::asDouble() const {
    return isNumber() ? value_->get<double>() : 0.0;
}
int64_t JsonRef::asInt() const {
    if (!isNumber()) return 0;
    // Out of int64_t's range saturates instead of being undefined (floats) or wrapping (unsigned).
    if (value_->is_number_float()) {
        double d = value_->get<double>();
        if (d != d) return 0;
        if (!FitsInt64(d)) return d < 0 ? INT64_MIN : INT64_MAX;
        return static_cast<int64_t>(d);
    }
    if (value_->is_number_unsigned() && value_->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        return INT64_MAX;
    return value_->get<int64_t>();
}
std::string JsonRef::asString() const {
    return isString() ? value_->get<std::string>() : std::string();
}

size_t JsonRef::size() const {
    return (isArray() || isObject()) ? value_->size() : 0;
}

JsonRef JsonRef::operator[](size_t index) const {
    if (!isArray() || index >= value_->size()) return JsonRef();
    return JsonRef(&(*value_)[index]);
}

JsonRef JsonRef::find(std::string_view key) const {
    if (!isObject()) return JsonRef();
    auto it = value_->find(key);
    if (it == value_->end()) return JsonRef();
    return JsonRef(&*it);
}

std::vector<std::string> JsonRef::keys() const {
    std::vector<std::string> out;
    if (!isObject()) return out;
    for (auto it = value_->begin(); it != value_->end(); ++it)
        out.push_back(it.key());
    return out;
}

std::string JsonRef::dump() const {
    return value_ ? value_->dump() : std::string();
}

JsonDocument::JsonDocument() = default;
JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

namespace {

// Builds the document as nlohmann's own reader does, but stops at the first array or object that
// opens past the depth limit. The reader itself keeps no recursion, but copying, comparing,
// printing and reading a value into a record all recurse once per level, and a file nested a few
// thousand levels deep overflows a phone's stack in any of them.
template <class Json>
class DepthLimitedReader : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;

  public:
    explicit DepthLimitedReader(Json& root) : Base(root, true) {}
    bool start_object(std::size_t n) { return Open() && Base::start_object(n); }
    bool start_array(std::size_t n) { return Open() && Base::start_array(n); }
    bool end_object() { return --depth_, Base::end_object(); }
    bool end_array() { return --depth_, Base::end_array(); }
    bool tooDeep() const { return tooDeep_; }

  private:
    bool Open() {
        if (++depth_ <= kMaxJsonDepth) return true;
        tooDeep_ = true;
        return false;
    }
    int depth_ = 0;
    bool tooDeep_ = false;
};

template <class Json>
bool ParseLimited(std::string_view text, Json& out, std::string* error) {
    Json value;
    try {
        DepthLimitedReader<Json> reader(value);
        // Comments are allowed: designers annotate asset files.
        bool ok = Json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true, true);
        if (!ok) {
            if (error)
                *error = reader.tooDeep() ? "nested deeper than " + std::to_string(kMaxJsonDepth) +
                                                " levels of arrays and objects"
                                          : std::string("cannot be read as JSON");
            return false;
        }
    } catch (const nlohmann::json::exception& e) {
        // The library's text starts with its own error id; keep the part that says where.
        std::string what = e.what();
        if (size_t id = what.find("] "); what.starts_with("[json.exception") && id != std::string::npos)
            what = what.substr(id + 2);
        if (error) *error = "invalid JSON: " + what;
        return false;
    }
    out = std::move(value);
    return true;
}

}  // namespace

bool ParseJson(std::string_view text, nlohmann::json& out, std::string* error) {
    return ParseLimited(text, out, error);
}

bool JsonDocument::Parse(std::string_view text, std::string* error) {
    // Members keep their document order: designers read files top to bottom.
    auto value = std::make_unique<nlohmann::ordered_json>();
    if (!ParseLimited(text, *value, error)) {
        value_.reset();
        return false;
    }
    value_ = std::move(value);
    return true;
}

bool JsonDocument::ParseFile(const std::string& path, std::string* error) {
    std::string text;
    if (!ReadTextFile(path, text)) {
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        const char* why = std::filesystem::is_directory(status) ? "is a directory, not a file"
                          : !std::filesystem::exists(status)    ? "does not exist"
                                                                : "cannot be read";
        if (error) *error = path + ": " + why;
        return false;
    }
    std::string parseError;
    if (!Parse(text, &parseError)) {
        if (error) *error = path + ": " + parseError;
        return false;
    }
    return true;
}

JsonRef JsonDocument::root() const {
    return JsonRef(value_.get());
}

std::string JsonQuote(std::string_view text) {
    return nlohmann::ordered_json(std::string(text))
        .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool ReadTextFile(const std::string& path, std::string& out) {
    // A directory opens as a stream that reads as empty; it is no file to read.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace kezo::platform
