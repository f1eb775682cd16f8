// The camera picker's window and the window's turn action speak the interface language: their
// texts come from the app's string tables in every language. The camera is a stand-in (a test
// machine has none): a live picture of one colour whose Take hands over a frame of it.
#include "GuiTestSupport.h"
#include "TextFitCheck.h"
#include "UserInput.h"

#include "kit/Button.h"
#include "kit/CameraWindow.h"
#include "kit/ImagePickerController.h"
#include "kit/Label.h"
#include "kit/Window.h"

#include "util/LocalizedStrings.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <optional>

namespace {

const QColor kScene(40, 160, 120);

class CameraWindowTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ImagePickerController::Camera camera;
        camera.isAvailable = [] { return true; };
        camera.makeViewfinder = [](QWidget* parent, CameraViewfinder::Captured captured, CameraViewfinder::Take* take) {
            auto* live = new View(parent);
            live->setObjectName("standInViewfinder");
            live->setBackgroundColor(kScene);
            *take = [captured] {
                QImage frame(64, 48, QImage::Format_RGB32);
                frame.fill(kScene);
                captured(frame);
            };
            return static_cast<QWidget*>(live);
        };
        ImagePickerController::setCamera(camera);
    }
    void TearDown() override
    {
        ImagePickerController::setCamera({});
        GuiTest::TearDown();
    }

    // The camera picker over the phone's window, as the feedback bar's "拍照" opens it; what it
    // hands over lands in picked.
    CameraWindow* openCamera()
    {
        picked.reset();
        auto* picker = new ImagePickerController(ImagePickerController::SourceType::Camera);
        picker->present(Window::mainWindow(), [this](ImagePickerController*, const QString& path) { picked = path; });
        CameraWindow* window = picker->cameraWindow();
        if (window && !QTest::qWaitForWindowExposed(window))
            return nullptr;
        return window;
    }
    static QString text(const char* key) { return QString::fromStdString(LocalizedStrings::text(key)); }
    static QString english(const char* key) { return QString::fromStdString(LocalizedStrings::textForLanguage(key, "en")); }
    // How many pixels of the button's area, as its window draws it, stand out from the bar.
    static int titleInk(CameraWindow* window, const Button* button)
    {
        const QImage picture = window->grab().toImage();
        const QRect area(button->mapTo(window, QPoint(0, 0)), button->size());
        const QRgb ground = picture.pixel(area.topLeft() + QPoint(1, 1));
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ink += qAbs(qGray(picture.pixel(x, y)) - qGray(ground)) > 60;
        return ink;
    }

    std::optional<QString> picked;
};

TEST_F(CameraWindowTest, TheCameraWindowsButtonsSpeakEveryInterfaceLanguageAndFit)
{
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setLanguage(language);
        CameraWindow* window = openCamera();
        ASSERT_TRUE(window);
        // It takes the phone's place, the live picture above the buttons.
        const QRect phone(Window::mainWindow()->mapToGlobal(QPoint(0, 0)), Window::mainWindow()->size());
        EXPECT_EQ(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()), phone);
        ASSERT_TRUE(window->viewfinder() && window->viewfinder()->isVisible());
        EXPECT_LE(window->viewfinder()->geometry().bottom(), window->takeButton()->mapTo(window, QPoint(0, 0)).y());
        struct Shown {
            Button* button;
            const char* key;
        };
        for (const Shown& shown : {Shown{window->takeButton(), CameraWindow::kTakeKey},
                                   Shown{window->cancelButton(), CameraWindow::kCancelKey}}) {
            SCOPED_TRACE(shown.key);
            ASSERT_TRUE(shown.button && shown.button->isVisible());
            const std::string title = shown.button->titleLabel()->text().toStdString();
            EXPECT_EQ(title, text(shown.key).toStdString());
            if (language != "en") {
                EXPECT_NE(title, english(shown.key).toStdString());
            }
            EXPECT_GT(titleInk(window, shown.button), 20);
        }
        EXPECT_TRUE(textFits(window));
        saveScreenshot(window, QString("kit_camera_window_%1").arg(QString::fromStdString(language)));
        // Cancel closes the window and hands nothing over.
        const QPointer<CameraWindow> shownWindow(window);
        UserInput::tapInItsWindow(window->cancelButton());
        ASSERT_TRUE(picked.has_value());
        EXPECT_TRUE(picked->isEmpty());
        EXPECT_TRUE(!shownWindow || !shownWindow->isVisible());
        settle();
    }
}

TEST_F(CameraWindowTest, TakeHandsTheCamerasFrameOverAsAPictureFile)
{
    CameraWindow* window = openCamera();
    ASSERT_TRUE(window);
    UserInput::tapInItsWindow(window->takeButton());
    ASSERT_TRUE(picked.has_value());
    ASSERT_FALSE(picked->isEmpty());
    const QImage taken(*picked);
    ASSERT_FALSE(taken.isNull());
    EXPECT_EQ(taken.size(), QSize(64, 48));
    const QColor middle = taken.pixelColor(32, 24);
    EXPECT_LE(qAbs(middle.green() - kScene.green()) + qAbs(middle.red() - kScene.red()), 30) << middle.name().toStdString();
    QFile::remove(*picked);
}

// The window's turn action (Ctrl+T) is named in the interface language the app shows its window in.
TEST_F(CameraWindowTest, TheTurnActionIsNamedInEveryInterfaceLanguage)
{
    Window* window = Window::mainWindow();
    ASSERT_TRUE(window->turnAction());
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setLanguage(language);
        window->makeKeyAndVisible();
        const std::string name = window->turnAction()->text().toStdString();
        EXPECT_EQ(name, text(Window::kTurnActionKey).toStdString());
        if (language != "en") {
            EXPECT_NE(name, english(Window::kTurnActionKey).toStdString());
        }
    }
}

}  // namespace
