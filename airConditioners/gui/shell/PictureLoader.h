#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>

// The one way a picture from outside the app becomes an image: Base64 from the service,
// files of the picture cache, files the user picked. Only plain raster formats are read,
// the encoded size, each side and the pixel count are capped, and Qt's decoder runs under an
// allocation limit, so a broken file or a declared size of a billion pixels gives "no
// picture" instead of a crash or a huge allocation. Whether a picture is taken is decided from
// its header (format, sides, pixel count) before anything is decoded. A picture may be scaled
// down to the size it is shown at while it is decoded, so that what reaches a screen or a
// cache is no larger than what shows. The synchronous calls may run on any thread (QImage is
// reentrant) and are meant for workers; load() and loadFile() always decode on a worker.
class PictureLoader {
public:
    // Caps, named once. A picture may be at most this many encoded bytes...
    static constexpr std::int64_t kMaxEncodedBytes = 24 * 1024 * 1024;
    // ... at most this many pixels on a side and in all, ...
    static constexpr int kMaxSide = 8192;
    static constexpr std::int64_t kMaxPixels = 24 * 1024 * 1024;
    // ... and the decoder may allocate at most this much memory for one picture.
    static constexpr int kAllocationLimitMiB = 128;

    // The name its decoding is noted under (kit/WorkThreads.h).
    static constexpr const char* kDecodeWork = "picture decode";

    enum class Status { Ok, Empty, TooLarge, NotAPicture };
    struct Result {
        Status status = Status::Empty;
        QImage image;  // null unless status is Ok
        bool ok() const { return status == Status::Ok; }
    };
    using Done = std::function<void(const Result&)>;

    PictureLoader() = delete;

    // maxSide: a picture larger than that on either side is scaled down, keeping its
    // proportions, to fit a square of that side; 0 keeps it as it is.
    static Result decode(const QByteArray& bytes, int maxSide = 0);
    // bound: a picture larger than that on either side is scaled down, keeping its
    // proportions, to fit that box (the size it shows at, in pixels); an empty box keeps it
    // as it is.
    static Result decode(const QByteArray& bytes, const QSize& bound);
    // Base64 text (characters outside the alphabet are skipped, as the service's decoder does).
    static Result decodeBase64(std::string_view text, int maxSide = 0);
    // A file, read only up to the encoded-size cap.
    static Result decodeFile(const QString& path, int maxSide = 0);
    // Whether the file holds a picture that would be taken, read from its header alone.
    static bool isPictureFile(const QString& path);

    // Decodes on a worker; done runs on the main queue, never before load() returns. Whoever
    // may be gone by then guards done.
    static void load(QByteArray bytes, Done done, int maxSide = 0);
    // Reads and decodes the file on a worker; done runs on the main queue.
    static void loadFile(const QString& path, Done done, int maxSide = 0);
};
