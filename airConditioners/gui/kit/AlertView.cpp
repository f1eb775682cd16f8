#include "AlertView.h"

#include "AlertViewDelegate.h"
#include "Button.h"
#include "Control.h"
#include "Fonts.h"
#include "Label.h"
#include "ModalKeys.h"
#include "Screen.h"
#include "ScrollView.h"
#include "View.h"
#include "Window.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <vector>

namespace {
constexpr double kPadding = 16;
constexpr double kLineGap = 6;
constexpr double kButtonHeight = 44;
constexpr double kTitleFontSize = 17;
constexpr double kMessageFontSize = 14;
constexpr double kCornerRadius = 8;
// Room above and below a text's lines for the letters that reach past them.
constexpr double kInkRoom = 3;
// Room between a button's title and the ends of its button.
constexpr double kButtonTitleMargin = 8;
// A title too long for a whole row shrinks down to this size rather than lose its ends.
constexpr double kMinimumButtonFontSize = 11;
// The box keeps this far from the window's top and bottom; texts taller than the room left
// scroll inside it, so its buttons are always on screen.
constexpr double kWindowMargin = 20;
// The least room the texts keep however many buttons there are.
constexpr double kLeastTextHeight = 40;
// How far an arrow key moves a scrolling text.
constexpr double kArrowKeyStep = 40;

std::vector<QPointer<AlertView>>& onScreen()
{
    static std::vector<QPointer<AlertView>> alerts;
    return alerts;
}
}

// The widget of an alert on screen: a dimmed full-window layer with the alert's box.
class AlertView::Presentation : public View {
public:
    Presentation(const QString& title, const QString& message, const QStringList& buttons, int cancelIndex,
                 int keyButton, std::function<void(int)> pressed, const QColor& boxColor = QColor(248, 248, 248),
                 Qt::Alignment messageAlignment = Qt::AlignHCenter)
        : m_boxColor(boxColor), m_cancelIndex(cancelIndex)
    {
        setObjectName("alertView");
        // Over the whole window, upright or turned as it stands now.
        setFrame(QRectF(QPointF(0, 0), Window::mainWindow()->frame().size()));
        if (!title.isEmpty())
            m_title = makeLabel("alertTitle", Fonts::boldSystemFont(kTitleFontSize), title);
        if (!message.isEmpty())
            m_message = makeLabel("alertMessage", Fonts::systemFont(kMessageFontSize), message);
        if (m_message)
            m_message->setTextAlignment(messageAlignment);
        for (int i = 0; i < buttons.size(); ++i) {
            auto* button = new Button(this);
            button->setObjectName(QString("alertButton%1").arg(i));
            button->setTitle(buttons[i]);
            button->setTitleColor(QColor(10, 95, 252));
            button->setTitleColor(QColor(120, 150, 230), Control::Highlighted);
            button->titleLabel()->setFont(i == keyButton ? Fonts::boldSystemFont(kTitleFontSize)
                                                         : Fonts::systemFont(kTitleFontSize));
            button->setTitleEdgeInsets(QMarginsF(kButtonTitleMargin, 0, kButtonTitleMargin, 0));
            button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
            button->titleLabel()->setMinimumFontSize(kMinimumButtonFontSize);
            button->addTarget(Control::TouchUpInside, [pressed, i](Control*) { pressed(i); });
            m_buttons.append(button);
        }
        m_pressed = std::move(pressed);
        m_keyboardButton = keyButton;
        layoutSubviews();
    }

    Button* button(int index) const { return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr; }
    QRectF box() const { return m_box; }
    // The pane the texts scroll in while they are taller than the box lets them be.
    ScrollView* textScroll() const { return m_textScroll && !m_textScroll->isHidden() ? m_textScroll : nullptr; }

    void layoutSubviews() override
    {
        const double contentWidth = kBoxWidth - 2 * kPadding;
        const double titleHeight = m_title ? m_title->sizeThatFits({contentWidth, 0}).height() : 0;
        const double messageHeight = m_message ? m_message->sizeThatFits({contentWidth, 0}).height() : 0;
        // Two buttons share a row only while both titles fit their half; otherwise every
        // button has a row of its own, so no title is cut.
        m_sideBySide = m_buttons.size() == 2 && std::all_of(m_buttons.begin(), m_buttons.end(), [](const Button* button) {
                           const Label* title = button->titleLabel();
                           return QFontMetricsF(title->font()).horizontalAdvance(title->text())
                                  <= kBoxWidth / 2 - 2 * kButtonTitleMargin;
                       });
        m_buttonsHeight = m_sideBySide ? kButtonHeight : kButtonHeight * m_buttons.size();
        const double gap = titleHeight > 0 && messageHeight > 0 ? kLineGap : 0;
        const double textHeight = titleHeight + gap + messageHeight;
        // Never taller than the window: what the texts cannot have of the room scrolls.
        const double room = std::max(kLeastTextHeight, bounds().height() - 2 * kWindowMargin - 2 * kPadding - m_buttonsHeight);
        const bool scrolls = textHeight > room;
        const double shownTextHeight = scrolls ? room : textHeight;
        // An alert of buttons alone (a choice without words) has no band for texts above them.
        const double textBand = textHeight > 0 ? kPadding + shownTextHeight + kPadding : 0;
        const double boxHeight = textBand + m_buttonsHeight;
        m_box = QRectF((bounds().width() - kBoxWidth) / 2, std::round((bounds().height() - boxHeight) / 2), kBoxWidth,
                       boxHeight);
        // The labels reach a little into the padding: accents above capitals ("É") rise past
        // the line's height, and a label cuts off what it draws outside its frame.
        const QMarginsF inkRoom(0, kInkRoom, 0, kInkRoom);
        QWidget* textPlane = this;
        QPointF origin(m_box.left() + kPadding, m_box.top() + kPadding);
        if (scrolls) {
            if (!m_textScroll) {
                m_textScroll = new ScrollView(this);
                m_textScroll->setObjectName("alertTextScroll");
                m_textScroll->setBackgroundColor(Qt::transparent);
                m_textScroll->setBounces(false);
            }
            m_textScroll->setHidden(false);
            m_textScroll->setFrame(QRectF(origin, QSizeF(contentWidth, shownTextHeight)) + inkRoom);
            m_textScroll->setContentSize(QSizeF(contentWidth, textHeight + 2 * kInkRoom));
            textPlane = m_textScroll;
            origin = QPointF(0, kInkRoom);
        } else if (m_textScroll) {
            m_textScroll->setHidden(true);
        }
        double y = origin.y();
        for (Label* label : {m_title, m_message}) {
            if (!label)
                continue;
            if (label->parentWidget() != (scrolls ? m_textScroll->contentContainer() : this))
                View::addSubview(textPlane, label);
            const double height = label == m_title ? titleHeight : messageHeight;
            label->setFrame(QRectF(origin.x(), y, contentWidth, height) + inkRoom);
            y += height + gap;
        }
        const double top = m_box.bottom() - m_buttonsHeight;
        for (int i = 0; i < m_buttons.size(); ++i) {
            if (m_sideBySide) {
                m_buttons[i]->setFrame(QRectF(m_box.left() + i * kBoxWidth / 2, top, kBoxWidth / 2, kButtonHeight));
                continue;
            }
            // Stacked, the cancel button takes the last row, as on the platform; the others keep
            // their order above it.
            const int row = i == m_cancelIndex ? int(m_buttons.size()) - 1 : (m_cancelIndex >= 0 && i > m_cancelIndex ? i - 1 : i);
            m_buttons[i]->setFrame(QRectF(m_box.left(), top + row * kButtonHeight, kBoxWidth, kButtonHeight));
        }
        update();
    }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override
    {
        painter.fillRect(rect, QColor(0, 0, 0, 100));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_boxColor);
        painter.drawRoundedRect(m_box, kCornerRadius, kCornerRadius);
        if (m_buttons.isEmpty())
            return;
        painter.setPen(QColor(200, 200, 204));
        const double top = m_box.bottom() - m_buttonsHeight;
        painter.drawLine(QPointF(m_box.left(), top), QPointF(m_box.right(), top));
        if (m_sideBySide)
            painter.drawLine(QPointF(m_box.center().x(), top), QPointF(m_box.center().x(), m_box.bottom()));
        else
            for (int i = 1; i < m_buttons.size(); ++i)
                painter.drawLine(QPointF(m_box.left(), top + i * kButtonHeight),
                                 QPointF(m_box.right(), top + i * kButtonHeight));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();  // the alert covers the screen: touches around it go nowhere
    }

    void wheelEvent(QWheelEvent* event) override
    {
        event->accept();  // nor does the wheel: what scrolls is the alert's text, under the pointer
    }

    // The keys the alert answers as the platform's do: Return and Escape press the button the
    // alert draws bold as its default (its key button); the arrows and the page keys move a
    // text that scrolls, never past its ends. The keys are the alert's while it is on top
    // (ModalKeys), so none reaches the screen under it.
    void keyPressEvent(QKeyEvent* event) override
    {
        event->accept();
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            if (m_keyboardButton >= 0 && !event->isAutoRepeat())
                m_pressed(m_keyboardButton);
            return;
        case Qt::Key_Up:
            scrollTextBy(-kArrowKeyStep);
            return;
        case Qt::Key_Down:
            scrollTextBy(kArrowKeyStep);
            return;
        case Qt::Key_PageUp:
            scrollTextBy(m_textScroll ? -m_textScroll->height() : 0);
            return;
        case Qt::Key_PageDown:
        case Qt::Key_Space:
            scrollTextBy(m_textScroll ? m_textScroll->height() : 0);
            return;
        default:
            return;
        }
    }

private:
    Label* makeLabel(const char* name, const QFont& font, const QString& text)
    {
        auto* label = new Label(this);
        label->setObjectName(name);
        label->setFont(font);
        label->setNumberOfLines(0);
        label->setTextAlignment(Qt::AlignHCenter);
        // Texts from outside may hold words longer than the box; and a sentence should not
        // leave its last one or two letters alone on a line.
        label->setBreaksLongWords(true);
        label->setBalancesLastLines(true);
        label->setText(text);
        return label;
    }

    // Moves a scrolling text by the distance, stopping at its first and its last line.
    void scrollTextBy(double distance)
    {
        ScrollView* scroll = textScroll();
        if (!scroll)
            return;
        const double last = std::max(0.0, scroll->contentSize().height() - scroll->visibleContentSize().height());
        const double y = std::clamp(scroll->contentOffset().y() + distance, 0.0, last);
        scroll->setContentOffset(QPointF(scroll->contentOffset().x(), y));
    }

    QColor m_boxColor;
    int m_cancelIndex = -1;
    Label* m_title = nullptr;
    Label* m_message = nullptr;
    ScrollView* m_textScroll = nullptr;
    std::function<void(int)> m_pressed;
    int m_keyboardButton = -1;
    QList<Button*> m_buttons;
    QRectF m_box;
    double m_buttonsHeight = 0;
    bool m_sideBySide = false;
};

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                     const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
    : m_title(title), m_message(message), m_delegate(delegate)
{
    // Made on a worker thread, it still belongs to the main thread, where it shows.
    if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
    if (!cancelButtonTitle.isEmpty())
        m_cancelIndex = addButtonWithTitle(cancelButtonTitle);
    for (const QString& other : otherButtonTitles) {
        const int index = addButtonWithTitle(other);
        if (m_firstOtherIndex < 0)
            m_firstOtherIndex = index;
    }
}

AlertView::~AlertView()
{
    std::erase_if(onScreen(), [this](const QPointer<AlertView>& a) { return !a || a == this; });
    delete m_presentation.data();
}

void AlertView::setTitle(const QString& title)
{
    m_title = title;
}

void AlertView::setMessage(const QString& message)
{
    m_message = message;
}

int AlertView::addButtonWithTitle(const QString& title)
{
    m_buttonTitles.append(title);
    return int(m_buttonTitles.size()) - 1;
}

QString AlertView::buttonTitleAtIndex(int index) const
{
    return index >= 0 && index < m_buttonTitles.size() ? m_buttonTitles[index] : QString();
}

int AlertView::keyButtonIndex() const
{
    if (m_keyButtonIndex >= 0 && m_keyButtonIndex < m_buttonTitles.size())
        return m_keyButtonIndex;
    if (m_cancelIndex >= 0)
        return m_cancelIndex;
    return m_buttonTitles.size() == 1 ? 0 : -1;
}

Button* AlertView::buttonAtIndex(int index) const
{
    auto* presentation = static_cast<Presentation*>(m_presentation.data());
    return presentation ? presentation->button(index) : nullptr;
}

QRectF AlertView::alertFrame() const
{
    auto* presentation = static_cast<Presentation*>(m_presentation.data());
    return presentation ? presentation->box() : QRectF();
}

QList<AlertView*> AlertView::visibleAlerts()
{
    QList<AlertView*> result;
    for (const auto& alert : onScreen())
        if (alert && alert->m_onScreen)
            result.append(alert);
    return result;
}

void AlertView::show()
{
    presentOnScreen();
}

void AlertView::presentOnScreen()
{
    if (m_onScreen || m_dismissed)
        return;
    // A touch in progress on the screen below is cancelled: it must not end as a tap there.
    Control::cancelAllTracking();
    QPointer<AlertView> alive(this);
    auto* presentation = new Presentation(
        m_title, m_message, m_buttonTitles, m_cancelIndex, keyButtonIndex(),
        [alive](int index) {
            if (alive)
                alive->buttonPressed(index);
        },
        m_boxColor, m_messageAlignment);
    m_presentation = presentation;
    Window::mainWindow()->addSubview(presentation);
    ModalKeys::push(presentation);
    m_onScreen = true;
    onScreen().emplace_back(this);
    if (m_delegate)
        m_delegate->willPresentAlertView(this);
    if (alive && m_delegate)
        m_delegate->didPresentAlertView(this);
}

void AlertView::buttonPressed(int index)
{
    QPointer<AlertView> alive(this);
    if (m_delegate)
        m_delegate->alertViewClickedButtonAtIndex(this, index);
    if (alive && index == m_cancelIndex && m_delegate)
        m_delegate->alertViewCancel(this);
    if (alive)
        dismissOnScreen(index);
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex, bool)
{
    dismissOnScreen(buttonIndex);
}

void AlertView::dismissOnScreen(int buttonIndex)
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    QPointer<AlertView> alive(this);
    if (m_delegate)
        m_delegate->alertViewWillDismissWithButtonIndex(this, buttonIndex);
    if (!alive)
        return;
    const bool wasOnScreen = m_onScreen;
    m_onScreen = false;
    if (m_presentation) {
        ModalKeys::remove(m_presentation);
        m_presentation->hide();
    }
    if (m_delegate)
        m_delegate->alertViewDidDismissWithButtonIndex(this, buttonIndex);
    if (!alive)
        return;
    didFinishDismissal(buttonIndex);
    if (alive && wasOnScreen)
        deleteLater();
}
