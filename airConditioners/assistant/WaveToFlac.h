#pragma once

#include <string>

// Results of convert_wave_to_flac.
constexpr int kFlacConverted = 0;
constexpr int kFlacCannotStart = 1;      // the input cannot be opened or no encoder can be made
constexpr int kFlacEncodingFailed = 2;   // metadata, initialisation, a short read or the finish failed

// Encodes the PCM data of a canonical 44-byte-header WAVE file (2 channels, 16 bits, 16000 Hz)
// to a FLAC file: verify on, compression level 5, the Vorbis comment ARTIST/YEAR and 1234 bytes
// of padding. Exactly byteCount bytes after the header are read (the remainder of a partial
// frame is dropped); a file shorter than that ends with the frames read so far and a failure.
int convert_wave_to_flac(const std::string& inputPath, const std::string& outputPath, unsigned byteCount);
