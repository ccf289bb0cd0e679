#pragma once
// A read-only view of a parsed JSON value, so that headers need no JSON library. Owned documents
// come from JsonDocument; views stay valid while their document lives.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kezo::platform {

class JsonRef {
  public:
    JsonRef() = default;
    explicit JsonRef(const nlohmann::ordered_json* value) : value_(value) {}

    bool valid() const { return value_ != nullptr; }
    bool isNull() const;
    bool isBool() const;
    bool isNumber() const;
    // A whole number that fits int64_t (an integer, or a float without a fraction, in range).
    bool isInteger() const;
    bool isString() const;
    bool isArray() const;
    bool isObject() const;
    // A short name of the value's type for error messages ("number", "string", ...).
    const char* typeName() const;

    bool asBool() const;
    double asDouble() const;
    // The number as int64_t: a fraction is cut off, a value out of range saturates, NaN is 0.
    int64_t asInt() const;
    std::string asString() const;

    // Array or object size; 0 for other values.
    size_t size() const;
    // Array element.
    JsonRef operator[](size_t index) const;
    // Object member, or an invalid view when absent.
    JsonRef find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key).valid(); }
    // Object member names in document order.
    std::vector<std::string> keys() const;
    // Compact text of the value (for messages and hashing).
    std::string dump() const;

    const nlohmann::ordered_json* raw() const { return value_; }

  private:
    const nlohmann::ordered_json* value_ = nullptr;
};

// A parsed JSON document that owns its value.
class JsonDocument {
  public:
    JsonDocument();
    ~JsonDocument();
    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;

    // Parses text (comments allowed, nesting up to kMaxJsonDepth); on failure returns false and
    // sets `error` to "invalid JSON: " and what is wrong where (or the depth).
    bool Parse(std::string_view text, std::string* error);
    // Reads and parses a file; the error names the file.
    bool ParseFile(const std::string& path, std::string* error);
    JsonRef root() const;

  private:
    std::unique_ptr<nlohmann::ordered_json> value_;
};

// Arrays and objects nest at most this deep in any JSON the program reads (the top value is
// level 1); deeper text is refused before any value is built from it.
inline constexpr int kMaxJsonDepth = 128;

// Parses `text` (comments allowed) into `out` with the depth limit; on failure returns false,
// leaves `out` as it was and sets `error` to a message with the position (or the depth).
bool ParseJson(std::string_view text, nlohmann::json& out, std::string* error);

// The text as a JSON string literal, quotes included; invalid UTF-8 becomes U+FFFD.
std::string JsonQuote(std::string_view text);

// Reads a whole file into `out`; false when it cannot be read (or is a directory).
bool ReadTextFile(const std::string& path, std::string& out);

}  // namespace kezo::platform
