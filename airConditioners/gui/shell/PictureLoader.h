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
// picture" instead of a crash or a huge allocation. The synchronous calls may run on any
// thread (QImage is reentrant); load() moves large decodes to a worker.
class PictureLoader {
public:
    // Caps, named once. A picture may be at most this many encoded bytes...
    static constexpr std::int64_t kMaxEncodedBytes = 24 * 1024 * 1024;
    // ... at most this many pixels on a side and in all, ...
    static constexpr int kMaxSide = 8192;
    static constexpr std::int64_t kMaxPixels = 24 * 1024 * 1024;
    // ... and the decoder may allocate at most this much memory for one picture.
    static constexpr int kAllocationLimitMiB = 128;
    // Data larger than this is decoded on a worker by load().
    static constexpr std::int64_t kWorkerThresholdBytes = 256 * 1024;

    enum class Status { Ok, Empty, TooLarge, NotAPicture };
    struct Result {
        Status status = Status::Empty;
        QImage image;  // null unless status is Ok
        bool ok() const { return status == Status::Ok; }
    };
    using Done = std::function<void(const Result&)>;

    PictureLoader() = delete;

    static Result decode(const QByteArray& bytes);
    // Base64 text (characters outside the alphabet are skipped, as the service's decoder does).
    static Result decodeBase64(std::string_view text);
    // A file, read only up to the encoded-size cap.
    static Result decodeFile(const QString& path);

    // Decodes on a worker when the data is large, here otherwise; done runs on the main queue
    // in both cases, never before load() returns. Whoever may be gone by then guards done.
    static void load(QByteArray bytes, Done done);
    // Reads and decodes the file on a worker; done runs on the main queue.
    static void loadFile(const QString& path, Done done);
};
