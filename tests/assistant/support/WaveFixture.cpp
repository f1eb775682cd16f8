/*
 * Loads the WAV fixtures by walking the RIFF chunks to the format and the samples. Problems are
 * reported as gtest expectations, which do not stop the test, so the caller still receives a
 * fixture, possibly an empty one.
 */
#include "WaveFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Reads little-endian, so 80 3e 00 00 gives 16000. The top byte is cast first to keep its shift
// out of the sign bit of an int.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

}  // namespace

std::string WaveFixture::path(const std::string& fileName)
{
    return std::string(AIR_SPEECH_FIXTURE_DIR) + "/" + fileName;
}

std::vector<std::uint8_t> WaveFixture::readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector and no error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

WaveFixture WaveFixture::load(const std::string& name)
{
    WaveFixture fixture;
    const auto bytes = readFile(path(name + ".wav"));
    EXPECT_GE(bytes.size(), 44u) << name;
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF")
        return fixture;
    // Walk the chunks: "fmt " gives the format, "data" the samples.
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4);
        const std::uint32_t size = le32(bytes, at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            fixture.channels = bytes[body + 2] | (bytes[body + 3] << 8);
            fixture.sampleRate = static_cast<int>(le32(bytes, body + 4));
            fixture.bitsPerSample = bytes[body + 14] | (bytes[body + 15] << 8);
        } else if (id == "data") {
            // The end is limited to the file, in case the chunk claims more bytes than there are.
            const std::size_t end = std::min<std::size_t>(bytes.size(), body + size);
            fixture.pcm.assign(bytes.begin() + static_cast<long>(body), bytes.begin() + static_cast<long>(end));
            break;
        }
        // RIFF pads odd chunks to an even length: a body at 20 with size 5 puts the next chunk at
        // 26.
        at = body + size + (size & 1);
    }
    EXPECT_EQ(fixture.channels, 2) << name;
    EXPECT_EQ(fixture.sampleRate, 16000) << name;
    EXPECT_FALSE(fixture.pcm.empty()) << name;
    return fixture;
}
