/*
 * Reads JSON text into records whose fields are declared in a static Reflect, and checks both the
 * stored values and the error messages. The load context carries the file name, the path of the
 * member being read and the first error, and the tests compare its text with what an author of
 * such files should see. Tables of bad input cover missing and unknown members, wrong kinds,
 * bounds and numbers that a field's type cannot hold. Each case starts with a new context and
 * record, so no error or value carries over.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {
namespace {

enum class Shape { Round, Square };

// One record with every kind of field the readers of authored files use.
struct Probe {
    std::string name;
    int count = 1;
    // Optional, so a record can tell a level that was left out from one written as 0.
    std::optional<double> level;
    Shape shape = Shape::Round;
    double rate = 0;
    double depth = 0;
    NamedList<std::array<int, 2>> pairs;

    // Modifiers such as Required act on the field declared just before them. A group reads a
    // nested JSON object, but its values land in plain members of the same record, so rate is
    // written as wobble.rate and stored in Probe::rate.
    static void Reflect(RecordBuilder<Probe>& r) {
        r.Field("name", &Probe::name)
            .Required()
            .Field("count", &Probe::count, Range{1, 8})
            .Field("level", &Probe::level, Range{0, 1})
            .Choice("shape", &Probe::shape, {{"round", Shape::Round}, {"square", Shape::Square}})
            .Group("wobble",
                   [](RecordBuilder<Probe>& g) {
                       g.Field("rate", &Probe::rate).Required().Field("depth", &Probe::depth);
                   })
            .Field("pairs", &Probe::pairs)
            .Ignore("comment")
            .AllowNotes()
            .Check([](Probe& p, JsonRef v, LoadContext& ctx) {
                // Runs on the filled record for rules that span members. The JSON is at hand too,
                // so the rule can ask whether level was written at all, whatever its value.
                if (p.shape == Shape::Square && v.has("level"))
                    return ctx.FailAt("level", "only applies to round probes");
                return true;
            });
    }
};

bool Read(const std::string& text, Probe& probe, std::string& error) {
    LoadContext ctx;
    ctx.file = "probe.json";
    JsonDocument doc;
    // A document that does not parse is not read, so the error kept is the parser's. A failed read
    // can leave the probe partly filled.
    const bool ok = ParseDocument(doc, text, ctx) && ReadRecord(probe, doc.root(), ctx);
    error = ctx.error();
    return ok;
}

TEST(FieldReading, EveryKindOfFieldReadsWhatIsWritten) {
    Probe p;
    std::string error;
    // Both ends of a range are allowed, as count 8 shows. The last three members have no field:
    // the first is ignored by name, whatever it holds, and the other two pass as notes.
    ASSERT_TRUE(Read(R"({"name": "a", "count": 8, "level": 0.5, "shape": "round", "wobble": {"rate": 2},
        "pairs": {"one": [1, 2], "two": [3, 4]}, "comment": {"any": "thing"}, "// why": 1, "_old": 2})",
                     p, error))
        << error;
    EXPECT_EQ(p.name, "a");
    EXPECT_EQ(p.count, 8);
    EXPECT_EQ(p.level, 0.5);
    EXPECT_EQ(p.rate, 2);
    EXPECT_EQ(p.depth, 0) << "a member left out keeps its default";
    ASSERT_EQ(p.pairs.size(), 2u);
    EXPECT_EQ(p.pairs.items[1].first, "two") << "named entries keep the document's order";
    EXPECT_EQ(*p.pairs.Find("two"), (std::array<int, 2>{3, 4}));
    EXPECT_EQ(p.pairs.Find("three"), nullptr);
}

TEST(FieldReading, ProblemsNameTheFileThePathAndTheMember) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Messages are compared whole, path included: a nested member is joined with a dot and a list
    // index is put in brackets, as in pairs.one[1]. The square probe with a level is valid member
    // by member and is refused by the record's own check.
    const Case cases[] = {
        {R"({"count": 2})", "probe.json: name: missing"},
        {R"({"name": "a", "colour": 1})", "probe.json: colour: unknown member"},
        {R"({"name": "a", "count": 9})", "probe.json: count: expected a whole number in [1, 8], found 9"},
        {R"({"name": "a", "count": 1.5})", "probe.json: count: expected a whole number, found number"},
        {R"({"name": "a", "level": -0.5})", "probe.json: level: expected a number in [0, 1], found -0.5"},
        {R"({"name": "a", "shape": "oval"})",
         "probe.json: shape: unknown value 'oval' (one of: round, square)"},
        {R"({"name": "a", "shape": 1})", "probe.json: shape: expected one of round, square, found number"},
        {R"({"name": "a", "wobble": {"depth": 1}})", "probe.json: wobble.rate: missing"},
        {R"({"name": "a", "wobble": {"rate": 1, "speed": 1}})", "probe.json: wobble.speed: unknown member"},
        {R"({"name": "a", "pairs": {"one": [1]}})",
         "probe.json: pairs.one: expected a list of 2, found a list of 1"},
        {R"({"name": "a", "pairs": {"one": [1, "x"]}})",
         "probe.json: pairs.one[1]: expected a whole number, found string"},
        {R"({"name": "a", "pairs": []})",
         "probe.json: pairs: expected an object of named entries, found array"},
        {R"({"name": "a", "shape": "square", "level": 1})",
         "probe.json: level: only applies to round probes"},
        {R"([1])", "probe.json: expected an object, found array"},
    };
    for (const Case& c : cases) {
        Probe p;
        std::string error;
        EXPECT_FALSE(Read(c.text, p, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    Probe p;
    std::string error;
    EXPECT_FALSE(Read(R"({"name": "a",})", p, error));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the message is the JSON parser's own wording.
    EXPECT_EQ(error.rfind("probe.json: invalid JSON: parse error at line 1", 0), 0u) << error;
}

TEST(FieldReading, ChecksAfterReadingKeepTheirPathAndTheFirstErrorStays) {
    LoadContext ctx;
    ctx.file = "f.json";
    {
        // Each scope adds its part to the path for as long as it lives, so it must be a named
        // variable; a temporary would take its part off again at the end of the statement.
        LoadScope list(ctx, "states");
        LoadScope entry(ctx, "Idle");
        LoadScope index(ctx, size_t{2});
        EXPECT_EQ(ctx.Describe("note"), "f.json: states.Idle[2]: note");
        // FailAt returns false so that a reader can report and give up in one return statement. It
        // stores the full path now, which is why the message survives the scopes.
        EXPECT_FALSE(ctx.FailAt("to", "unknown state 'Run'"));
    }
    EXPECT_EQ(ctx.MemberPath(), "") << "scopes take their members off again";
    // Also returns false, but the first error is kept, as it is the one closest to the cause.
    EXPECT_FALSE(ctx.Fail("a later problem"));
    EXPECT_EQ(ctx.error(), "f.json: states.Idle[2].to: unknown state 'Run'");

    // Keeps the file name but starts without the error already recorded in ctx.
    LoadContext other = ctx.AtTop();
    EXPECT_EQ(other.file, "f.json");
    EXPECT_FALSE(other.failed());
    LoadContext missing;
    missing.file = "/nonexistent/kezo/f.json";
    JsonDocument doc;
    EXPECT_FALSE(ParseDocumentFile(doc, missing));
    EXPECT_EQ(missing.error(), "/nonexistent/kezo/f.json: does not exist");
}

// Numbers each kind of field cannot hold: an unsigned 64-bit value, doubles far past the bounds,
// a float past float's range. Each is an error naming the member, never -1, a wrapped value or an
// undefined conversion (UBSan reports those in the sanitizer build).
struct Numbers {
    // Every number starts at 7, so a value stored in spite of an error would be noticed.
    int hp = 7;
    int64_t frame = 7;
    uint32_t bits = 7;
    float speed = 7;
    Vec3 at{7};
    Shape shape = Shape::Round;
    LayerMask mask;

    static void Reflect(RecordBuilder<Numbers>& r) {
        r.Field("hp", &Numbers::hp)
            .Field("frame", &Numbers::frame)
            .Field("bits", &Numbers::bits)
            .Field("speed", &Numbers::speed)
            .Field("at", &Numbers::at)
            .Field("shape", &Numbers::shape)
            .Field("mask", &Numbers::mask);
    }
};

TEST(FieldReading, NumbersAFieldCannotHoldAreErrorsNamingTheMember) {
    struct Case {
        const char* text;
        const char* error;  // "" when the value reads
    };
    // The first case sits on the exact limits and must read. The others go past them, some by one
    // (2147483648) and some far beyond. Cut to 32 bits, 18446744073709551615 would turn into -1
    // and 8589934592, which is 2^33, into 0, so both must be refused before any conversion.
    const Case cases[] = {
        {R"({"hp": 2147483647, "frame": -9223372036854775808, "bits": 4294967295, "speed": 3e38})", ""},
        {R"({"hp": 18446744073709551615})",
         "n.json: hp: expected a whole number in [-2147483648, 2147483647], found 18446744073709551615"},
        {R"({"hp": 2147483648})", "n.json: hp: expected a whole number in [-2147483648, 2147483647], found "},
        {R"({"hp": -1e30})", "n.json: hp: expected a whole number in [-2147483648, 2147483647], found "},
        {R"({"hp": 2.5})", "n.json: hp: expected a whole number, found number"},
        {R"({"frame": 18446744073709551615})", "n.json: frame: expected a whole number in ["},
        {R"({"frame": 1e300})", "n.json: frame: expected a whole number in ["},
        {R"({"bits": -1})", "n.json: bits: expected a whole number in [0, 4294967295], found -1"},
        {R"({"speed": 1e39})", "n.json: speed: number out of range: 1e+39 is beyond 3.40282e+38"},
        {R"({"speed": -1e300})", "n.json: speed: number out of range: "},
        {R"({"at": [0, 1e39, 0]})", "n.json: at[1]: number out of range: "},
        {R"({"at": {"z": -1e39}})", "n.json: at.z: number out of range: "},
        {R"({"shape": 1e10})", "n.json: shape: expected a whole number in [-2147483648, 2147483647], found "},
        {R"({"mask": 8589934592})", "n.json: mask: expected a whole number in [0, 4294967295], found "},
        {R"({"mask": -1})", "n.json: mask: expected a whole number in [0, 4294967295], found -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LoadContext ctx;
        ctx.file = "n.json";
        JsonDocument doc;
        Numbers n;
        const bool ok = ParseDocument(doc, c.text, ctx) && ReadRecord(n, doc.root(), ctx);
        EXPECT_EQ(ok, std::string(c.error).empty());
        // Only the start is compared, since several expected texts stop before the printed number,
        // whose format is left open.
        EXPECT_EQ(ctx.error().rfind(c.error, 0), 0u) << ctx.error();
        if (!ok) {
            // The valid case stores 2147483647 in hp, so the check applies to refused documents
            // only.
            EXPECT_EQ(n.hp, 7) << "a refused value is never stored";
        }
    }
}

}  // namespace
}  // namespace kezo::platform
