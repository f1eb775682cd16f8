#pragma once

#include <QImage>
#include <QUrl>

#include <functional>

// Pictures that a message names by web address (its icons): fetched with the app's own client
// on a worker and read by the safe picture loader. Only http and https addresses are fetched.
class WebPictureLoader {
public:
    WebPictureLoader() = delete;

    // done runs on the main queue, never before load() returns, with a null image when the
    // address is refused, the fetch fails or the bytes are no picture.
    static void load(const QUrl& address, std::function<void(const QImage&)> done);
};
