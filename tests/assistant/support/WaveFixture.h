#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A WAVE fixture made by scripts/make-speech-fixtures.sh at build time.
struct WaveFixture {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::vector<std::uint8_t> pcm;   // the "data" chunk, as in the file

    // Reads <fixture folder>/<name>.wav; fails the test when the file is not a PCM WAVE file.
    static WaveFixture load(const std::string& name);
    static std::string path(const std::string& fileName);
    static std::vector<std::uint8_t> readFile(const std::string& path);
};
