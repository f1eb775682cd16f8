#pragma once

#include "kit/Image.h"

#include <QString>

#include <cstdint>
#include <vector>

// The assistant's own pictures and sounds, drawn and made in code: the figure in four looks
// with open, closed and up-looking eyes, seen from below ("image_spirit_...") or from the top
// corners ("image_top_spirit_..."), the speak button, and the "open" and "close" chimes.
class SpiritArtwork {
public:
    static constexpr int kSoundRate = 16000;

    SpiritArtwork() = delete;

    // A picture of the names the assistant uses; an unknown name gives an empty picture.
    static Image picture(const QString& name);
    // "open" or "close": a short two-note chime, mono 16-bit at kSoundRate; empty for other names.
    static std::vector<std::int16_t> sound(const QString& name);
};
