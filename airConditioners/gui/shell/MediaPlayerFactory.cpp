// The entry point of the media player library: MediaPlayerModule::kFactorySymbol names it.
#include "MediaQueuePlayer.h"

extern "C" __attribute__((visibility("default"))) QueuePlayer* norvo_air_make_media_queue_player()
{
    return new MediaQueuePlayer();
}
