#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What libFLAC's decoder reads from a FLAC file: the stream information, the Vorbis comment,
// the padding and every sample, interleaved and narrowed back to 16-bit little-endian bytes.
struct FlacFileReader {
    bool decoded = false;
    unsigned channels = 0;
    unsigned bitsPerSample = 0;
    unsigned sampleRate = 0;
    std::uint64_t totalSamples = 0;
    std::vector<std::string> comments;      // "NAME=value"
    std::vector<unsigned> paddingLengths;
    std::vector<std::uint8_t> pcm;

    static FlacFileReader read(const std::string& path);
    static FlacFileReader readMemory(const std::vector<std::uint8_t>& bytes);
};
