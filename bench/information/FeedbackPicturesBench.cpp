// The feedback conversation's pictures as the user's screen meets them, against reading the
// same bytes raw in the same run:
//  - a cache hit (picture file -> picture) and a miss (request to the cloud stand-in on
//    loopback, decode, store), beside a raw read of the stored file;
//  - the row-height and layout pass of a conversation of 300 messages with nine pictures each
//    (the table's reload), beside raw reads of the 2700 cached files it shows.
// Prints medians in microseconds and the ratios to the raw reads.
#include "ScreenBenchApp.h"
#include "BenchStats.h"
#include "CloudLoginFixture.h"
#include "SuggestionOperations.h"

#include "FeedbackManager.h"
#include "FeedbackManagerDelegate.h"
#include "LocalManager.h"
#include "PQMessagesViewController.h"
#include "PQMessagesViewDataSource.h"
#include "PQMessagesViewDelegate.h"
#include "PictureName.h"

#include "kit/Fonts.h"
#include "kit/QtMainQueue.h"
#include "kit/TableView.h"
#include "kit/Window.h"
#include "util/Base64.h"
#include "util/Log.h"
#include "util/MainQueue.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Also the number of addresses gathered for the layout pass, which takes the first
// kPicturesPerMessage of them, so this must not drop below 9.
constexpr int kRuns = 40;
constexpr int kMessages = 300;
constexpr int kPicturesPerMessage = 9;
constexpr int kLayoutRuns = 5;

using Clock = std::chrono::steady_clock;
using benchstats::median;
using benchstats::microsSince;

// The same seed gives the same bytes, so runs are repeatable. Each run passes its own number as
// the seed, so the pictures differ: the red ramp shifts by 40 a seed and the grain starts from
// another state.
std::string photo(int seed)
{
    // A camera-like picture: smooth colours with some grain, 640 x 480, as JPEG.
    QImage image(640, 480, QImage::Format_RGB32);
    // Unsigned arithmetic wraps modulo 2^32 here and in the loop, so overflow is well defined and
    // part of the generator.
    quint32 noise = quint32(seed) * 2654435761u;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            // The top byte of the noise, reduced to 0..47 and raised by 100, keeps blue within
            // 100..147. With seed 0 the first noise is 1013904223, whose top byte is 60; 60 % 48 +
            // 100 gives 112, so pixel (0, 0) is (0, 0, 112).
            image.setPixel(x, y, qRgb((x + seed * 40) % 256, (y * 2) % 256, int((noise >> 24) % 48) + 100));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes.toStdString();
}

// A file that cannot be opened gives an empty array, which the cache runs in main take as a
// failure.
QByteArray readRaw(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

class PictureWaiter : public FeedbackManagerDelegate {
public:
    void feedbackManagerGetSuggestionPicSucceed(FeedbackManager&, const QImage& picture,
                                                const std::optional<std::string>& name) override
    {
        // The store happens here, on the way to the answer count, so the miss time includes it. An
        // answer without a name or with a null picture stores nothing, and the cache read that
        // follows in main then finds no picture.
        if (name && !picture.isNull())
            LocalManager::sharedManager().saveImageToLocal(*name, picture);
        // Counted last, so that once main sees the new count the file has been saved and can be
        // read back.
        ++answers;
    }
    int answers = 0;
};

// The controller is its own delegate and data source, so no separate object has to outlive it.
// Every row shows the same addresses.
class Conversation : public PQMessagesViewController, public PQMessagesViewDataSource, public PQMessagesViewDelegate {
public:
    explicit Conversation(std::vector<std::string> addresses) : m_addresses(std::move(addresses))
    {
        setDelegate(this);
        setDataSource(this);
    }
    int numberOfRowsInSection(TableView*, int) override { return kMessages; }
    QString textForRowAtIndexPath(const IndexPath& p) override { return QString("Message %1 about the unit's noise").arg(p.row); }
    QDateTime timestampForRowAtIndexPath(const IndexPath&) override { return QDateTime::currentDateTime(); }
    // Builds a new list on each call, so that cost is part of the layout time.
    FeedbackPictures picArrayForRowAtIndexPath(const IndexPath&) override
    {
        return FeedbackPictures(m_addresses.begin(), m_addresses.end());
    }
    Image avatarImageForIncomingMessage() override { return {}; }
    Image avatarImageForOutgoingMessage() override { return {}; }
    void sendPressed(Button*, const QString&, std::vector<QImage>&) override {}
    // Even rows give 0 and odd rows 1, so the two message types alternate down the table.
    int messageTypeForRowAtIndexPath(const IndexPath& p) override { return p.row % 2; }
    int messageStyleForRowAtIndexPath(const IndexPath&) override { return 1; }
    int timestampPolicy() override { return EveryRow; }
    int avatarPolicy() override { return NoAvatar; }
    int avatarStyle() override { return 2; }

private:
    std::vector<std::string> m_addresses;
};

}  // namespace

int main(int argc, char** argv)
{
    ScreenBenchApp app(argc, argv);

    CloudLoginFixture cloud;
    // Declared after the cloud whose members it is given, so it is destroyed before them.
    cloudstandin::SuggestionOperations suggestions(cloud.standin, cloud.accounts);
    if (!cloud.startCloud()) {
        std::fprintf(stderr, "the cloud stand-in did not start\n");
        return 1;
    }
    // The account holds the password in Base64, while the login below is given the plain text.
    cloud.accounts.addAccount("bench", {Base64::base64Encode("bench-pass"), "1", "", ""});
    if (CloudLoginFixture::logIn("bench", "bench-pass", [](const std::function<bool()>& done) { return ScreenBenchApp::pumpUntil(done); })
        != 1) {
        std::fprintf(stderr, "the login failed\n");
        return 1;
    }
    auto manager = FeedbackManager::shareManager();
    auto waiter = std::make_shared<PictureWaiter>();
    manager->setDelegate(waiter);
    LocalManager& cache = LocalManager::sharedManager();

    // Misses: each run fetches a new address (request, decode, store); hits read it back.
    std::vector<double> misses, hits, raws;
    std::vector<std::string> addresses;
    for (int run = 0; run < kRuns; ++run) {
        // The picture is made and registered before the clock starts, so its JPEG encoding is not
        // counted in the miss.
        const std::string address = suggestions.addPicture(photo(run));
        addresses.push_back(address);
        const std::string name = *PictureName::ofAddress(address);
        // Read before the request, so an answer that arrives during the call itself still counts
        // as new.
        const int before = waiter->answers;
        auto start = Clock::now();
        manager->getSuggestionPicArray({address});
        // The answer is awaited by turning the event loop, so the miss time includes those turns.
        // The benchmark ends with 1 if none comes.
        if (!ScreenBenchApp::pumpUntil([&] { return waiter->answers > before; }))
            return 1;
        misses.push_back(microsSince(start));
        start = Clock::now();
        const QImage hit = cache.getImageFromLocal(name);
        hits.push_back(microsSince(start));
        // Worked out between the two clocks, so neither the hit nor the raw read pays for building
        // the path.
        const QString path = QDir(LocalManager::folder()).filePath(QString::fromStdString(*LocalManager::fileNameOfKey(name)));
        start = Clock::now();
        const QByteArray raw = readRaw(path);
        raws.push_back(microsSince(start));
        // Checked after the clocks have stopped. A null picture or an empty file would make the
        // timings meaningless, so the benchmark ends instead of printing them.
        if (hit.isNull() || raw.isEmpty())
            return 1;
    }
    // The ratios divide one median by another: a hit median of 900 us over a raw median of 30 us
    // prints 30.0.
    const double raw = median(raws);
    std::printf("cache hit  (file -> picture):                  %9.1f us  ratio to raw read %6.1f\n", median(hits), median(hits) / raw);
    std::printf("cache miss (request, decode, store):           %9.1f us  ratio to raw read %6.1f\n", median(misses), median(misses) / raw);
    std::printf("raw read of the same file:                     %9.1f us\n", raw);

    // The layout pass of 300 messages with nine cached pictures each.
    const std::vector<std::string> nine(addresses.begin(), addresses.begin() + kPicturesPerMessage);
    Conversation conversation(nine);
    // 64 + 504 makes 568, the height of the 320 x 568 window the other benchmarks use.
    conversation.view()->setFrame(QRectF(0, 64, 320, 504));
    std::vector<double> layouts, rawAll;
    for (int run = 0; run < kLayoutRuns; ++run) {
        auto start = Clock::now();
        // The clock covers just this reload and the scroll, with no event-loop turn after them, so
        // work left for a later turn is not counted.
        conversation.tableView()->reloadData();
        conversation.scrollToBottomAnimated(false);
        layouts.push_back(microsSince(start));
        start = Clock::now();
        // Adding up the sizes shows whether anything was read. The 300 x 9 = 2700 reads go over
        // the same nine files, 300 times each, and building each path is timed with them.
        qint64 bytes = 0;
        for (int message = 0; message < kMessages; ++message)
            for (const std::string& address : nine)
                bytes += readRaw(QDir(LocalManager::folder()).filePath(QString::fromStdString(*PictureName::ofAddress(address)))).size();
        rawAll.push_back(microsSince(start));
        if (bytes == 0)
            return 1;
    }
    std::printf("300 messages x 9 pictures, heights and layout: %9.1f us  ratio to raw reads %6.2f\n", median(layouts),
                median(layouts) / median(rawAll));
    std::printf("raw reads of the 2700 cached files:            %9.1f us\n", median(rawAll));
    // The manager is shared and outlives main's locals, so the waiter is detached before it goes
    // and before the cloud stops.
    manager->setDelegate({});
    cloud.stopCloud();
    return 0;
}
