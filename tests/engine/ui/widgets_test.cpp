// Images and labels as data: fill amounts stay within 0..1 however they are set, and size
// markup splits a label into runs, showing anything malformed as it is written.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>

#include "engine/engine_types.h"
#include "engine/ui/ui_system.h"

namespace sky {
namespace {

// Context for applying a field outside a scene: every object reference resolves to null, content
// paths come back unchanged, and errors are collected in a list instead of being reported.
struct QuietContext : FieldContext {
    std::vector<std::string> errors;
    GameObject* resolve(const std::string&) override { return nullptr; }
    void error(const std::string& message) override { errors.push_back(message); }
    std::string contentPath(const std::string& relative) const override { return relative; }
};

TEST(UiImage, FillAmountIsKeptWithinZeroAndOneBySetterAndSceneField) {
    registerEngineTypes();
    // The lookup goes through the global type registry, so registerEngineTypes has to run before
    // it. The same field description is then applied to a new image for each case.
    const FieldInfo* field = TypeRegistry::global().of<Image>()->field("fillAmount");
    ASSERT_TRUE(field);
    struct Case {
        float given, kept;
    };
    // NaN needs a case of its own because every ordered comparison with it is false: a clamp made
    // of plain comparisons can hand it back unchanged. Here it has to end as 0.
    const std::vector<Case> cases = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {0.0f, 0.0f},
                                     {1.0f, 1.0f}, {1e9f, 1.0f}, {std::nanf(""), 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Image bySetter;
        bySetter.setFillAmount(c.given);
        EXPECT_FLOAT_EQ(bySetter.fillAmount(), c.kept);
        if (std::isnan(c.given)) continue;  // JSON has no NaN
        Image byField;
        QuietContext ctx;
        EXPECT_TRUE(field->apply(byField, Json(c.given), ctx));
        EXPECT_FLOAT_EQ(byField.fillAmount(), c.kept);
    }
}

// The default base of 14 is the size the expected runs give to text outside any tag. The random
// test passes 10 instead.
std::vector<TextRun> runsOf(std::string_view source, float base = 14.0f) {
    std::vector<TextRun> runs;
    parseRichText(source, base, runs);
    return runs;
}

// Writes each run as its text and its size in tenths, so a run "x" of size 12.5 becomes [x@125]
// and one of size 14 becomes [x@140]. Comparing these strings needs no equality on TextRun and
// makes a failure readable, but sizes that differ by less than a tenth can look equal.
std::string show(const std::vector<TextRun>& runs) {
    std::string s;
    for (const TextRun& r : runs) s += "[" + r.text + "@" + std::to_string(static_cast<int>(r.size * 10)) + "]";
    return s;
}

TEST(UiText, SizeMarkupSplitsTheTextIntoRuns) {
    struct Case {
        const char* source;
        std::vector<TextRun> runs;
    };
    // A closing tag pairs with the nearest open one. In the nested case, "c" therefore goes back
    // to size 20 and "d" to the base 14. When only the inner tag is closed, the outer one turns
    // into text at the base size and joins the "a" after it in one run, while "b" keeps its 30.
    const std::vector<Case> cases = {
        {"", {}},
        {"plain", {{"plain", 14}}},
        {"<size=150>46%</size>", {{"46%", 150}}},
        {"Fuel <size=30>46</size>%", {{"Fuel ", 14}, {"46", 30}, {"%", 14}}},
        {"<size=20>a<size=30>b</size>c</size>d", {{"a", 20}, {"b", 30}, {"c", 20}, {"d", 14}}},
        {"<size=12.5>x</size>", {{"x", 12.5f}}},
        {"<size=14>a</size>b", {{"ab", 14}}},            // same size as the label: one run
        {"<size=20></size>x", {{"x", 14}}},              // nothing inside: no run
        // Malformed markup shows as written.
        {"<size=20>abc", {{"<size=20>abc", 14}}},        // never closed
        {"ab</size>", {{"ab</size>", 14}}},              // closes nothing
        {"<size=20>a<size=30>b</size>", {{"<size=20>a", 14}, {"b", 30}}},
        {"<size=30>a</size></size>", {{"a", 30}, {"</size>", 14}}},
        {"<size=abc>x</size>", {{"<size=abc>x</size>", 14}}},
        {"<size=>x</size>", {{"<size=>x</size>", 14}}},
        {"<size=-5>x</size>", {{"<size=-5>x</size>", 14}}},
        {"<size=0>x</size>", {{"<size=0>x</size>", 14}}},
        {"<size=1.5.2>x</size>", {{"<size=1.5.2>x</size>", 14}}},
        {"<SIZE=20>x</SIZE>", {{"<SIZE=20>x</SIZE>", 14}}},
        {"<b>bold</b>", {{"<b>bold</b>", 14}}},
        {"a < b > c", {{"a < b > c", 14}}},
        {"<size=20", {{"<size=20", 14}}},
        {"<size=2<size=40>x</size>", {{"<size=2", 14}, {"x", 40}}},
        {"<<size=40>>x</size>", {{"<", 14}, {">x", 40}}},
    };
    for (const Case& c : cases) EXPECT_EQ(show(runsOf(c.source)), show(c.runs)) << c.source;
}

TEST(UiText, AnyStringParsesIntoConsistentRuns) {
    // Random mixes of markup pieces: the runs hold every character of the source that is not
    // a matched tag, none is empty, and neighbours differ in size.
    const std::vector<std::string> pieces = {"<size=", "</size>", "<", ">", "=", "size", "12", "0", ".", "a", " ", "/"};
    // The fixed seed gives the same sources on each run, so a failure can be repeated. Changing
    // the seed, the piece list or the order of the draws changes all the sources.
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        std::string source;
        // Between 0 and 11 pieces, so the empty source can come up too.
        const int n = static_cast<int>(random() % 12);
        for (int i = 0; i < n; ++i) source += pieces[random() % pieces.size()];
        const auto runs = runsOf(source, 10.0f);
        size_t total = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_FALSE(runs[i].text.empty()) << source;
            // The pieces can spell a tag of size 0, which must stay text and never become the size
            // of a run.
            EXPECT_GT(runs[i].size, 0.0f) << source;
            if (i > 0) {
                // Two neighbours of one size should have been merged into a single run. The first
                // run has no neighbour before it, hence the index check.
                EXPECT_NE(runs[i].size, runs[i - 1].size) << source;
            }
            total += runs[i].text.size();
        }
        // Matched tags drop out of the runs, so in general the source length is only an upper
        // bound.
        EXPECT_LE(total, source.size()) << source;
        // Without a closing tag no opening tag can be matched, so every character must survive as
        // text and the lengths must be equal.
        if (source.find("</size>") == std::string::npos) {
            EXPECT_EQ(total, source.size()) << source;
        }
    }
}

TEST(UiText, SetTextAndFontSizeKeepPlainTextAndRunsCurrent) {
    Text label;
    label.setText("Fuel <size=150>46%</size>");
    EXPECT_EQ(label.text(), "Fuel <size=150>46%</size>");
    EXPECT_EQ(label.plainText(), "Fuel 46%");
    EXPECT_EQ(show(label.runs()), show({{"Fuel ", 14}, {"46%", 150}}));
    // The text is not set again here: changing the font size alone must rebuild the runs. Only the
    // untagged run moves from 14 to 40, because a tag gives an absolute size, not one relative to
    // the label.
    label.setFontSize(40);
    EXPECT_EQ(show(label.runs()), show({{"Fuel ", 40}, {"46%", 150}}));
    label.setText("<size=2");
    EXPECT_EQ(label.plainText(), "<size=2");
    // Empty text gives no runs at all, not one empty run.
    label.setText("");
    EXPECT_EQ(label.plainText(), "");
    EXPECT_TRUE(label.runs().empty());
}

TEST(UiText, AlignmentsAreKnownByName) {
    // Starts at a value that neither successful lookup expects, so a lookup that returned true
    // without writing its result would be noticed.
    TextAlignment a = TextAlignment::UpperLeft;
    EXPECT_TRUE(textAlignmentFromName("MiddleCenter", a));
    EXPECT_EQ(a, TextAlignment::MiddleCenter);
    EXPECT_TRUE(textAlignmentFromName("LowerRight", a));
    EXPECT_EQ(a, TextAlignment::LowerRight);
    // An unknown name returns false and leaves the output alone, so it still holds LowerRight from
    // the lookup before.
    EXPECT_FALSE(textAlignmentFromName("Centre", a));
    EXPECT_EQ(a, TextAlignment::LowerRight);
}

}  // namespace
}  // namespace sky
