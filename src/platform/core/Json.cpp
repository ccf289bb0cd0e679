#include "platform/core/Json.h"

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
bool JsonRef::isInteger() const {
    if (!value_) return false;
    if (value_->is_number_integer()) return true;
    if (value_->is_number_float()) {
        double d = value_->get<double>();
        return d == static_cast<double>(static_cast<int64_t>(d));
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
    if (value_->is_number_float()) return static_cast<int64_t>(value_->get<double>());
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

bool JsonDocument::Parse(std::string_view text, std::string* error) {
    // Members keep their document order: designers read files top to bottom.
    try {
        value_ = std::make_unique<nlohmann::ordered_json>(
            nlohmann::ordered_json::parse(text, nullptr, true, true));
    } catch (const nlohmann::ordered_json::exception& e) {
        if (error) *error = e.what();
        value_.reset();
        return false;
    }
    return true;
}

bool JsonDocument::ParseFile(const std::string& path, std::string* error) {
    std::string text;
    if (!ReadTextFile(path, text)) {
        if (error) *error = path + ": cannot be read";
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

bool ReadTextFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace kezo::platform
