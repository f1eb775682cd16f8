#pragma once

#include <QPointF>
#include <QString>

#include <gtest/gtest.h>

class QWidget;

// A clean screen for each GUI test: the tall phone screen, English, a visible main window
// without leftovers of earlier tests.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Switches the interface language ("en", "zh-Hans", ...).
    static void setLanguage(const std::string& language);
};

// Renders the widget to <build>/screenshots/<name>.png; returns the file's path.
QString saveScreenshot(QWidget* widget, const QString& name);
// Runs the event loop for a moment, so posted work and deferred deletions happen.
void settle(int milliseconds = 0);

// A finger sent straight to a widget, past the window's hit-testing and focus. New tests use
// UserInput (UserInput.h), which goes through the window as a user's input does.
namespace Touch {
void press(QWidget* widget, const QPointF& point);
void move(QWidget* widget, const QPointF& point);
void release(QWidget* widget, const QPointF& point);
void tap(QWidget* widget, const QPointF& point);
void drag(QWidget* widget, const QPointF& from, const QPointF& to, int steps = 4);
}
