// The floor of the app benchmarks: the least a Qt Widgets program does to show a screen. One
// window with one label; at its first paint it writes one byte to the descriptor given as the
// only argument and quits. Without an argument it stays open, idle.
#include <QApplication>
#include <QEvent>
#include <QLabel>

#include <cstdlib>
#include <unistd.h>

namespace {

class PaintReporter : public QObject {
public:
    explicit PaintReporter(int fd) : m_fd(fd) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_fd >= 0) {
            const char painted = 'p';
            [[maybe_unused]] const auto n = ::write(m_fd, &painted, 1);
            m_fd = -1;
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_fd;
};

}  // namespace

int main(int argc, char** argv)
{
    const int fd = argc > 1 ? std::atoi(argv[1]) : -1;
    QApplication application(argc, argv);
    QLabel window("Norvo Air");
    window.resize(320, 568);
    PaintReporter reporter(fd);
    window.installEventFilter(&reporter);
    window.show();
    return application.exec();
}
