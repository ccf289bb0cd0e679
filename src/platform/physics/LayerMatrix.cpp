#include "platform/physics/LayerMatrix.h"

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"

namespace kezo::platform {

namespace {

bool InRange(int layer) {
    return layer >= 0 && layer < kLayerCount;
}

const std::string& EmptyName() {
    static const std::string empty;
    return empty;
}

// Parses the document into `out`; returns an error text (without the origin) or empty.
std::string Parse(const nlohmann::json& doc, LayerMatrix& out) {
    if (!doc.is_object()) return "the document is not a JSON object";
    for (const auto& [key, value] : doc.items()) {
        if (key != "layers" && key != "ignore" && key != "note") return "unknown member \"" + key + "\"";
    }
    LayerMatrix result;
    auto layers = doc.find("layers");
    if (layers == doc.end()) return "missing member \"layers\"";
    if (!layers->is_object()) return "\"layers\" must be an object of index to name";
    for (const auto& [key, value] : layers->items()) {
        int index = -1;
        auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
        if (ec != std::errc() || end != key.data() + key.size() || !InRange(index)) {
            return "\"layers\": key \"" + key + "\" is not a layer index from 0 to 31";
        }
        if (!value.is_string()) return "\"layers\"." + key + " must be a string";
        std::string name = value.get<std::string>();
        if (name.empty()) continue;
        int existing = result.NameToLayer(name);
        if (existing >= 0) {
            return "\"layers\": name \"" + name + "\" is used by layers " + std::to_string(existing) +
                   " and " + key;
        }
        result.SetName(index, name);
    }
    auto ignore = doc.find("ignore");
    if (ignore != doc.end()) {
        if (!ignore->is_array()) return "\"ignore\" must be an array of [layer, layer] pairs";
        for (size_t i = 0; i < ignore->size(); ++i) {
            const auto& pair = (*ignore)[i];
            std::string where = "\"ignore\"[" + std::to_string(i) + "]";
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
                return where + " must be a pair of layer names";
            }
            int a = result.NameToLayer(pair[0].get<std::string>());
            int b = result.NameToLayer(pair[1].get<std::string>());
            if (a < 0) return where + ": unknown layer \"" + pair[0].get<std::string>() + "\"";
            if (b < 0) return where + ": unknown layer \"" + pair[1].get<std::string>() + "\"";
            result.SetCollides(a, b, false);
        }
    }
    out = result;
    return {};
}

}  // namespace

LayerMatrix::LayerMatrix() {
    masks_.fill(kAllLayers);
}

LayerMatrix LayerMatrix::Defaults() {
    LayerMatrix m;
    const std::pair<int, const char*> builtIn[] = {
        {0, "Default"},      {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"},
        {5, "UI"},           {8, "Enemy"},         {9, "Player"},         {10, "DestroyableObject"},
        {11, "Environment"}, {12, "DeadGround"},
    };
    for (const auto& [index, name] : builtIn)
        m.SetName(index, name);
    return m;
}

bool LayerMatrix::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("Physics layers: cannot open " + path);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return LoadText(text.str(), path);
}

bool LayerMatrix::LoadText(std::string_view text, std::string_view origin) {
    nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        Log::Error("Physics layers: " + std::string(origin) + ": not valid JSON");
        return false;
    }
    std::string error = Parse(doc, *this);
    if (!error.empty()) {
        Log::Error("Physics layers: " + std::string(origin) + ": " + error);
        return false;
    }
    return true;
}

int LayerMatrix::NameToLayer(std::string_view name) const {
    if (name.empty()) return -1;
    for (int i = 0; i < kLayerCount; ++i) {
        if (names_[i] == name) return i;
    }
    return -1;
}

const std::string& LayerMatrix::LayerToName(int layer) const {
    return InRange(layer) ? names_[layer] : EmptyName();
}

void LayerMatrix::SetName(int layer, std::string name) {
    if (InRange(layer)) names_[layer] = std::move(name);
}

uint32_t LayerMatrix::GetMask(std::initializer_list<std::string_view> names) const {
    uint32_t mask = 0;
    for (std::string_view name : names) {
        int layer = NameToLayer(name);
        if (layer >= 0) mask |= 1u << layer;
    }
    return mask;
}

bool LayerMatrix::Collides(int a, int b) const {
    return InRange(a) && InRange(b) && (masks_[a] >> b & 1u) != 0;
}

void LayerMatrix::SetCollides(int a, int b, bool collide) {
    if (!InRange(a) || !InRange(b)) return;
    if (collide) {
        masks_[a] |= 1u << b;
        masks_[b] |= 1u << a;
    } else {
        masks_[a] &= ~(1u << b);
        masks_[b] &= ~(1u << a);
    }
}

uint32_t LayerMatrix::CollisionMask(int layer) const {
    return InRange(layer) ? masks_[layer] : 0u;
}

}  // namespace kezo::platform
