// x-window-probe: what an X window shows, for the smoke suite.
//
//   x-window-probe save WINDOW FILE.png       the window's picture
//   x-window-probe settle WINDOW BOUND_MS     waits until the window has stopped changing
//                                             (two pictures a moment apart differ in at most a
//                                             text cursor's pixels); fails after the bound
//
// WINDOW is the X window id as xdotool prints it.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {
// A text cursor blinks: up to this many pixels may differ in a screen that is at rest.
constexpr int kRestingPixels = 60;
// Time between two pictures of the settle check.
constexpr int kSettleStepMs = 150;

QImage grab(WId window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            count += rowA[x] != rowB[x];
    }
    return count;
}

int usage()
{
    std::fprintf(stderr, "usage: x-window-probe save WINDOW FILE.png | settle WINDOW BOUND_MS\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 4)
        return usage();
    const QString command = QString::fromLocal8Bit(argv[1]);
    const WId window = WId(std::strtoull(argv[2], nullptr, 0));
    if (command == "save")
        return grab(window).save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    if (command == "settle") {
        const qint64 bound = std::strtoll(argv[3], nullptr, 10);
        QElapsedTimer clock;
        clock.start();
        QImage before = grab(window);
        while (clock.elapsed() < bound) {
            QThread::msleep(kSettleStepMs);
            const QImage now = grab(window);
            if (!now.isNull() && differingPixels(before, now) <= kRestingPixels)
                return 0;
            before = now;
        }
        std::fprintf(stderr, "x-window-probe: the window kept changing for %lld ms\n", static_cast<long long>(bound));
        return 1;
    }
    return usage();
}
