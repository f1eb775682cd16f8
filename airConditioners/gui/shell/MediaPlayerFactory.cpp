// The entry point of the media player library: MediaPlayerModule::kFactorySymbol names it.
#include "MediaQueuePlayer.h"

#include <QMediaFormat>

extern "C" __attribute__((visibility("default"))) QueuePlayer* norvo_air_make_media_queue_player()
{
    return new MediaQueuePlayer();
}

// Any thread: starts Qt Multimedia's media backend (GStreamer and its plugin registry) and reads
// what it decodes, so that the first player made on the main thread finds them ready.
extern "C" __attribute__((visibility("default"))) void norvo_air_warm_media_player()
{
    QMediaFormat().supportedFileFormats(QMediaFormat::Decode);
}
