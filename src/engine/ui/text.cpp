/*
 * Splits a label's marked-up text into runs of one size each. parseRichText first collects the
 * size tags and pairs them with a stack, then walks the source again, cutting it at the tags and
 * tracking the size in force. Text parses again when its string or font size is set, so its runs
 * and plain text stay in step with both.
 */
#include "engine/ui/text.h"

#include <array>

namespace sky {
namespace {

// The order must match the enumerators of TextAlignment, because the index found is cast to it:
// "MiddleCenter" is at 4 in both.
constexpr std::array<std::string_view, 9> kAlignmentNames{
    "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
    "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};

struct Tag {
    size_t begin = 0, end = 0;  // the tag's characters in the source
    bool open = false;
    float size = 0.0f;
    bool matched = false;
};

// A positive number of digits with at most one decimal point.
bool parseSize(std::string_view s, float& out) {
    if (s.empty() || s.front() == '.' || s.back() == '.') return false;
    // scale stays 0 until the point is met, then shrinks tenfold per digit: "12.5" gives 1, 12,
    // then 12 + 5 * 0.1. A second point finds it non-zero and fails.
    double value = 0.0, scale = 0.0;
    for (char ch : s) {
        if (ch == '.') {
            if (scale != 0.0) return false;
            scale = 1.0;
        } else if (ch >= '0' && ch <= '9') {
            if (scale != 0.0) value += (ch - '0') * (scale /= 10.0);
            else value = value * 10.0 + (ch - '0');
        } else {
            return false;
        }
    }
    if (value <= 0.0 || value > 1e6) return false;
    out = static_cast<float>(value);
    return true;
}

// A size tag starting at `at` (a '<'), or false.
bool readTag(std::string_view s, size_t at, Tag& tag) {
    constexpr std::string_view kOpen = "<size=", kClose = "</size>";
    if (s.substr(at, kClose.size()) == kClose) {
        tag = {at, at + kClose.size(), false};
        return true;
    }
    if (s.substr(at, kOpen.size()) != kOpen) return false;
    // The nearest '>' ends the tag, so "<size=20<b>" hands "20<b" to parseSize, which refuses it.
    const size_t close = s.find('>', at);
    if (close == std::string_view::npos) return false;
    const size_t valueAt = at + kOpen.size();
    float size = 0.0f;
    if (!parseSize(s.substr(valueAt, close - valueAt), size)) return false;
    tag = {at, close + 1, true, size};
    return true;
}

void append(std::vector<TextRun>& runs, std::string_view text, float size) {
    if (text.empty()) return;
    if (!runs.empty() && runs.back().size == size) runs.back().text += text;
    else runs.push_back({std::string(text), size});
}

}  // namespace

bool textAlignmentFromName(std::string_view name, TextAlignment& out) {
    for (size_t i = 0; i < kAlignmentNames.size(); ++i)
        if (kAlignmentNames[i] == name) {
            out = static_cast<TextAlignment>(i);
            return true;
        }
    return false;
}

void parseRichText(std::string_view source, float baseSize, std::vector<TextRun>& runs) {
    // Plain text, the common case (a counter, a distance), is one run and reuses what the
    // runs already hold: a label that changes every frame costs no allocation.
    if (source.find('<') == std::string_view::npos) {
        if (source.empty()) {
            runs.clear();
            return;
        }
        runs.resize(1);
        runs[0].text.assign(source);
        runs[0].size = baseSize;
        return;
    }
    runs.clear();
    std::vector<Tag> tags;
    // Indices into tags of the openings still waiting for a partner; a closing tag takes the
    // latest one.
    std::vector<size_t> open;
    for (size_t i = source.find('<'); i != std::string_view::npos; i = source.find('<', i + 1)) {
        Tag tag;
        if (!readTag(source, i, tag)) continue;
        if (tag.open) {
            open.push_back(tags.size());
        } else if (!open.empty()) {
            tags[open.back()].matched = tag.matched = true;
            open.pop_back();
        }
        tags.push_back(tag);
        // The loop searches from i + 1, so stepping back one lets a tag that follows directly be
        // found.
        i = tag.end - 1;
    }
    // Tags without a partner are text like any other.
    std::vector<float> sizes{baseSize};
    size_t cursor = 0;
    // Matched tags nest, so each pop undoes an earlier push and baseSize stays at the bottom. With
    // base 14, "a<size=20>b</size>c" gives a at 14, b at 20 and c at 14.
    for (const Tag& tag : tags) {
        append(runs, source.substr(cursor, tag.begin - cursor), sizes.back());
        if (!tag.matched) append(runs, source.substr(tag.begin, tag.end - tag.begin), sizes.back());
        else if (tag.open) sizes.push_back(tag.size);
        else sizes.pop_back();
        cursor = tag.end;
    }
    append(runs, source.substr(cursor), sizes.back());
}

void Text::setText(std::string text) {
    text_ = std::move(text);
    parse();
}

void Text::assignText(std::string_view text) {
    if (text == text_) return;
    text_.assign(text);
    parse();
}

void Text::setFontSize(float size) {
    // Zero, a negative size or NaN keeps the size already set.
    fontSize_ = size > 0.0f ? size : fontSize_;
    parse();
}

void Text::parse() {
    parseRichText(text_, fontSize_, runs_);
    plain_.clear();
    for (const TextRun& r : runs_) plain_ += r.text;
}

}  // namespace sky
