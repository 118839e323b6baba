#include "engine/audio/openal/openal_output.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdio>
#include <string>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <unistd.h>
#define SKY_QUIET_DEVICE_PROBE 1
#endif

#include "engine/audio/audio_clip.h"
#include "engine/log.h"

namespace sky::audio {

namespace {

// Opening the default device probes the system's sound layers, and on a machine without a
// sound card they print pages of their own complaints on standard error. The game says it
// runs silent in one line of its own instead, so the probe's standard error goes nowhere.
ALCdevice* openQuietly(const char* name) {
#ifdef SKY_QUIET_DEVICE_PROBE
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) ::dup2(null, 2);
    ALCdevice* device = alcOpenDevice(name);
    std::fflush(stderr);
    if (saved >= 0) {
        ::dup2(saved, 2);
        ::close(saved);
    }
    if (null >= 0) ::close(null);
    return device;
#else
    return alcOpenDevice(name);
#endif
}

}  // namespace

OpenAlOutput::~OpenAlOutput() { close(); }

bool OpenAlOutput::open(Log& log, const char* deviceName) {
    if (context_) return true;
    ALCdevice* device = openQuietly(deviceName);
    if (!device) {
        log.info("Audio: no sound device; the game runs silent");
        return false;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        log.info("Audio: the sound device could not be started; the game runs silent");
        return false;
    }
    device_ = device;
    context_ = context;
    alGetError();
    alGenSources(1, &source_);
    alGenBuffers(kBuffers, buffers_.data());
    if (alGetError() != AL_NO_ERROR) {
        close();
        log.info("Audio: the sound device has no room for the game's stream; the game runs silent");
        return false;
    }
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);  // the mix is already placed around the listener
    alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
    mix_.assign(2 * kBufferFrames, 0.0f);
    pcm_.assign(2 * kBufferFrames, 0);
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    deviceName_ = name ? name : "";
    // Clips are made now rather than at the first sound of a flight.
    ClipLibrary::global().prepareAll();
    log.info(std::string("Audio: playing through ") + (name ? name : "the default device") + " at " +
             std::to_string(mixer_.sampleRate()) + " Hz");
    return true;
}

void OpenAlOutput::fill(World& world, unsigned buffer) {
    mixer_.mix(world, mix_.data(), kBufferFrames);
    Mixer::toPcm16(mix_.data(), pcm_.data(), pcm_.size());
    alBufferData(buffer, AL_FORMAT_STEREO16, pcm_.data(), static_cast<ALsizei>(pcm_.size() * sizeof(int16_t)),
                 mixer_.sampleRate());
    alSourceQueueBuffers(source_, 1, &buffer);
    ++filled_;
}

void OpenAlOutput::pump(World& world) {
    if (!context_) return;
    if (filled_ == 0) {
        for (unsigned b : buffers_) fill(world, b);
        alSourcePlay(source_);
        return;
    }
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source_, 1, &b);
        fill(world, b);
    }
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source_);  // the queue ran dry during a long frame
}

void OpenAlOutput::close() {
    if (!context_) return;
    alSourceStop(source_);
    alDeleteSources(1, &source_);
    alDeleteBuffers(kBuffers, buffers_.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
    context_ = nullptr;
    device_ = nullptr;
    source_ = 0;
    filled_ = 0;
}

}  // namespace sky::audio
