/*
 * Gives GUI tests a known starting screen, checks that texts fit, and sends mouse events as a
 * finger would. The fixture empties the one main window after each test, so tests share the window
 * but not its contents. The language sweep and the screenshots call settle() to let posted work
 * finish before they look at a widget. The touch functions share one remembered target, so a press
 * has to come before its moves and its release.
 */
#include "GuiTestSupport.h"

#include "TestEnvironment.h"

#include "kit/Animations.h"
#include "kit/ImageLoader.h"
#include "kit/Screen.h"
#include "TextFitCheck.h"
#include "kit/Window.h"

#include "util/LocalizedStrings.h"
#include "util/Settings.h"
#include "util/UserDefaults.h"
#include "util/StringAdditions.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWidget>

void GuiTest::SetUp()
{
    TestEnvironment::reset();
    // Pushes and pops show at once; tests of the slides turn animations back on.
    Animations::setEnabled(false);
    // Set before the window is sized below, which reads its size from Screen.
    Screen::setHeight(Screen::kTallHeight);
    setLanguage("en");
    Window* window = Window::mainWindow();
    window->setFixedSize(int(Screen::width()), int(Screen::height()));
    window->show();
    QApplication::setActiveWindow(window);
}

void GuiTest::TearDown()
{
    Window* window = Window::mainWindow();
    // Direct children are enough, as each takes its own descendants with it. They are deleted at
    // once rather than with deleteLater, so the next test finds none of them.
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    settle();
}

const std::vector<std::string>& interfaceLanguages()
{
    static const std::vector<std::string> languages = {"zh-Hans", "en", "it", "ru", "es", "fr"};
    return languages;
}

void setInterfaceLanguage(const std::string& language)
{
    // The choice goes into both stores before the reload, so the strings read anew come after both
    // have changed.
    UserDefaults::standard().setStringArray(StringAdditions::kLanguagesKey, {language});
    Settings::shared().set("interface", "language", language);
    LocalizedStrings::reload();
}

namespace {
QStringList describeProblems(const QWidget* root)
{
    QStringList lines;
    for (const auto& problem : TextFitCheck::problems(root))
        lines.append(problem.describe());
    return lines;
}
}  // namespace

::testing::AssertionResult textFits(const QWidget* root)
{
    const QStringList lines = describeProblems(root);
    if (lines.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << lines.size() << " text(s) do not fit:\n" << lines.join("\n").toStdString();
}

::testing::AssertionResult textFitsInAllLanguages(const std::function<QWidget*()>& show,
                                                  const std::function<void()>& takeDown,
                                                  const QString& screenshotName)
{
    // Problems of all languages are gathered before failing, so one run reports every language,
    // each line marked like "[it] ...".
    QStringList lines;
    for (const std::string& language : interfaceLanguages()) {
        setInterfaceLanguage(language);
        QWidget* root = show();
        settle();
        // A null root counts as a failure of this language only; takeDown still runs and the loop
        // goes on.
        if (!root) {
            lines.append(QString("[%1] no screen was shown").arg(QString::fromStdString(language)));
        } else {
            if (!screenshotName.isEmpty())
                saveScreenshot(Window::mainWindow(), screenshotName + "_" + QString::fromStdString(language));
            for (const QString& line : describeProblems(root))
                lines.append(QString("[%1] %2").arg(QString::fromStdString(language), line));
        }
        if (takeDown)
            takeDown();
        // Lets deferred deletions of this screen happen before the next language is set and its
        // screen built.
        settle();
    }
    setInterfaceLanguage("en");
    if (lines.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << lines.size() << " text(s) do not fit:\n" << lines.join("\n").toStdString();
}

QByteArray pngBytes(int width, int height, const QColor& color)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

QString saveScreenshot(QWidget* widget, const QString& name)
{
    settle();
    QDir().mkpath(AIR_SCREENSHOT_DIR);
    const QString path = QString(AIR_SCREENSHOT_DIR) + "/" + name + ".png";
    widget->grab().save(path);
    return path;
}

void settle(int milliseconds)
{
    // Objects already given to deleteLater go first; the second pass takes those that the work run
    // during the wait let go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(milliseconds);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace Touch {
namespace {
// The widget that took the press keeps the finger, as the window system's grab does.
QPointer<QWidget> g_target;

QWidget* targetAt(QWidget* widget, const QPointF& point)
{
    // childAt gives null where no visible child lies under the point; the widget itself then takes
    // the press.
    QWidget* child = widget->childAt(point.toPoint());
    return child ? child : widget;
}

QPoint mapped(QWidget* from, QWidget* to, const QPointF& point)
{
    // Going through global coordinates works for any two widgets, and also for points outside the
    // target once the finger has left it.
    return to->mapFromGlobal(from->mapToGlobal(point.toPoint()));
}
}  // namespace

void press(QWidget* widget, const QPointF& point)
{
    g_target = targetAt(widget, point);
    QTest::mousePress(g_target, Qt::LeftButton, {}, mapped(widget, g_target, point));
}

void move(QWidget* widget, const QPointF& point)
{
    // Without a live target, the event goes to the widget the caller named.
    QWidget* target = g_target ? g_target.data() : widget;
    QTest::mouseMove(target, mapped(widget, target, point));
}

void release(QWidget* widget, const QPointF& point)
{
    QWidget* target = g_target ? g_target.data() : widget;
    QTest::mouseRelease(target, Qt::LeftButton, {}, mapped(widget, target, point));
    // Ends the grab, so a later move without a press does not reach the old target.
    g_target = nullptr;
}

void tap(QWidget* widget, const QPointF& point)
{
    press(widget, point);
    release(widget, point);
}

void drag(QWidget* widget, const QPointF& from, const QPointF& to, int steps)
{
    press(widget, from);
    // From (0,0) to (100,0) in 4 steps the moves land at x = 25, 50, 75 and 100, so the last is
    // already at the release point. With 0 steps there is no move at all.
    for (int i = 1; i <= steps; ++i)
        move(widget, from + (to - from) * (double(i) / steps));
    release(widget, to);
}
}  // namespace Touch
