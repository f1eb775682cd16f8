// The picture of the screen the app covers, on a real window system: another program's window
// laid over the app is not in it, the app's own content is.
#include "GuiTestSupport.h"
#include "XDisplayTestMain.h"

#include "LocalManager.h"

#include "kit/View.h"
#include "kit/Window.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {

const QColor kRed(220, 30, 30);

QColor at(const QImage& shot, const QPoint& screenPoint)
{
    const QPoint origin = QGuiApplication::primaryScreen()->geometry().topLeft();
    const QPointF pixel = QPointF(screenPoint - origin) * shot.devicePixelRatio();
    return shot.pixelColor(pixel.toPoint());
}

// What the display itself shows at a point of the screen.
QColor onDisplay(const QPoint& screenPoint)
{
    return at(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), screenPoint);
}

int pixelsOf(const QImage& shot, const QColor& color)
{
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == color;
    return count;
}

class LocalManagerScreenshotOnXTest : public GuiTest {
protected:
    void TearDown() override
    {
        if (m_cover.state() != QProcess::NotRunning) {
            m_cover.kill();
            m_cover.waitForFinished();
        }
        GuiTest::TearDown();
    }
    // Another program's window, shown over that rectangle of the screen.
    void coverWith(const QRect& area)
    {
        m_cover.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--cover-window"), QString::number(area.x()), QString::number(area.y()),
                       QString::number(area.width()), QString::number(area.height())});
        ASSERT_TRUE(m_cover.waitForStarted());
    }

    QProcess m_cover;
};

TEST_F(LocalManagerScreenshotOnXTest, AnotherProgramsWindowOverTheAppIsNotInThePicture)
{
    if (!XDisplayTest::hasDisplay())
        GTEST_SKIP() << "no virtual X display (Xvfb) to run on";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Window* screen = Window::mainWindow();
    screen->move(20, 20);
    auto* square = new View(QRectF(20, 40, 100, 100));
    square->setBackgroundColor(kRed);
    screen->addSubview(square);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    settle();
    const QPoint origin = screen->geometry().topLeft();
    const QPoint covered = origin + QPoint(60, 90);
    QTRY_COMPARE_WITH_TIMEOUT(onDisplay(covered), kRed, 15000);

    // Another program lays its window over half of the square and beyond it.
    coverWith(QRect(origin + QPoint(60, 60), QSize(120, 60)));
    QTRY_COMPARE_WITH_TIMEOUT(onDisplay(covered), XDisplayTest::kCoverColor, 15000);

    const QImage shot = LocalManager::sharedManager().screenshot();
    ASSERT_FALSE(shot.isNull());
    const QString screenPicture = saveScreenshot(screen, "local_manager_on_x_window");
    shot.save(QFileInfo(screenPicture).dir().filePath("local_manager_on_x_screenshot.png"));
    // The app's own content where the other window lies, and nothing of that window anywhere.
    EXPECT_EQ(at(shot, covered), kRed);
    EXPECT_EQ(at(shot, origin + QPoint(40, 90)), kRed);
    EXPECT_EQ(pixelsOf(shot, XDisplayTest::kCoverColor), 0);
    const QImage own = screen->grab().toImage();
    for (const QPoint& p : {QPoint(150, 100), QPoint(5, 300), QPoint(300, 500)})
        EXPECT_EQ(at(shot, origin + p), own.pixelColor(p * own.devicePixelRatio())) << p.x() << "," << p.y();
}

}  // namespace
