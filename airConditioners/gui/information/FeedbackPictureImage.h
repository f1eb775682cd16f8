#pragma once

#include "FeedbackPicture.h"

#include "kit/Image.h"

// What a view shows for a feedback picture: the image itself, the cached picture of an
// address, or the placeholder "defaultPic" when the cache has none or the address is too
// short to name one. Cached pictures are kept in memory, scaled to the size asked for, until
// their file changes.
class FeedbackPictureImage {
public:
    static constexpr const char* kPlaceholder = "defaultPic";

    FeedbackPictureImage() = delete;

    // At most maxSide points on the longer side (0: as stored).
    static Image imageOf(const FeedbackPicture& picture, int maxSide = 0);
};
