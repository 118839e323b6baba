#pragma once
// Sounds by name. A clip is mono float samples at its own rate; the mixer resamples it.
// The library holds a maker for each name and makes the clip the first time it is asked
// for (or all at once with prepareAll() when a sound back end starts), so runs without
// sound never spend time on them.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sky::audio {

struct AudioClip {
    std::string name;
    int sampleRate = 48000;
    std::vector<float> samples;  // mono, -1..1
    double length() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0.0; }
};

class ClipLibrary {
public:
    using Maker = std::function<AudioClip()>;

    // The process's clips: the game adds its own at type registration.
    static ClipLibrary& global();

    // A later maker of the same name replaces the earlier one (and its clip).
    void add(std::string name, Maker maker);
    // Adds a ready clip under its own name.
    void addClip(AudioClip clip);
    // The clip, made now if it has not been; nullptr for an unknown name.
    const AudioClip* find(std::string_view name);
    bool has(std::string_view name) const { return entries_.find(name) != entries_.end(); }
    void prepareAll();
    std::vector<std::string> names() const;

private:
    struct Entry {
        Maker maker;
        std::unique_ptr<AudioClip> clip;
    };
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace sky::audio
