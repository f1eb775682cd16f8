#pragma once

#include <QImage>
#include <QUrl>

#include <functional>

// Pictures that a message names by web address (its icons): fetched with the app's own client
// on a worker and read by the safe picture loader, scaled down there to at most the page's
// width. Only http and https addresses are fetched.
class WebPictureLoader {
public:
    // The largest side, in pixels, of a picture of a page (the page's width at twice its points).
    static constexpr int kShownSide = 640;

    WebPictureLoader() = delete;

    // done runs on the main queue, never before load() returns, with a null image when the
    // address is refused, the fetch fails or the bytes are no picture.
    static void load(const QUrl& address, std::function<void(const QImage&)> done);
};
