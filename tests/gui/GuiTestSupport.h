#pragma once

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class QWidget;

// The six interface languages, and the switch between them (strings are read anew).
const std::vector<std::string>& interfaceLanguages();
void setInterfaceLanguage(const std::string& language);

// A clean screen for each GUI test: the tall screen, English, a visible main window
// without leftovers of earlier tests, and the kit's animations off (pushes and pops show at
// once; a test of the slides turns them on with Animations::setEnabled).
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Switches the interface language ("en", "zh-Hans", ...).
    static void setLanguage(const std::string& language) { setInterfaceLanguage(language); }
};

// The text-fit check (TextFitCheck.h) as an assertion: passes when every shown text
// under the root fits, else fails with one line per text that does not.
::testing::AssertionResult textFits(const QWidget* root);
// Runs the text-fit check on a screen in each interface language. For every language `show`
// builds and shows the screen and returns the widget to check; the window is saved as
// "<screenshotName>_<language>.png" when a name is given; then `takeDown` (when given) removes
// the screen again. English is the language afterwards. For example:
//   EXPECT_TRUE(textFitsInAllLanguages([&] { return showLogin()->view(); },
//                                      [&] { closeLogin(); }, "login"));
::testing::AssertionResult textFitsInAllLanguages(const std::function<QWidget*()>& show,
                                                  const std::function<void()>& takeDown = {},
                                                  const QString& screenshotName = {});

// The bytes of a PNG picture of one colour, as a server would hand it out.
QByteArray pngBytes(int width, int height, const QColor& color);

// Renders the widget to <build>/screenshots/<name>.png; returns the file's path.
QString saveScreenshot(QWidget* widget, const QString& name);
// Runs the event loop for a moment, so posted work and deferred deletions happen.
void settle(int milliseconds = 0);

// The old way, kept only for tests not yet moved: a finger sent straight to a widget, past the
// window's hit-testing, focus and the kit's touch rules, so it reaches what no user could
// (a covered button, a hidden arrow). Every screen test uses UserInput (UserInput.h), which
// goes through the window as a user's input does; do not use Touch in new tests.
namespace Touch {
void press(QWidget* widget, const QPointF& point);
void move(QWidget* widget, const QPointF& point);
void release(QWidget* widget, const QPointF& point);
void tap(QWidget* widget, const QPointF& point);
void drag(QWidget* widget, const QPointF& from, const QPointF& to, int steps = 4);
}
