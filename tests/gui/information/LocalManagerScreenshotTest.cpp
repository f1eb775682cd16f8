// The picture of the screen the app covers, against windows of known content.
#include "GuiTestSupport.h"

#include "LocalManager.h"

#include "kit/View.h"
#include "kit/Window.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>

namespace {

const QColor kRed(220, 30, 30);
const QColor kGreen(20, 200, 120);
const QColor kMagenta(200, 20, 180);

QColor at(const QImage& shot, const QPoint& screenPoint)
{
    const QPoint origin = QGuiApplication::primaryScreen()->geometry().topLeft();
    const QPointF pixel = QPointF(screenPoint - origin) * shot.devicePixelRatio();
    return shot.pixelColor(pixel.toPoint());
}

// A window of its own: green on its left half, magenta on its right.
class ProbeWindow : public QLabel {
public:
    ProbeWindow()
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        QPixmap halves(80, 40);
        QPainter painter(&halves);
        painter.fillRect(0, 0, 40, 40, kGreen);
        painter.fillRect(40, 0, 40, 40, kMagenta);
        painter.end();
        setPixmap(halves);
        setFixedSize(80, 40);
    }
};

class LocalManagerScreenshotTest : public GuiTest {};

TEST_F(LocalManagerScreenshotTest, TheAppsShownWindowsAreComposedWhereTheyStandTheLaterOverTheEarlier)
{
    // The app's screen with a red square, and a second window laid over part of the square.
    Window* screen = Window::mainWindow();
    screen->addSubview(new View(QRectF(20, 40, 100, 100)));
    auto* square = qobject_cast<View*>(screen->subviews().back());
    square->setBackgroundColor(kRed);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    const QPoint screenAt = screen->geometry().topLeft();
    ProbeWindow probe;
    probe.move(screenAt + QPoint(100, 60));
    probe.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&probe));
    settle();

    const QImage shot = LocalManager::sharedManager().screenshot();
    ASSERT_FALSE(shot.isNull());
    QScreen* primary = QGuiApplication::primaryScreen();
    EXPECT_EQ(shot.size(), (QSizeF(primary->geometry().size()) * primary->devicePixelRatio()).toSize());
    const QString screenPicture = saveScreenshot(screen, "local_manager_screen_window");
    shot.save(QFileInfo(screenPicture).dir().filePath("local_manager_screenshot.png"));

    // The square where the probe leaves it, the probe's two halves over it and beside it.
    EXPECT_EQ(at(shot, screenAt + QPoint(50, 90)), kRed);
    EXPECT_EQ(at(shot, screenAt + QPoint(110, 80)), kGreen);    // over the square
    EXPECT_EQ(at(shot, screenAt + QPoint(160, 80)), kMagenta);  // beside it, over the screen
    // What the app's screen shows elsewhere is its own picture.
    const QImage own = screen->grab().toImage();
    for (const QPoint& p : {QPoint(5, 300), QPoint(300, 500), QPoint(160, 10)})
        EXPECT_EQ(at(shot, screenAt + p), own.pixelColor(p * own.devicePixelRatio())) << p.x() << "," << p.y();
    // Where no window stands the screen is black.
    const QRect area = primary->geometry();
    const QPoint outside(area.right() - 1, area.bottom() - 1);
    if (!screen->geometry().contains(outside) && !probe.geometry().contains(outside)) {
        EXPECT_EQ(at(shot, outside), QColor(Qt::black));
    }

    // A window that no longer shows is not in the picture.
    probe.hide();
    const QImage later = LocalManager::sharedManager().screenshot();
    EXPECT_EQ(at(later, screenAt + QPoint(110, 80)), kRed);
    EXPECT_EQ(at(later, screenAt + QPoint(160, 80)), own.pixelColor(QPoint(160, 80) * own.devicePixelRatio()));
}

}  // namespace
