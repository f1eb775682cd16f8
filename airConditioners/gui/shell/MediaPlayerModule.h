#pragma once

#include <memory>

class QueuePlayer;

// The mode videos' player lives in a library of its own, loaded when the first video player is
// made: Qt Multimedia, the sound server's client and the codecs behind them would otherwise be
// loaded and bound at every start, before the first screen, for videos that only the control
// screens show.
class MediaPlayerModule {
public:
    static constexpr const char* kLibraryName = "libnorvo-air-media.so";
    static constexpr const char* kFactorySymbol = "norvo_air_make_media_queue_player";

    // A new Qt Multimedia queue player; when the library cannot be loaded (a broken install), a
    // player that keeps its queue and shows nothing, so the screens still work.
    static std::unique_ptr<QueuePlayer> makePlayer();
};
