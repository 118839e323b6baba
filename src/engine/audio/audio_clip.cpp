/*
 * Stores a maker per name; find() runs it once and keeps the clip for later calls.
 */
#include "engine/audio/audio_clip.h"

namespace sky::audio {

ClipLibrary& ClipLibrary::global() {
    static ClipLibrary library;
    return library;
}

void ClipLibrary::add(std::string name, Maker maker) {
    Entry& e = entries_[std::move(name)];
    e.maker = std::move(maker);
    // Makes the next find() run the new maker; pointers returned earlier for this name are invalid
    // from here on.
    e.clip.reset();
}

void ClipLibrary::addClip(AudioClip clip) {
    std::string name = clip.name;
    auto made = std::make_shared<AudioClip>(std::move(clip));
    // Copies of this maker share one set of samples through the pointer.
    add(std::move(name), [made] { return *made; });
}

const AudioClip* ClipLibrary::find(std::string_view name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return nullptr;
    Entry& e = it->second;
    if (!e.clip) {
        e.clip = std::make_unique<AudioClip>(e.maker ? e.maker() : AudioClip{});
        // The key wins over whatever name the maker set.
        e.clip->name = it->first;
    }
    return e.clip.get();
}

void ClipLibrary::prepareAll() {
    for (auto& [name, e] : entries_) find(name);
}

std::vector<std::string> ClipLibrary::names() const {
    std::vector<std::string> out;
    for (auto& [name, e] : entries_) out.push_back(name);
    return out;
}

}  // namespace sky::audio
