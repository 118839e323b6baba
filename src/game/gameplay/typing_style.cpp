/*
 * Types a message into a label piece by piece and hides it again; separately, runs a start
 * countdown that hands over the controls. Typer stores message and delay and starts TypeIn, which
 * passes on to clearText once the whole text is shown. The text is cut in UTF-16 units and
 * converted back to UTF-8 for the label at each step. The countdown shares no state with the
 * typing and starts itself only on level 3.
 */
#include "game/gameplay/typing_style.h"

#include "engine/audio_source.h"
#include "engine/ui/text.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "game/equipment/path_mover.h"
#include "game/gameplay/level_director.h"

namespace sky {
namespace {

// Length and prefix in 16-bit text units, as the label counts them.
std::u16string toUtf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int n;
        // The lead byte gives the sequence length. A byte that fits no form, or a sequence cut off
        // by the end of the string, yields U+FFFD and advances by one byte.
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c >> 5) == 6 && i + 1 < s.size()) { cp = c & 0x1F; n = 2; }
        else if ((c >> 4) == 14 && i + 2 < s.size()) { cp = c & 0x0F; n = 3; }
        else if ((c >> 3) == 30 && i + 3 < s.size()) { cp = c & 0x07; n = 4; }
        else { cp = 0xFFFD; n = 1; }
        // Each further byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += static_cast<size_t>(n);
        // Values beyond 16 bits need two units: 0x1F600 less 0x10000 is 0xF600, which splits into
        // D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string toUtf8(const std::u16string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            // Reverses the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
            // step of i keeps the second half from being read again.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;  // half a pair: a cut in the middle of a character
        }
        if (cp < 0x80) out.push_back(static_cast<char>(cp));
        else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace

void TypingStyle::onCreate() { textComp = getComponent<Text>(); }

void TypingStyle::onStart() { instace = this; }

void TypingStyle::Typer(const std::string& msg, float startTime) {
    message = msg;
    startdelay = startTime;
    startRoutine(TypeIn());
}

Routine TypingStyle::TypeIn() {
    co_await WaitSeconds{startdelay};
    // Taken once, after the delay, so later changes to message do not affect the typing under way.
    const std::u16string units = toUtf16(message);
    // The bound is inclusive: "Go" shows "", "G" and "Go", taking 0.3 seconds at the default
    // typingDelay.
    for (size_t i = 0; i <= units.size(); ++i) {
        // Looked up at each step because the label may be gone after a wait.
        if (Text* t = textComp.get()) t->setText(toUtf8(units.substr(0, i)));
        co_await WaitSeconds{typingDelay};
    }
    startRoutine(clearText());
}

Routine TypingStyle::clearText() {
    // Each run takes a new number. If run 2 starts while run 1 waits, run 1 wakes, sees 2 and
    // leaves the label to run 2.
    const int generation = ++clearGeneration_;
    co_await WaitSeconds{2.0f};
    if (generation != clearGeneration_) co_return;  // a later clearText stopped this one
    if (Text* t = textComp.get()) {
        if (Transform* parent = t->transform().parent()) parent->gameObject().setActive(false);
    }
    if (DidaHandler* director = DidaHandler::instance.get())
        if (GameObject* p = director->TypingText_Parent.get()) p->setActive(false);
    if (Text* t = textComp.get()) t->setText("");
    // Stop any other clearText of this component.
    ++clearGeneration_;
}

void CountdownController::onStart() {
    DidaHandler* director = DidaHandler::instance.get();
    if (director && director->currentLevel == 3) {
        startRoutine(CountdownToStart());
        world().log().info("tthhhj");
    }
}

Routine CountdownController::CountdownToStart() {
    world().log().info("start");
    // The field itself is the counter: 3 shows 3, 2 and 1 for a second each and ends at 0. A start
    // value of 0 goes straight to "GO!".
    while (countdownTime > 0) {
        if (Text* t = countdownDisplay.get()) t->setText(std::to_string(countdownTime));
        if (AudioSource* beep = tickSound.get()) beep->Play();
        co_await WaitSeconds{1.0f};
        --countdownTime;
    }
    if (Text* t = countdownDisplay.get()) t->setText("GO!");
    if (AudioSource* go = goSound.get()) go->Play();
    co_await WaitSeconds{1.0f};
    // Fetched after the waits, since a pointer taken before them could have gone stale.
    if (DidaHandler* director = DidaHandler::instance.get()) {
        for (auto& element : director->ControlCanvas) {
            GameObject* o = element.get();
            if (!o) continue;
            o->setActive(true);
            // The image has its own enabled state, so activating the object alone would not turn
            // on a disabled one.
            if (Image* image = o->getComponent<Image>()) image->setEnabled(true);
        }
        if (GameObject* plane = director->PlaneLevel4.get())
            if (PathMover* mover = plane->getComponent<PathMover>()) mover->setEnabled(true);
    }
    if (Text* t = countdownDisplay.get()) t->gameObject().setActive(false);
}

}  // namespace sky
