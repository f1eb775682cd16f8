/*
 * Builds an alert from labels, buttons, an optional input field and a custom subview, and runs it
 * from show to release. All heights and positions come from recalcSizeAndLayout, which
 * sizeThatFits runs to measure and layoutSubviews runs to place. show puts the alert into a new
 * overlay window; a button press, or a key standing for one, goes through onButtonPress to
 * dismissWithClickedButtonIndex, and releaseWindow then deletes the window with the alert in it.
 * Delegate calls run in between and may delete the alert, which is why guarded pointers are
 * checked along the way.
 */
#include "BQAlertView.h"

#include "BQAlertOverlayWindow.h"
#include "BQAlertViewDelegate.h"
#include "BQViewController.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Label.h"
#include "kit/ModalKeys.h"
#include "kit/Screen.h"
#include "kit/TextField.h"

#include "util/Log.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QScroller>
#include <QTextEdit>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr double kSuperviewInset = 20;
constexpr double kTitleFontSize = 18;
constexpr double kMessageFontSize = 16;
constexpr double kUnboundedTextHeight = 1000;
constexpr int kFadeMs = 200;
// Whole-number division makes 1000 / 15 into 66, so the step starts 266 ms after show.
constexpr int kPulseToLastStepMs = 200 + 1000 / 15;  // the pulse's last step starts here
constexpr double kKeyboardGap = 20;
const QColor kIos7ButtonTitle(10, 95, 252);

// The platform's integral frame: origin rounded down, far edges rounded up.
QRectF integral(const QRectF& r)
{
    // The edges are rounded, not the size: a span from 10.4 to 20.2 becomes 10 to 21, 11 wide, so
    // the result covers the whole of the given rectangle.
    const double left = std::floor(r.left());
    const double top = std::floor(r.top());
    return QRectF(left, top, std::ceil(r.right()) - left, std::ceil(r.bottom()) - top);
}

Image halfCapped(const char* name)
{
    // Each cap is half the picture, cut to a whole number: a picture 41 wide gets a cap of 20.
    const Image image = Image::named(name);
    return image.stretchable(int(image.width() / 2), int(image.height() / 2));
}

// The owner is both the animation's parent and the context of its connections. If it is deleted
// during the fade, the animation goes too and finished is not called. The view has its own guard,
// as it need not be the owner.
void fade(QObject* owner, View* view, double from, double to, std::function<void()> finished)
{
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(kFadeMs);
    QPointer<View> target(view);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner, [target](const QVariant& value) {
        if (target)
            target->setAlpha(value.toDouble());
    });
    if (finished)
        QObject::connect(animation, &QVariantAnimation::finished, owner, finished);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
}  // namespace

BQAlertView::BQAlertView()
{
    commonInit();
}

BQAlertView::BQAlertView(const QRectF& frame)
{
    commonInit();
    setFrame(frame);
    // An empty frame keeps the default width and height limit that commonInit has set.
    if (!frame.isEmpty()) {
        // Taken as they are, without the setters' rules.
        m_width = frame.width();
        m_maxHeight = frame.height();
    }
}

BQAlertView::BQAlertView(const QString& title, const QString& message, BQAlertViewDelegate* delegate,
                         const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
{
    commonInit();
    setTitle(title);
    setMessage(message);
    m_delegate = delegate;
    // The button has to exist before its index is set, since setCancelButtonIndex ignores an index
    // without a button. The cancel button is therefore number 0 and the first other button number
    // 1; without a cancel button the first other one is 0, and without others its index stays -1.
    if (!cancelButtonTitle.isEmpty()) {
        addButtonWithTitle(cancelButtonTitle);
        setCancelButtonIndex(0);
    }
    for (const QString& other : otherButtonTitles) {
        if (m_firstOtherButtonIndex < 0)
            m_firstOtherButtonIndex = numberOfButtons();
        addButtonWithTitle(other);
    }
}

BQAlertView::~BQAlertView()
{
    Log::info("BQAlertView: BQAlertOverlayWindow dealloc");
}

void BQAlertView::commonInit()
{
    setObjectName("bqAlertView");
    setBackgroundColor(Qt::transparent);
    m_style = 0;
    // Zero asks the setters for their defaults, 284 and 358, which they raise if the background
    // picture is larger. This also loads that picture during construction.
    setWidth(0);
    setMaxHeight(0);
    m_buttonLayout = 0;
    m_cancelButtonIndex = -1;
    m_firstOtherButtonIndex = -1;
}

bool BQAlertView::CurrentVersionIsIOS7()
{
    return Screen::isIos7OrLater();
}

QString BQAlertView::title() const
{
    return m_title;
}

void BQAlertView::setTitle(const QString& title)
{
    m_title = title;
    if (!m_titleLabel) {
        m_titleLabel = new Label(this);
        m_titleLabel->setObjectName("bqAlertTitle");
        m_titleLabel->setFont(Fonts::boldSystemFont(kTitleFontSize));
        m_titleLabel->setTextColor(CurrentVersionIsIOS7() ? Qt::black : Qt::white);
        m_titleLabel->setTextAlignment(Qt::AlignHCenter);
        m_titleLabel->setNumberOfLines(0);
        m_titleLabel->setFrame(QRectF());
    }
    m_titleLabel->setText(title);
    setNeedsLayout();
}

QString BQAlertView::message() const
{
    // The label holds the only copy that is read back, so a message that was never set reads as
    // empty.
    return m_messageLabel ? m_messageLabel->text() : QString();
}

void BQAlertView::setMessage(const QString& message)
{
    if (!m_messageLabel) {
        m_messageLabel = new Label(this);
        m_messageLabel->setObjectName("bqAlertMessage");
        m_messageLabel->setFont(Fonts::systemFont(kMessageFontSize));
        m_messageLabel->setTextColor(CurrentVersionIsIOS7() ? Qt::black : Qt::white);
        m_messageLabel->setTextAlignment(Qt::AlignHCenter);
        m_messageLabel->setNumberOfLines(0);
        m_messageLabel->setFrame(QRectF());
    }
    // The message is kept in both the label and this scrolling view, because only the layout
    // decides, by m_usesMessageTextView, which of the two gets the message's place.
    if (!m_messageTextView) {
        m_messageTextView = new QTextEdit(this);
        m_messageTextView->setObjectName("bqAlertMessageTextView");
        m_messageTextView->setReadOnly(true);
        m_messageTextView->setFont(Fonts::systemFont(kMessageFontSize));
        m_messageTextView->setStyleSheet("QTextEdit { background: white; color: #333; border: none; border-radius: 5px; }");
        // A finger's drag moves the text, as the wheel does.
        QScroller::grabGesture(m_messageTextView->viewport(), QScroller::LeftMouseButtonGesture);
        View::setFrameOf(m_messageTextView, QRectF());
    }
    m_messageLabel->setText(message);
    m_messageTextView->setPlainText(message);  // never read as markup
    setNeedsLayout();
}

void BQAlertView::setCancelButtonIndex(int index)
{
    // An index out of range changes nothing, so passing -1 does not take back an earlier choice.
    if (index < 0 || index >= numberOfButtons())
        return;
    m_cancelButtonIndex = index;
    Button* button = m_buttons[index];
    button->setBackgroundImage(halfCapped("BQAlertViewCancelButtonBackground.png"), Control::Normal);
    button->setBackgroundImage(halfCapped("BQAlertViewButtonBackground_Highlighted.png"), Control::Highlighted);
}

void BQAlertView::setCustomSubview(QWidget* view)
{
    m_customSubview = view;
    if (view)
        addSubview(view);
    setNeedsLayout();
}

double BQAlertView::width() const
{
    // The limit is applied on reading and m_width stays as set: in a superview 290 wide an alert
    // of 284 reports 270, in one 320 wide it reports 284 again.
    if (QWidget* superview = parentWidget())
        return std::min(m_width, View::frameOf(superview).width() - kSuperviewInset);
    return m_width;
}

void BQAlertView::setWidth(double width)
{
    if (width <= 0)
        width = kDefaultWidth;
    m_width = std::max(width, backgroundImage().width());
}

double BQAlertView::maxHeight() const
{
    if (QWidget* superview = parentWidget())
        return std::min(m_maxHeight, View::frameOf(superview).height() - kSuperviewInset);
    return m_maxHeight;
}

void BQAlertView::setMaxHeight(double maxHeight)
{
    if (maxHeight <= 0)
        maxHeight = kDefaultMaxHeight;
    m_maxHeight = std::max(maxHeight, backgroundImage().height());
}

Image BQAlertView::backgroundImage()
{
    // Loaded on first use and then kept. A null picture given to setBackgroundImage brings the
    // default back at the next call.
    if (m_backgroundImage.isNull())
        m_backgroundImage = Image::named(CurrentVersionIsIOS7() ? "BQAlertViewIOS7Background.png"
                                                                : "BQAlertViewBackground2.png")
                                .stretchable(15, 30);
    return m_backgroundImage;
}

TextField* BQAlertView::inputTextField()
{
    // Asking for the field creates it, whatever the style. Code that only wants to know whether
    // there is one must look at m_inputTextField.
    if (!m_inputTextField) {
        m_inputTextField = new TextField(this);
        m_inputTextField->setObjectName("bqAlertInput");
        m_inputTextField->setBorderStyle(TextField::BorderStyle::RoundedRect);
        m_inputTextField->setFrame(QRectF());
    }
    return m_inputTextField;
}

int BQAlertView::addButtonWithTitle(const QString& title)
{
    auto* button = new Button(this);
    button->setObjectName(QString("bqAlertButton%1").arg(m_buttons.size()));
    button->setTitle(title);
    if (Screen::isIos7OrLater())
        button->setTitleColor(kIos7ButtonTitle);
    button->setBackgroundImage(halfCapped("KJAlertViewButtonBackground.png"), Control::Normal);
    button->setBackgroundImage(halfCapped("KJAlertViewButtonBackground_Highlighted.png"), Control::Highlighted);
    QPointer<Button> pressed(button);
    button->addTarget(Control::TouchUpInside, [this, pressed](Control*) {
        if (pressed)
            onButtonPress(pressed);
    });
    m_buttons.append(button);
    setNeedsLayout();
    // The index returned is the position in m_buttons, the same number that the delegate calls and
    // the cancel index use.
    return int(m_buttons.size()) - 1;
}

QString BQAlertView::buttonTitleAtIndex(int index) const
{
    if (index < 0 || index >= numberOfButtons())
        return {};
    return m_buttons[index]->titleForState(Control::Normal);
}

Button* BQAlertView::buttonAtIndex(int index) const
{
    return index >= 0 && index < numberOfButtons() ? m_buttons[index] : nullptr;
}

QSizeF BQAlertView::titleLabelSize() const
{
    if (!m_titleLabel || m_titleLabel->text().isEmpty())
        return {contentWidth(), 0};
    // The width is fixed and the height left open up to 1000, so the text wraps at the content
    // width and reports the height it needs.
    const double height = m_titleLabel->sizeThatFits({contentWidth(), kUnboundedTextHeight}).height();
    return {contentWidth(), std::min(height, kUnboundedTextHeight)};
}

QSizeF BQAlertView::messageLabelSize() const
{
    if (!m_messageLabel || m_messageLabel->text().isEmpty())
        return {contentWidth(), 0};
    const double height = m_messageLabel->sizeThatFits({contentWidth(), kUnboundedTextHeight}).height();
    return {contentWidth(), std::min(height, kUnboundedTextHeight)};
}

QSizeF BQAlertView::inputTextFieldSize() const
{
    // Returning early keeps a plain alert from creating an input field just by being measured.
    if (m_style == 0)
        return {0, 0};
    const double height = const_cast<BQAlertView*>(this)->inputTextField()->sizeThatFits({0, 0}).height();
    return {contentWidth(), height};
}

double BQAlertView::buttonHeight() const
{
    // The first button's height stands for every button, in measuring as well as in placing.
    return m_buttons.isEmpty() ? 0 : m_buttons.first()->sizeThatFits({0, 0}).height();
}

QSizeF BQAlertView::buttonsAreaSize_SideBySide() const
{
    return {contentWidth(), m_buttons.isEmpty() ? 0 : buttonHeight()};
}

QSizeF BQAlertView::buttonsAreaSize_Stacked() const
{
    const long long count = m_buttons.size();  // signed: no buttons make -5
    // Gaps lie only between buttons: three buttons of 44 make 132 + 10 = 142. The -5 for no
    // buttons takes back one of the gaps in the total.
    return {contentWidth(), count * buttonHeight() + (count - 1) * kSpacing};
}

QSizeF BQAlertView::recalcSizeAndLayout(bool layout)
{
    // Side by side needs layout 0 and exactly two buttons; a single button is stacked in either
    // layout.
    const bool stacked = m_buttonLayout != 0 || m_buttons.size() != 2;
    const double t = titleLabelSize().height();
    double m = messageLabelSize().height();
    const double f = inputTextFieldSize().height();
    const double c = m_customSubview ? View::frameOf(m_customSubview).height() : 0;
    const double a = stacked ? buttonsAreaSize_Stacked().height() : buttonsAreaSize_SideBySide().height();
    // The gaps count even where a part is absent. Title 22, message 40 and two buttons of 44 side
    // by side, with no field or custom view, make 16 + 22 + 5 + 40 + 5 + 5 + 44 + 15 = 152.
    double total = kTopInset + t + kSpacing + m + c + kSpacing + (m_style == 1 ? f + kSpacing : 0) + kSpacing + a
        + kBottomInset;
    // Only the message gives way. With a limit of 358, a total of 500 and a message of 300, the
    // other parts need 200 and the message gets 158. The switch to the scrolling view happens in a
    // measuring run too, and nothing here switches it back.
    if (maxHeight() < total) {
        m = maxHeight() - (total - m);
        total = maxHeight();
        m_usesMessageTextView = true;
    }
    if (layout) {
        const double w = contentWidth();
        // y is the top of the next part. Without a title it stays at the top inset and the message
        // moves up into the title's place.
        double y = kTopInset;
        if (m_titleLabel && !m_titleLabel->text().isEmpty()) {
            m_titleLabel->setFrame(QRectF(kMargin, kTopInset, w, t));
            y = kTopInset + t + kSpacing;
        }
        if (m_messageLabel && !m_messageLabel->text().isEmpty()) {
            if (m_usesMessageTextView)
                View::setFrameOf(m_messageTextView, QRectF(kMargin, y, w, m));
            else
                m_messageLabel->setFrame(QRectF(kMargin, y, w, m));
            y += m + kSpacing;
        }
        if (m_style == 1) {
            inputTextField()->setFrame(QRectF(kMargin, y, w, f));
            y += f + kSpacing;
        }
        if (m_customSubview) {
            const QRectF custom = View::frameOf(m_customSubview);
            View::setFrameOf(m_customSubview, QRectF(kMargin, y, custom.width(), custom.height()));
            y += c + kSpacing;
        }
        if (!m_buttons.isEmpty()) {
            const double b = buttonHeight();
            if (stacked) {
                for (Button* button : m_buttons) {
                    button->setFrame(QRectF(kMargin, y, w, b));
                    y += b + kSpacing;
                }
            } else {
                // At the default width w is 264 and half is 127: the buttons span 10 to 137 and
                // 147 to 274, which leaves 10 between them and 10 at the right edge.
                const double half = (w - 10) / 2;
                m_buttons[0]->setFrame(QRectF(kMargin, y, half, b));
                m_buttons[1]->setFrame(QRectF(20 + half, y, half, b));
            }
        }
    }
    return {width(), total};
}

QSizeF BQAlertView::sizeThatFits(const QSizeF&) const
{
    // Measuring is not free of side effects, hence the cast: it may load the background, create
    // the input field or switch to the scrolling message.
    return const_cast<BQAlertView*>(this)->recalcSizeAndLayout(false);
}

void BQAlertView::layoutSubviews()
{
    recalcSizeAndLayout(true);
}

void BQAlertView::centreInSuperview()
{
    QWidget* superview = parentWidget();
    if (!superview)
        return;
    // The size depends on the superview's limits, so the alert must already have its parent here.
    // The frame is in the superview's own coordinates, which start at 0, 0.
    QRectF frame(QPointF(0, 0), sizeThatFits({}));
    frame.moveCenter(QRectF(QPointF(0, 0), View::frameOf(superview).size()).center());
    setFrame(integral(frame));
    layoutIfNeeded();
}

void BQAlertView::show()
{
    // An alert that has its window is not shown a second time.
    if (m_window)
        return;
    auto* window = new BQAlertOverlayWindow();
    auto* controller = new BQViewController(window);
    window->setAlpha(0);
    window->setRootViewController(controller);
    controller->view()->setFrame(QRectF(0, 0, Screen::width(), Screen::height()));
    window->makeKeyAndVisible();
    m_window = window;
    ModalKeys::push(this);
    fade(window, window, 0, 1, nullptr);
    controller->view()->addSubview(this);
    centreInSuperview();
    QPointer<BQAlertView> alive(this);
    if (m_delegate)
        m_delegate->willPresentAlertView(this);
    // The pulse: did-present comes as its last step starts.
    QTimer::singleShot(kPulseToLastStepMs, this, [this] {
        // The timer is tied to the alert and dies with it. A dismissal begun within the 266 ms
        // also drops the call, so the delegate never hears "did present" after "will dismiss".
        if (m_delegate && !m_dismissing)
            m_delegate->didPresentAlertView(this);
    });
    if (alive && m_style == 1) {
        // The field gets its frame before it takes the focus.
        layoutIfNeeded();
        inputTextField()->becomeFirstResponder();
    }
}

void BQAlertView::onButtonPress(Button* button)
{
    const int index = int(m_buttons.indexOf(button));
    QPointer<BQAlertView> alive(this);
    // The order for the cancel button is clicked, cancel, then the dismissal. The delegate may
    // delete the alert in either call, so alive is checked before each next step; if it dismisses
    // the alert itself, the dismissal below returns at once.
    if (m_delegate)
        m_delegate->alertViewClickedButtonAtIndex(this, index);
    if (alive && index == m_cancelButtonIndex && m_delegate)
        m_delegate->alertViewCancel(this);
    if (alive)
        dismissWithClickedButtonIndex(index, true);
}

void BQAlertView::dismissWithClickedButtonIndex(int buttonIndex, bool animated)
{
    // The flag is set once and not cleared again, so the will-dismiss and did-dismiss calls are
    // made for the first dismissal only.
    if (m_dismissing)
        return;
    m_dismissing = true;
    ModalKeys::remove(this);
    if (m_style == 1 && m_inputTextField && m_inputTextField->isFirstResponder())
        m_inputTextField->resignFirstResponder();
    QPointer<BQAlertView> alive(this);
    if (m_delegate)
        m_delegate->alertViewWillDismissWithButtonIndex(this, buttonIndex);
    if (!alive)
        return;
    // An alert that was not shown has nothing to fade, but its delegate still gets both dismissal
    // calls.
    if (!m_window) {
        releaseWindow(buttonIndex);
        return;
    }
    if (!animated) {
        m_window->resignKeyWindow();
        releaseWindow(buttonIndex);
        return;
    }
    m_window->setBackgroundColor(Qt::transparent);
    m_window->setAlpha(1);
    // The key status goes back as the fade starts, so the window below does not wait for its end.
    m_window->resignKeyWindow();
    fade(m_window, m_window, 1, 0, [alive, buttonIndex] {
        if (alive)
            alive->releaseWindow(buttonIndex);
    });
}

void BQAlertView::releaseWindow(int buttonIndex)
{
    QPointer<BQAlertView> alive(this);
    // The delegate is told while the alert and its window still exist, so it can still read the
    // alert, for example its input field.
    if (m_delegate)
        m_delegate->alertViewDidDismissWithButtonIndex(this, buttonIndex);
    if (!alive)
        return;
    // The window takes its controller, the controller's view and this alert with it.
    if (m_window) {
        BQAlertOverlayWindow* window = m_window;
        m_window = nullptr;
        window->hide();
        // The alert is a descendant of this window, so deleting the window at once would destroy
        // the alert inside its own method; deleteLater waits for the event loop.
        window->deleteLater();
    }
}

void BQAlertView::onKeyboardWillShow(const QRectF& keyboardEndFrame)
{
    QWidget* superview = parentWidget();
    if (!superview)
        return;
    // Moves the keyboard's frame from window to superview coordinates, to compare it with the
    // alert's frame: with the superview 20 below the window's top, a keyboard top of 300 becomes
    // 280.
    const QRectF keyboard = keyboardEndFrame.translated(-superview->mapTo(superview->window(), QPoint(0, 0)));
    if (!keyboard.intersects(frame()))
        return;
    const double keyboardTop = keyboard.top();
    // With the keyboard's top at 280 the alert may be 260 high. A taller one gets that limit, and
    // its message shrinks and scrolls; centred at 140 it then spans 10 to 270.
    if (frame().height() > keyboardTop - kKeyboardGap) {
        setMaxHeight(keyboardTop - kKeyboardGap);
        sizeToFit();
        layoutIfNeeded();
    }
    QRectF moved = frame();
    moved.moveCenter(QPointF(frame().center().x(), keyboardTop / 2));
    setFrame(integral(moved));
}

void BQAlertView::onKeyboardWillHide()
{
    centreInSuperview();
}

void BQAlertView::keyPressEvent(QKeyEvent* event)
{
    // Accepted before anything else, so that no key, used or not, travels on to a parent widget,
    // not even during the fade.
    event->accept();
    if (m_dismissing)
        return;
    QScrollBar* lines = m_usesMessageTextView && m_messageTextView ? m_messageTextView->verticalScrollBar() : nullptr;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: {
        // A key held down does not answer, otherwise its repeats could press a button the user has
        // not yet seen.
        if (event->isAutoRepeat())
            return;
        // Two buttons without a cancel button give -1: neither is a clear answer, so Return and
        // Escape press nothing.
        const int answering = m_cancelButtonIndex >= 0 ? m_cancelButtonIndex : numberOfButtons() == 1 ? 0 : -1;
        if (answering >= 0)
            onButtonPress(m_buttons[answering]);
        else if (numberOfButtons() == 0 && event->key() == Qt::Key_Escape && m_delegate)
            m_delegate->touchAlertScreen(this);
        return;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Without a scrolling message there is no scroll bar and the key has no effect.
        if (lines)
            lines->triggerAction(event->key() == Qt::Key_Up ? QAbstractSlider::SliderSingleStepSub
                                                            : QAbstractSlider::SliderSingleStepAdd);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (lines)
            lines->triggerAction(event->key() == Qt::Key_PageUp ? QAbstractSlider::SliderPageStepSub
                                                                : QAbstractSlider::SliderPageStepAdd);
        return;
    default:
        return;
    }
}

void BQAlertView::drawRect(QPainter& painter, const QRectF& rect)
{
    backgroundImage().draw(painter, rect);
}
