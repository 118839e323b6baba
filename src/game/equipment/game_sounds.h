#pragma once
// The game's sounds, made in code when first needed (deterministic, nothing loaded from
// files): "engine" (a looped drone), "explosion", "balloon", "coin", "checkpoint",
// "countdown" (a beep), "go", "win" (a fanfare), "music" (a looped tune), "click" (UI).
namespace sky {
// Adds them to the process's clip library; safe to call again.
void registerGameSounds();
}  // namespace sky
