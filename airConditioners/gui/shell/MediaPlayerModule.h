#pragma once

#include <memory>

class QueuePlayer;

// The mode videos' player lives in the media library (kit/MediaLibrary), loaded when the first
// video player is made.
class MediaPlayerModule {
public:
    static constexpr const char* kFactorySymbol = "norvo_air_make_media_queue_player";

    // A new Qt Multimedia queue player; when the library cannot be loaded (a broken install), a
    // player that keeps its queue and shows nothing, so the screens still work.
    static std::unique_ptr<QueuePlayer> makePlayer();
};
