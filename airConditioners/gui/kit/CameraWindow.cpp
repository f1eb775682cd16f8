/*
 * Shows a camera screen as a window of its own, with a viewfinder above a bar holding a cancel and
 * a take button. The window knows nothing of the camera: setViewfinder() hands it a widget and a
 * function that takes the picture. Cancelling just calls the function given to the constructor,
 * which decides what happens to the window.
 */
#include "CameraWindow.h"

#include "Button.h"
#include "Fonts.h"
#include "Label.h"
#include "Screen.h"

#include "util/LocalizedStrings.h"

namespace {
constexpr double kBarHeight = 96;
constexpr double kButtonHeight = 44;
constexpr double kButtonWidth = 130;
constexpr double kSideMargin = 12;
constexpr double kTitleFontSize = 17;
constexpr double kMinimumTitleFontSize = 12;
constexpr double kTitleMargin = 6;

// Titles come from the string tables and vary in length, so the font may shrink from 17 down to 12
// to fit the 118 points left between the margins.
Button* makeBarButton(const char* key, const char* objectName, QWidget* bar)
{
    auto* button = new Button(bar);
    button->setObjectName(objectName);
    button->setTitle(QString::fromStdString(LocalizedStrings::text(key)));
    button->setTitleColor(Qt::white);
    button->setTitleColor(QColor(170, 170, 170), Control::Highlighted);
    button->setTitleEdgeInsets(QMarginsF(kTitleMargin, 0, kTitleMargin, 0));
    button->titleLabel()->setFont(Fonts::systemFont(kTitleFontSize));
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button->titleLabel()->setMinimumFontSize(kMinimumTitleFontSize);
    return button;
}
}  // namespace

CameraWindow::CameraWindow(QWidget* phone, std::function<void()> cancelled) : View(phone)
{
    setObjectName("cameraPicker");
    // The dialog flag makes this a separate window although it has a parent, which still owns it.
    setWindowFlags(Qt::Dialog);
    // Closing merely hides the window; it lives on until its owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setBackgroundColor(Qt::black);
    m_bar = new View(this);
    m_bar->setObjectName("cameraBar");
    m_bar->setBackgroundColor(QColor(20, 20, 20));
    m_cancelButton = makeBarButton(kCancelKey, "cameraCancelButton", m_bar);
    m_cancelButton->addTarget(Control::TouchUpInside, [cancelled = std::move(cancelled)](Control*) {
        if (cancelled)
            cancelled();
    });
    m_takeButton = makeBarButton(kTakeKey, "cameraTakeButton", m_bar);
    // The function is read at the moment of the press, so the button does nothing until
    // setViewfinder() has supplied one.
    m_takeButton->addTarget(Control::TouchUpInside, [this](Control*) {
        if (m_take)
            m_take();
    });
    // Over the phone: in its place and of its size, as the phone's own camera screen is.
    const QRect area = phone ? QRect(phone->mapToGlobal(QPoint(0, 0)), phone->size())
                             : QRect(0, 0, int(Screen::width()), int(Screen::height()));
    setGeometry(area);
    // Places the bar and buttons now, without waiting for a resize event, which Qt holds back for
    // a hidden widget.
    layoutSubviews();
}

CameraWindow::~CameraWindow() = default;

// Reparenting makes the window the viewfinder's owner. It also hides the widget, hence the show()
// after it. With a null viewfinder just the bar is laid out.
void CameraWindow::setViewfinder(QWidget* viewfinder, std::function<void()> take)
{
    m_viewfinder = viewfinder;
    m_take = std::move(take);
    if (viewfinder) {
        viewfinder->setParent(this);
        viewfinder->show();
    }
    layoutSubviews();
}

// In a window of 320 by 480 the bar starts at 384, the buttons sit 26 below its top at x 12 and
// 178, and the viewfinder gets the 384 points above. Below a width of 284 the two buttons would
// overlap.
void CameraWindow::layoutSubviews()
{
    const QRectF all = bounds();
    const QRectF bar(0, all.height() - kBarHeight, all.width(), kBarHeight);
    View::setFrameOf(m_bar, bar);
    const double y = (kBarHeight - kButtonHeight) / 2;
    View::setFrameOf(m_cancelButton, QRectF(kSideMargin, y, kButtonWidth, kButtonHeight));
    View::setFrameOf(m_takeButton, QRectF(bar.width() - kSideMargin - kButtonWidth, y, kButtonWidth, kButtonHeight));
    if (m_viewfinder)
        View::setFrameOf(m_viewfinder, QRectF(0, 0, all.width(), bar.top()));
}
