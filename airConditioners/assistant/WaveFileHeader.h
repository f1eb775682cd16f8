#pragma once

#include <cstdio>

// The 44-byte RIFF/WAVE header of the rebuilt recording: canonical PCM layout, integers
// little-endian, the two size fields 0 until patched.
constexpr long kWaveHeaderSize = 44;

// Seeks to the start of the file and writes the header with both size fields 0; returns 0.
int write_wave_header(std::FILE* file, int channels, int sampleRate, int bitsPerSample);
// Fills in the RIFF size (length - 8) and the data size (length - 44) from the file's length and
// seeks to the end again; 0, or -1 when there is no file or it is empty.
int patch_wave_sizes(std::FILE* file);
