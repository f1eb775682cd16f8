#pragma once

#include "FeedbackPicture.h"

#include "kit/Image.h"

#include <functional>

class QObject;

// What a view shows for a feedback picture: the image itself, the cached picture of an
// address, or the placeholder "defaultPic" when the cache has none or the address is too
// short to name one. Cached pictures are read and decoded on a worker, never on the screen's
// thread: until one is in, the placeholder shows and the asking view is told when to ask again.
// They are kept in memory, scaled to the size asked for, until their file changes. Main thread.
class FeedbackPictureImage {
public:
    static constexpr const char* kPlaceholder = "defaultPic";

    FeedbackPictureImage() = delete;

    // At most maxSide points on the longer side (0: as stored). When the cached picture is still
    // to be read, ready is called once it is, as long as the requester lives.
    static Image imageOf(const FeedbackPicture& picture, int maxSide = 0, QObject* requester = nullptr,
                         std::function<void()> ready = {});
};
