#pragma once
// A label. Its text may carry size markup, `<size=150>46%</size>`; anything that is not a
// well-formed, closed size tag shows as it is written.
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace sky {

enum class TextAlignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
// By name ("MiddleCenter"); false for a name that is none of them.
bool textAlignmentFromName(std::string_view name, TextAlignment& out);

// A stretch of text drawn at one size.
struct TextRun {
    std::string text;
    float size = 0.0f;
    bool operator==(const TextRun&) const = default;
};

// Splits marked-up text into runs; neighbouring runs of one size are merged and empty ones
// left out. Unmarked text has `baseSize`.
void parseRichText(std::string_view source, float baseSize, std::vector<TextRun>& runs);

class Text : public Component {
public:
    Vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool raycastTarget = false;  // labels let touches through unless asked not to
    // Width, in canvas units, of an edge drawn round every glyph in a contrasting shade (dark
    // round light text, light round dark), so a label over the open sky reads on a bright
    // noon and a night alike; 0 keeps the plain soft shadow.
    float outline = 0.0f;

    const std::string& text() const { return text_; }
    void setText(std::string text);
    // The same, for text that changes every frame: nothing happens when it is already shown,
    // and plain text of a size already held is copied into the storage it has.
    void assignText(std::string_view text);
    float fontSize() const { return fontSize_; }
    void setFontSize(float size);

    // What the player reads: the text with its markup taken out.
    const std::string& plainText() const { return plain_; }
    const std::vector<TextRun>& runs() const { return runs_; }

private:
    void parse();
    std::string text_;
    float fontSize_ = 14.0f;
    std::string plain_;
    std::vector<TextRun> runs_;
};

}  // namespace sky
