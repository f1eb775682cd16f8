#pragma once

#include <memory>

class QueuePlayer;

// The mode videos' player lives in the media library (kit/MediaLibrary), loaded when the first
// video player is made.
class MediaPlayerModule {
public:
    static constexpr const char* kFactorySymbol = "norvo_air_make_media_queue_player";
    static constexpr const char* kWarmUpSymbol = "norvo_air_warm_media_player";

    // A new Qt Multimedia queue player; when the library cannot be loaded (a broken install), a
    // player that keeps its queue and shows nothing, so the screens still work.
    static std::unique_ptr<QueuePlayer> makePlayer();
    // Loads the library and starts its media backend on a worker thread, once: the first player
    // made later on the main thread then costs only itself. A player made meanwhile waits for
    // what the worker is still loading.
    static void warmUpInBackground();
};
