#pragma once

#include "AudioStreamDescription.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// A source of recorded sound: the microphone through Qt Multimedia in the app, a WAVE file in
// tests. It hands over filled buffers of the size asked for; the last buffer before a stop may
// be shorter. Buffers arrive on the thread that owns the input (the main thread in the app).
class AudioInput {
public:
    using BufferHandler = std::function<void(const std::uint8_t* bytes, std::size_t size)>;

    virtual ~AudioInput() = default;

    // Whether an input device is there to record from.
    virtual bool isInputAvailable() const = 0;
    // The device's own rate and channel count (read before the recorder asks for its own).
    virtual double hardwareSampleRate() const = 0;
    virtual int inputChannelCount() const = 0;
    // Starts handing over buffers of bufferBytes in the given format; false when the device
    // cannot start. No buffer is handed over after stop() returns.
    virtual bool start(const AudioStreamDescription& format, std::size_t bufferBytes, BufferHandler handler) = 0;
    // Stops at once; buffers still queued are dropped.
    virtual void stop() = 0;
};
