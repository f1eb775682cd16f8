#pragma once

#include <QImage>
#include <QSize>
#include <QUrl>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

// The pictures a page names by web address (a message's icons), for the page's web view. A
// page may name thousands and a host may never answer, so: at most kMostPictures are fetched
// (those past the cap show nothing and are never asked for); they are fetched a few at a time
// on threads of the loader's own, never on the shared worker queue that painting and other
// work wait on, each within its own short time bound; and each is read by the safe picture
// loader at the size it shows. A picture that fails shows nothing and is not kept. The loader
// belongs to its page: when it goes, the fetches still queued are dropped, those under way are
// cancelled, and no answer comes any more. Only http and https addresses are fetched.
class WebPictureLoader {
public:
    // Pictures fetched per page at most.
    static constexpr int kMostPictures = 24;
    // Fetches under way at once, each on a thread of the loader.
    static constexpr int kFetchThreads = 3;
    // The longest one fetch may take, connection included...
    static constexpr std::chrono::seconds kFetchBound{8};
    // ... and the most bytes it may bring.
    static constexpr std::size_t kMostPictureBytes = 4 * 1024 * 1024;
    // The largest side, in pixels, of a picture whose shown size is not known (the page's
    // width at twice its points).
    static constexpr int kShownSide = 640;
    // The name each fetch is noted under (kit/WorkThreads.h).
    static constexpr const char* kFetchWork = "page picture fetch";

    using Done = std::function<void(const QImage&)>;

    // shownPixels: the box, in the screen's pixels, every picture of the page shows in; an
    // empty size when that is not known (a square of kShownSide then bounds each picture).
    explicit WebPictureLoader(const QSize& shownPixels = {});
    // Drops the queued fetches, cancels those under way and joins the threads; no answer
    // comes after it.
    ~WebPictureLoader();
    WebPictureLoader(const WebPictureLoader&) = delete;
    WebPictureLoader& operator=(const WebPictureLoader&) = delete;

    // The web view's picture source (main thread): done runs on the main queue, never before
    // load() returns, with a null image for a picture past the cap, a refused address, a
    // failed fetch or bytes that are no picture.
    void load(const QUrl& address, Done done);

    // The test hook of the time bound of each fetch; zero restores kFetchBound.
    static void setFetchBoundForTests(std::chrono::milliseconds bound);

private:
    struct Fetches;
    struct Waiting;
    void answer(std::uint64_t ticket, const QImage& picture);

    const QSize m_bound;
    int m_fetched = 0;  // pictures fetched, or being fetched, so far
    std::uint64_t m_nextTicket = 0;
    // The callers' answers by ticket; the worker's answers reach them only while it lives.
    std::shared_ptr<Waiting> m_waiting;
    std::unique_ptr<Fetches> m_fetches;  // made with the first fetch
};
