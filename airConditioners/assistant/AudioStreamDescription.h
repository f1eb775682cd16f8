#pragma once

#include <cstdint>

// The stream description of a recording: interleaved linear PCM, as the recorder sets it up.
struct AudioStreamDescription {
    static constexpr std::uint32_t kLinearPcm = 0x6c70636d;        // 'lpcm'
    static constexpr std::uint32_t kSignedIntegerPacked = 12;       // signed integer | packed

    double sampleRate = 0;
    std::uint32_t formatId = 0;
    std::uint32_t formatFlags = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;

    bool operator==(const AudioStreamDescription&) const = default;
};
