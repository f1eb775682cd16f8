/*
 * Writes a PCM WAVE header in front of a recording and completes it once the length is known.
 * write_wave_header goes first and leaves both size fields 0; the samples are then appended, and
 * patch_wave_sizes fills the fields in from the file's length.
 */
#include "WaveFileHeader.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

void putLittleEndian32(std::uint8_t* at, std::uint32_t value)
{
    // Shifting fixes the byte order whatever the machine's own is.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void putLittleEndian16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

bool writeSize(std::FILE* file, long offset, std::uint32_t value)
{
    std::uint8_t bytes[4];
    putLittleEndian32(bytes, value);
    return std::fseek(file, offset, SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, file) == 4;
}

}  // namespace

int write_wave_header(std::FILE* file, int channels, int sampleRate, int bitsPerSample)
{
    std::array<std::uint8_t, kWaveHeaderSize> header{};
    // Bytes of one sample across all channels: 2 channels of 16 bits give 4, and at 16000 Hz a
    // byte rate of 64000.
    const auto blockAlign = static_cast<std::uint16_t>(channels * (bitsPerSample / 8));
    std::copy_n("RIFF", 4, header.begin());
    std::copy_n("WAVE", 4, header.begin() + 8);
    std::copy_n("fmt ", 4, header.begin() + 12);
    // The format chunk's body is 16 bytes long, and format 1 below means PCM.
    putLittleEndian32(&header[16], 16);
    putLittleEndian16(&header[20], 1);
    putLittleEndian16(&header[22], static_cast<std::uint16_t>(channels));
    putLittleEndian32(&header[24], static_cast<std::uint32_t>(sampleRate));
    putLittleEndian32(&header[28], static_cast<std::uint32_t>(sampleRate) * blockAlign);
    putLittleEndian16(&header[32], blockAlign);
    putLittleEndian16(&header[34], static_cast<std::uint16_t>(bitsPerSample));
    std::copy_n("data", 4, header.begin() + 36);
    std::fseek(file, 0, SEEK_SET);
    std::fwrite(header.data(), 1, header.size(), file);
    return 0;
}

int patch_wave_sizes(std::FILE* file)
{
    if (!file || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long length = std::ftell(file);
    if (length <= 0)
        return -1;
    // The RIFF size leaves out its own 8 leading bytes: a file of 1044 bytes gets 1036 here and
    // 1000 as data size.
    writeSize(file, 4, static_cast<std::uint32_t>(length - 8));
    writeSize(file, 40, static_cast<std::uint32_t>(length >= kWaveHeaderSize ? length - kWaveHeaderSize : 0));
    std::fseek(file, 0, SEEK_END);
    return 0;
}
