#pragma once

namespace sky {

// The world's clocks. Scaled time drives fixed steps, scheduled calls and timed routines.
struct Time {
    static constexpr float kFixedDeltaTime = 0.02f;
    static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;  // a long frame runs at most this

    float timeScale = 1.0f;
    float deltaTime = 0.0f;          // scaled frame time; the fixed step inside a physics step
    float unscaledDeltaTime = 0.0f;
    double time = 0.0;               // scaled seconds since the world began
    double unscaledTime = 0.0;
    double fixedTime = 0.0;          // scaled time reached by the fixed steps
    long long frameCount = 0;
    bool inFixedStep = false;
    // The game is suspended this frame (a full-screen ad is up): only unscaled time moves.
    bool suspended = false;
    double suspendedTime = 0.0;      // unscaled seconds spent suspended, in all
};

}  // namespace sky
