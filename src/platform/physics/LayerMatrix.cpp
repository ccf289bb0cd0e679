/*
 * Turns the layer JSON into a matrix and answers name and mask lookups on it. LoadFile and
 * LoadText both parse a document and pass it to Read, which fills a LayersFile and hands it to
 * Build. Build works on a local matrix and assigns it only at the very end, so a failed load
 * leaves the current one as it was. Each layer owns one 32-bit row in masks_, and a pair is stored
 * in both of its rows, which keeps the table symmetric.
 */
#include "platform/physics/LayerMatrix.h"

#include <charconv>

#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {

namespace {

bool InRange(int layer) {
    return layer >= 0 && layer < kLayerCount;
}

// LayerToName returns a reference, so the out-of-range case needs a string that outlives the call.
const std::string& EmptyName() {
    static const std::string empty;
    return empty;
}

// The file as written: layer names by index, and the pairs that do not collide.
struct LayersFile {
    NamedList<std::string> layers;
    std::vector<std::array<std::string, 2>> ignore;

    static void Reflect(RecordBuilder<LayersFile>& r) {
        r.Field("layers", &LayersFile::layers).Required().Field("ignore", &LayersFile::ignore).Ignore("note");
    }
};

// Builds the matrix the file describes; false with the error in `ctx`.
bool Build(const LayersFile& file, LayerMatrix& out, LoadContext& ctx) {
    LayerMatrix result;
    {
        LoadScope layers(ctx, "layers");
        for (const auto& [key, name] : file.layers) {
            LoadScope at(ctx, key);
            int index = -1;
            // from_chars accepts a numeric prefix: for "8x" it yields 8 and stops at the x.
            // Comparing `end` with the key's end rejects that, and InRange rejects "32".
            auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
            if (ec != std::errc() || end != key.data() + key.size() || !InRange(index))
                return ctx.Fail("'" + key + "' is not a layer index from 0 to 31");
            if (name.empty()) continue;
            // Names must be unique, since NameToLayer gives the lowest match and the ignore pairs
            // refer to layers by name.
            if (int existing = result.NameToLayer(name); existing >= 0)
                return ctx.Fail("name '" + name + "' is also layer " + std::to_string(existing));
            result.SetName(index, name);
        }
    }
    // Pairs are resolved against the names just read, so this has to follow the layers block. A
    // built-in name the file leaves out counts as unknown here.
    LoadScope ignore(ctx, "ignore");
    for (size_t i = 0; i < file.ignore.size(); ++i) {
        LoadScope pair(ctx, i);
        int layer[2];
        for (size_t k = 0; k < 2; ++k) {
            layer[k] = result.NameToLayer(file.ignore[i][k]);
            if (layer[k] < 0)
                return ctx.FailAt("[" + std::to_string(k) + "]", "unknown layer '" + file.ignore[i][k] + "'");
        }
        result.SetCollides(layer[0], layer[1], false);
    }
    out = result;
    return true;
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
    LoadContext ctx;
    ctx.file = path;
    JsonDocument doc;
    // Report runs only when parsing or reading failed, and its false becomes the result.
    return (ParseDocumentFile(doc, ctx) && Read(doc, ctx)) || Report(ctx);
}

bool LayerMatrix::LoadText(std::string_view text, std::string_view origin) {
    LoadContext ctx;
    ctx.file = std::string(origin);
    JsonDocument doc;
    return (ParseDocument(doc, text, ctx) && Read(doc, ctx)) || Report(ctx);
}

bool LayerMatrix::Read(const JsonDocument& doc, LoadContext& ctx) {
    LayersFile file;
    return ReadRecord(file, doc.root(), ctx) && Build(file, *this, ctx);
}

bool LayerMatrix::Report(const LoadContext& ctx) {
    Log::Error("Physics layers: " + ctx.error());
    return false;
}

int LayerMatrix::NameToLayer(std::string_view name) const {
    // Free layers hold an empty name, so without this test an empty lookup would match the first
    // free layer.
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
    // The range tests come first because shifting a 32-bit value by 32 or more is undefined.
    return InRange(a) && InRange(b) && (masks_[a] >> b & 1u) != 0;
}

void LayerMatrix::SetCollides(int a, int b, bool collide) {
    if (!InRange(a) || !InRange(b)) return;
    if (collide) {
        masks_[a] |= 1u << b;
        masks_[b] |= 1u << a;
    } else {
        // For layers 8 and 9, row 8 loses bit 9 and row 9 loses bit 8. For a layer paired with
        // itself both lines clear the same bit.
        masks_[a] &= ~(1u << b);
        masks_[b] &= ~(1u << a);
    }
}

uint32_t LayerMatrix::CollisionMask(int layer) const {
    return InRange(layer) ? masks_[layer] : 0u;
}

}  // namespace kezo::platform
