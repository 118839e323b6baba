#pragma once
// The objective typewriter: types the level's objective into its label one character at a
// time, leaves it on screen for 2 seconds, then hides it.
#include <string>

#include "engine/component.h"

namespace sky {

class Text;
class AudioSource;

class TypingStyle : public Component {
public:
    static inline Ref<TypingStyle> instace;

    std::string message = "Hello World";
    Ref<Text> textComp;
    float startdelay = 2.0f;
    float typingDelay = 0.1f;
    Ref<AudioSource> source;

    void Typer(const std::string& msg, float startTime);
    Routine TypeIn();
    Routine clearText();

protected:
    void onCreate() override;
    void onStart() override;

private:
    int clearGeneration_ = 0;
};

// Counts down to "GO!" on layout 3, then gives the controls back and starts PlaneLevel4.
class CountdownController : public Component {
public:
    int countdownTime = 0;
    Ref<Text> countdownDisplay;
    Ref<AudioSource> tickSound;  // played at each number
    Ref<AudioSource> goSound;    // played at "GO!"

    Routine CountdownToStart();

protected:
    void onStart() override;
};

}  // namespace sky
