#pragma once

#include <QImage>

#include <optional>
#include <string>
#include <variant>
#include <vector>

// One picture of the feedback conversation: an image the user has just picked, or the
// address of a picture kept by the service.
using FeedbackPicture = std::variant<QImage, std::string>;
using FeedbackPictures = std::vector<FeedbackPicture>;

// The largest side, in pixels, a received picture is shown at (the photo browser's page on a
// screen of twice its points); pictures are scaled down to it before they are kept.
inline constexpr int kFeedbackPictureShownSide = 1136;
