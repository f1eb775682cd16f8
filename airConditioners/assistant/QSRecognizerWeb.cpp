/*
 * Runs a recognition through a recording panel and turns the outcome the panel posts into delegate
 * calls. startSpeak creates the panel and its observer once, then at each start enlarges the
 * parent view, fades the panel in and schedules the recording. The outcome reaches webRecgnizeEnd
 * through a queued call; it fades the panel out, reports the text if there is one, then the end,
 * and shrinks the parent view again.
 */
#include "QSRecognizerWeb.h"

#include "AssistantTimings.h"
#include "TalmoController.h"
#include "UIUtil.h"

#include "util/NotificationCenter.h"

#include <QMetaObject>

QSRecognizerWeb::QSRecognizerWeb(QSRecognizerDelegate* delegate, View* parentView)
    : QSRecognizer(delegate, parentView)
{
}

QSRecognizerWeb::~QSRecognizerWeb()
{
    // The observer's callback captures this object, so it has to be withdrawn before the object
    // goes.
    NotificationCenter::defaultCenter().removeObserver(m_observer);
    delete m_panel.data();
}

void QSRecognizerWeb::startSpeak()
{
    View* parent = parentView();
    if (!parent)
        return;
    if (!m_panel) {
        m_panel = new TalmoController();
        m_observer = NotificationCenter::defaultCenter().addObserver(
            TalmoController::kEndNotification, this, [this](const Notification& note) {
                // Stays unset when the notification carries no result, which webRecgnizeEnd treats
                // like an empty text.
                std::optional<std::string> text;
                if (note.has(TalmoController::kResultKey))
                    text = note.text(TalmoController::kResultKey);
                // Posted on the main thread by the panel; handled after the post returns.
                QMetaObject::invokeMethod(this, [this, text] { webRecgnizeEnd(text); }, Qt::QueuedConnection);
            });
    }
    if (QWidget* superview = parent->parentWidget())
        parent->setFrame(QRectF(QPointF(0, 0), View::frameOf(superview).size()));
    m_panel->setFrame(QRectF(0, 0, 231, 140));
    m_panel->setCenter(parent->bounds().center());
    // The panel is kept between starts, and the last end left it transparent and hidden; both are
    // undone here so that the fade-in shows.
    m_panel->setAlpha(0);
    parent->addSubview(m_panel);
    m_panel->setHidden(false);
    // The callbacks below can run after the panel has been deleted, so they hold a tracked pointer
    // and test it.
    QPointer<TalmoController> panel(m_panel);
    UIUtil::animateAlpha(m_panel, 1, AssistantTimings::fade(), std::chrono::milliseconds(0), [panel] {
        if (panel)
            UIUtil::addAnimationShakeInView(panel, 0.9, 1.1, 0.95, nullptr);
    });
    // The recording starts as the panel appears.
    UIUtil::performAfterDelay(m_panel, AssistantTimings::panelAppearRecord(), [panel] {
        if (panel)
            panel->record();
    });
}

void QSRecognizerWeb::webRecgnizeEnd(const std::optional<std::string>& text)
{
    View* parent = parentView();
    if (m_panel) {
        QPointer<TalmoController> panel(m_panel);
        // Hidden only when the fade is over; hiding at once would cut the animation short.
        UIUtil::animateAlpha(m_panel, 0, AssistantTimings::fade(), std::chrono::milliseconds(0), [panel] {
            if (panel)
                panel->setHidden(true);
        });
    }
    // Three outcomes: no text shows a tip, the panel's cancel text passes without a word, and
    // other text goes to the delegate. The end is reported after each of them.
    if (!text || text->empty()) {
        // The parent shrinks to nothing below: the tip goes where the user sees it, over the screen.
        auto* screen = parent ? qobject_cast<View*>(parent->parentWidget()) : nullptr;
        UIUtil::showTipMessage(QStringLiteral("您没有说话哦"), screen ? screen : parent, true);
    } else if (*text != TalmoController::kCancelText && delegate()) {
        delegate()->onQSRecognizer(this, QString::fromStdString(*text));
    }
    if (delegate())
        delegate()->onQSRecognizerEnd(this);
    if (parent)
        parent->setFrame(QRectF());
}
