/*
 * Connects the assistant's recognizer and synthesizer interfaces to the speech cloud controls. The
 * recognizer keeps its own control and collects a session's text in m_resultText until onEnd hands
 * it over. The synthesizer borrows a control shared through DataEnvironment, so it attaches and
 * detaches itself as delegate instead of owning the control.
 */
#include "QSRecognizerCloud.h"

#include "AssistantSettings.h"
#include "DataEnvironment.h"
#include "UIUtil.h"

#include "util/Log.h"

#include <mutex>

QString speechCloudInitParameter()
{
    return QStringLiteral("server_url=%1,appid=%2")
        .arg(QString::fromStdString(AssistantSettings::speechServiceUrl()),
             QString::fromStdString(AssistantSettings::speechAppId()));
}

DataEnvironment& DataEnvironment::sharedDataEnvironment()
{
    static DataEnvironment* instance = nullptr;
    static std::once_flag once;
    // call_once lets a single caller construct the object even when first calls coincide; it is
    // never deleted, so the shared control does not depend on the order of static destruction.
    std::call_once(once, [] { instance = new DataEnvironment(); });
    return *instance;
}

SpeechCloudSynthesizerControl* DataEnvironment::getCloudSynthesizerControl()
{
    if (!m_control) {
        m_control = new SpeechCloudSynthesizerControl(QPointF(20, 70), speechCloudInitParameter());
        m_control->setShowUI(false);
        m_control->setSpeed(6);
    }
    return m_control;
}

QSRecognizerCloud::QSRecognizerCloud(QSRecognizerDelegate* delegate, View* parentView)
    : QSRecognizer(delegate, parentView)
{
}

QSRecognizerCloud::~QSRecognizerCloud()
{
    // The tracked pointer is null if the control was already destroyed elsewhere. Dropping the
    // delegate first keeps the deletion from calling back into an object that is itself being
    // destroyed.
    if (m_control) {
        m_control->setDelegate(nullptr);
        delete m_control.data();
    }
}

void QSRecognizerCloud::startSpeak()
{
    View* parent = parentView();
    if (!parent)
        return;
    // Otherwise a session that recognises nothing would report the previous session's text when it
    // ends.
    m_resultText.clear();
    if (!m_control) {
        m_control = new SpeechCloudRecognizerControl(QPointF(20, 70), speechCloudInitParameter());
        m_control->setSampleRate(16000);
        m_control->setEngine(QStringLiteral("sms"), QString(), QString());
        m_control->setDelegate(this);
        parent->addSubview(m_control);
    }
    // onEnd leaves the parent with an empty frame, so each start has to enlarge it again before
    // the control is placed.
    if (QWidget* superview = parent->parentWidget())
        parent->setFrame(QRectF(QPointF(0, 0), View::frameOf(superview).size()));
    // Centred horizontally on the width just taken: a superview 320 wide puts the control's centre
    // at (160, 240).
    const double width = parent->parentWidget() ? View::frameOf(parent->parentWidget()).width() : parent->frame().width();
    m_control->setCenter(QPointF(width / 2, 240));
    if (m_control->start())
        UIUtil::addAnimationShakeInView(m_control, 0.9, 1.1, 0.95, nullptr);
}

void QSRecognizerCloud::onResults(const QList<QVariantMap>& results)
{
    if (results.isEmpty())
        return;
    // Only the first result counts. Each U+3002, the Chinese full stop, is removed, so "开机。"
    // becomes "开机"; a result holding nothing else leaves the text gathered earlier in place.
    QString text = results.front().value(QStringLiteral("NAME")).toString();
    text.remove(QChar(0x3002));
    if (!text.isEmpty())
        m_resultText = text;
}

void QSRecognizerCloud::onEnd(int errorCode)
{
    (void)errorCode;   // every end is handled alike
    // The text goes out before the end, as the delegate expects. The delegate is read again for
    // the second call because the first may have replaced or cleared it.
    if (!m_resultText.isEmpty() && delegate())
        delegate()->onQSRecognizer(this, m_resultText);
    if (delegate())
        delegate()->onQSRecognizerEnd(this);
    if (View* parent = parentView())
        parent->setFrame(QRectF());
}

QSSynthesizerCloud::QSSynthesizerCloud(QSSynthesizerDelegate* delegate, View* parentView)
    : QSSynthesizer(delegate, parentView)
{
}

QSSynthesizerCloud::~QSSynthesizerCloud()
{
    // The control is the process's; it stays, without this synthesizer as its delegate.
    if (m_control)
        m_control->setDelegate(nullptr);
}

void QSSynthesizerCloud::startTTSPlayWithString(const QString& text, bool isMaleVoice)
{
    // The shared control is created with its UI hidden, so the UI is switched on when this
    // synthesizer first borrows it.
    if (!m_control) {
        m_control = DataEnvironment::sharedDataEnvironment().getCloudSynthesizerControl();
        m_control->setDelegate(this);
        m_control->setVolume(100);
        m_control->setShowUI(true);
        if (View* parent = parentView())
            parent->addSubview(m_control);
    }
    // The text cut off here ends without a call: the assistant hears the end of the new one.
    m_control->setDelegate(nullptr);
    m_control->cancel();
    m_control->setDelegate(this);
    m_control->resume();
    m_control->setVoiceName(QLatin1String(isMaleVoice ? kMaleVoice : kFemaleVoice));
    m_control->setText(text, QString());
    m_control->start();
}

void QSSynthesizerCloud::onEnd(int errorCode)
{
    Log::info("speech ended: %s", SpeechCloudSynthesizerControl::errorDescription(errorCode).toUtf8().constData());
    if (delegate())
        delegate()->onSynthesizerEnd(this);
}
