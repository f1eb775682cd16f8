/*
 * Builds a figure, two text bubbles, a speak button and a dimming background in a parent view, and
 * drives listening and speaking through them. The first press on the speak button switches the
 * assistant on, a later one starts the recognizer. When listening ends, the last text heard goes
 * to the delegate, and a text it refuses may go to a keyword server whose answer returns to the
 * delegate. Flags for enabled, listening and speaking decide which presses count. Showing text
 * stops the figure's blinking; hiding a bubble starts it again. Delayed steps hold guarded
 * pointers, since the view may be gone before they run.
 */
#include "NorvoSpirit.h"

#include <QEvent>
#include <QTimer>

#include "AssistantTimings.h"
#include "AudioDevices.h"
#include "AudioInput.h"
#include "AudioOutput.h"
#include "QSRecognizerCloud.h"
#include "QSRecognizerWeb.h"
#include "QSSynthesizerWeb.h"
#include "SpiritArtwork.h"
#include "UIUtil.h"
#include "VLKXibViewUtils.h"
#include "VLKAdditions.h"

#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "util/Log.h"
#include "util/UserDefaults.h"

#include <QDateTime>
#include <QPainter>

namespace {

// The parts' sizes, as the assistant's artwork is drawn for them.
constexpr QSizeF kSpiritSize(80, 100);
constexpr QSizeF kSpeakButtonSize(60, 60);
constexpr QSizeF kDialogAreaSize(280, 210);
// Both bubbles are placed within the 280 by 210 dialog area: 10 + 260 + 10 fills its width, the
// upper one ends at 96, the lower one starts at 110 and ends at 204. Changing one size means
// checking the others.
constexpr QRectF kUpperBubble(10, 6, 260, 90);
constexpr QRectF kLowerBubble(10, 110, 260, 94);
// In the parent view's coordinates; used unless the caller gives an origin of its own.
constexpr QPointF kSpeakButtonOrigin(18, 340);
constexpr double kSwitchedOffSpeakAlpha = 0.5;
constexpr double kBubbleRadius = 10;

// A bubble: rounded, with a one-point border of its colour.
class BubbleView : public View {
public:
    BubbleView(const QRectF& frame, const QColor& border, QWidget* parent)
        : View(frame, parent)
        , m_border(border)
    {
        // Opaque within its rounded border: the page under it does not show through its text,
        // and nothing of the fill shows outside the border's corners.
        setBackgroundColor(Qt::white);
        setCornerRadius(kBubbleRadius);
        setClipsToBounds(true);
    }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override
    {
        // The line's outer edge runs along the fill's rounded edge.
        constexpr double kHalfLine = 0.5;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_border, 2 * kHalfLine));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the path is drawn half a line inside. For a 260 by 90
        // rect it runs from 0.5 to 259.5 across with radius 9.5, which puts the line's outer edge
        // at the full size with radius 10, the same corner that clips the fill.
        painter.drawRoundedRect(rect.adjusted(kHalfLine, kHalfLine, -kHalfLine, -kHalfLine), kBubbleRadius - kHalfLine,
                                kBubbleRadius - kHalfLine);
    }

private:
    QColor m_border;
};

}  // namespace

// Several parts take an earlier member as their parent, and C++ initialises members in the order
// the class declares them. Moving a bubble above the dialog area in the header, for example, would
// hand it an unset pointer. The labels leave 8 points at each side and 6 above and below, so the
// upper one is 244 by 78.
NorvoSpirit::NorvoSpirit()
    : m_backgroundView(new View())
    , m_spiritBaseView(new UIDraggableView(QRectF(QPointF(0, 0), kSpiritSize)))
    , m_spiritImageView(new ImageView(m_spiritBaseView))
    , m_dialogAreaView(new View(QRectF(QPointF(0, 0), kDialogAreaSize)))
    , m_upperDialogView(new BubbleView(kUpperBubble, QColor(150, 177, 113), m_dialogAreaView))
    , m_upperTextLabel(new Label(QRectF(8, 6, kUpperBubble.width() - 16, kUpperBubble.height() - 12), m_upperDialogView))
    , m_lowerDialogView(new BubbleView(kLowerBubble, Qt::black, m_dialogAreaView))
    , m_lowerTextLabel(new Label(QRectF(8, 6, kLowerBubble.width() - 16, kLowerBubble.height() - 12), m_lowerDialogView))
    , m_speakBtnView(new UIDraggableView(QRectF(kSpeakButtonOrigin, kSpeakButtonSize)))
    , m_speakBtn(new Button(QRectF(QPointF(0, 0), kSpeakButtonSize), m_speakBtnView))
    , m_closeBtn(new Button(QRectF(0, 0, 36, 36), m_backgroundView))
{
    setObjectName(QStringLiteral("norvoSpirit"));
    m_backgroundView->setObjectName(QStringLiteral("spiritBackgroundView"));
    m_backgroundView->setBackgroundColor(QColor(0, 0, 0, 110));
    m_spiritBaseView->setObjectName(QStringLiteral("spiritBaseView"));
    m_spiritImageView->setObjectName(QStringLiteral("spiritImageView"));
    m_spiritImageView->setFrame(QRectF(QPointF(0, 0), kSpiritSize));
    m_dialogAreaView->setObjectName(QStringLiteral("dialogAreaView"));
    m_upperDialogView->setObjectName(QStringLiteral("upperDialogView"));
    m_lowerDialogView->setObjectName(QStringLiteral("lowerDialogView"));
    m_upperTextLabel->setObjectName(QStringLiteral("upperTextLabel"));
    m_lowerTextLabel->setObjectName(QStringLiteral("lowerTextLabel"));
    for (Label* label : {m_upperTextLabel, m_lowerTextLabel}) {
        // Zero lines means no limit, so a long answer wraps within the bubble.
        label->setNumberOfLines(0);
        label->setTextColor(QColor(40, 40, 40));
        label->setFont(QFont(label->font().family(), 15));
    }
    m_speakBtnView->setObjectName(QStringLiteral("speakBtnView"));
    m_speakBtn->setObjectName(QStringLiteral("speakBtn"));
    m_speakBtn->setImage(SpiritArtwork::picture(QStringLiteral("spirit_speak_button")));
    m_closeBtn->setObjectName(QStringLiteral("spiritCloseBtn"));
    m_closeBtn->setTitle(QStringLiteral("×"));
    m_closeBtn->setTitleColor(Qt::white);
    m_speakBtn->addTarget(Control::TouchUpInside, [this](Control*) { onSpeakBtnPressed(); });
    m_closeBtn->addTarget(Control::TouchUpInside, [this](Control*) { disableSpirit(); });
    // Touches on a bubble hide it.
    for (View* bubble : {m_upperDialogView, m_lowerDialogView}) {
        // Created after the label, so it lies above it and takes the touch over the bubble's whole
        // area.
        auto* hit = new Button(bubble->bounds(), bubble);
        hit->setObjectName(bubble->objectName() + QStringLiteral("Hit"));
        const bool upper = bubble == m_upperDialogView;
        hit->addTarget(Control::TouchUpInside, [this, upper](Control*) { upper ? hideUpperDialog() : hideLowerDialog(); });
    }
    // Just the four outermost parts are listed. The bubbles, labels, image and buttons are
    // children of these and are deleted along with them, so they must not be added here.
    m_parts = {m_backgroundView, m_spiritBaseView, m_dialogAreaView, m_speakBtnView};
    connect(m_spiritBaseView, &UIDraggableView::singleTapped, this, [this] { onSpiritSingleTapped(); });
    connect(m_spiritBaseView, &UIDraggableView::doubleTapped, this, [this] { onSpiritDoubleTapped(); });
    // Comes last because it sets alphas, a picture and drag delegates on parts that must already
    // exist.
    awakeFromNib();
}

void NorvoSpirit::awakeFromNib()
{
    // Set to true first only so that disableSpirit does not return at its own check; that call
    // then puts the parts into the switched-off look and sets the flag to false.
    m_isSpiritEnabled = true;
    disableSpirit();
    // Has to be set before showPicture, which picks the picture's name and its mirroring from the
    // corner.
    m_currentSpiritPosition = 0;
    m_isDialogEnabled = m_keywordAdjustmentEnabled = m_shouldShowSpirit = true;
    m_isSpeaking = m_isAudioDialogOpen = false;
    showPicture(QStringLiteral("up"));
    m_spiritBaseView->setDragDelegate(this);
    m_speakBtnView->setDragDelegate(this);
    m_useClearBackgound = false;
    m_singleClickEnabled = m_doubleClickEnabled = true;
    m_upperDialogView->setAlpha(0);
    m_lowerDialogView->setAlpha(0);
}

// Creates the assistant switched off and lays its parts into the parent. Returns null when there
// is no parent or the view cannot be loaded, so callers must check.
NorvoSpirit* NorvoSpirit::spiritViewWithParentView(View* parent, NorvoSpiritDelegate* delegate,
                                                   const QSizeF& spiritOffset, bool useCloudEngine)
{
    if (!parent) {
        Log::error("error creating spirit view : a parent view is needed");
        return nullptr;
    }
    // The view comes from its interface, registered here on first use.
    static const bool registered = [] {
        VLKXibViewUtils::registerInterface(QStringLiteral("NorvoSpirit"), [](QObject*) { return new NorvoSpirit(); });
        return true;
    }();
    (void)registered;
    auto* spirit = VLKXibViewUtils::loadViewFromXibNamed<NorvoSpirit>(QStringLiteral("NorvoSpirit"));
    if (!spirit)
        return nullptr;
    // These fields come before initEngine, which reads m_useCloudEngine to choose the engines; set
    // later, the choice would fall back on the field's default.
    spirit->m_parent = parent;
    spirit->m_delegate = delegate;
    spirit->m_offsetX = spiritOffset.width();
    spirit->m_offsetY = spiritOffset.height();
    spirit->m_useCloudEngine = useCloudEngine;
    spirit->initEngine();
    const QSizeF room = parent->bounds().size();
    // The background leaves out the offset at the left and top: a 400 by 600 parent with an offset
    // of 20 and 30 gives a frame at (20, 30) of 380 by 570.
    spirit->m_backgroundView->setFrame(QRectF(spirit->m_offsetX, spirit->m_offsetY, room.width() - spirit->m_offsetX,
                                              room.height() - spirit->m_offsetY));
    // 44 is the button's width of 36 plus a margin of 8, so in a background 380 wide it starts at
    // 336 and ends 8 short of the edge.
    spirit->m_closeBtn->setFrame(QRectF(spirit->m_backgroundView->frame().width() - 44, 8, 36, 36));
    parent->addSubview(spirit->m_backgroundView);
    spirit->m_spiritBaseView->setFrame(QRectF(QPointF(room.width() - kSpiritSize.width(),
                                                      room.height() - kSpiritSize.height() - spirit->m_offsetY),
                                              kSpiritSize));
    parent->addSubview(spirit->m_spiritBaseView);
    spirit->m_speakBtnView->setFrame(QRectF(kSpeakButtonOrigin, kSpeakButtonSize));
    parent->addSubview(spirit->m_speakBtnView);
    spirit->m_dialogAreaView->setCenter(QPointF((room.width() - spirit->m_offsetX) / 2, (room.height() - spirit->m_offsetY) / 2));
    parent->addSubview(spirit->m_dialogAreaView);
    spirit->setFrame(QRectF());
    parent->addSubview(spirit);
    return spirit;
}

NorvoSpirit* NorvoSpirit::spiritViewWithParentView(View* parent, const QPointF& speakButtonOrigin,
                                                   NorvoSpiritDelegate* delegate, bool useCloudEngine)
{
    return spiritViewWithParentView(parent, speakButtonOrigin, delegate, QSizeF(0, 0), useCloudEngine);
}

NorvoSpirit* NorvoSpirit::spiritViewWithParentView(View* parent, const QPointF& speakButtonOrigin,
                                                   NorvoSpiritDelegate* delegate, const QSizeF& spiritOffset,
                                                   bool useCloudEngine)
{
    // The other overload has already placed the button at its default origin; here it is only
    // moved, and its size is kept. A null result is passed on.
    NorvoSpirit* spirit = spiritViewWithParentView(parent, delegate, spiritOffset, useCloudEngine);
    if (spirit)
        spirit->m_speakBtnView->setFrame(QRectF(speakButtonOrigin, spirit->m_speakBtnView->frame().size()));
    return spirit;
}

// The engines hold this object as delegate and parent view, so they are destroyed here while it is
// still whole. The request is not owned, only watched through a guarded pointer, and is detached
// first if it still exists. Parts already deleted with the parent read as null, and deleting null
// does nothing.
NorvoSpirit::~NorvoSpirit()
{
    if (m_request)
        m_request->detach();
    m_recognizer.reset();
    m_synthesizer.reset();
    // The parts live in the parent; those still there go with the assistant.
    for (const QPointer<QWidget>& part : m_parts)
        delete part.data();
}

void NorvoSpirit::initEngine()
{
    // The delegate bases are private, so the conversion from this has to happen inside the class.
    // Passing this straight to make_unique as the delegate would not compile, because the
    // conversion would then take place in library code.
    QSRecognizerDelegate* hearing = this;
    QSSynthesizerDelegate* speaking = this;
    if (m_useCloudEngine) {
        m_recognizer = std::make_unique<QSRecognizerCloud>(hearing, this);
        m_synthesizer = std::make_unique<QSSynthesizerCloud>(speaking, this);
    } else {
        m_recognizer = std::make_unique<QSRecognizerWeb>(hearing, this);
        m_synthesizer = std::make_unique<QSSynthesizerWeb>(speaking, this);
    }
}

// A stored value outside 0 to 3 also reads as 0, so 7 gives look 0. Picture names can therefore
// rely on the range whatever was stored.
int NorvoSpirit::spiritType()
{
    const long long look = UserDefaults::standard().integer(kSpiritTypeKey).value_or(0);
    return look >= 0 && look <= 3 ? static_cast<int>(look) : 0;
}

void NorvoSpirit::playSound(const QString& name)
{
    AudioDevices::output().play(SpiritArtwork::sound(name), SpiritArtwork::kSoundRate, 1, {});
}

// Fades the parts in, and counts as switched on only when the speak button's fade completes. Until
// then m_isSpiritEnabled stays false, so presses still lead here and the figure does not count as
// seen.
void NorvoSpirit::enableSpirit()
{
    if (m_isSpiritEnabled)
        return;
    const auto fade = AssistantTimings::fade();
    if (m_shouldShowSpirit)
        UIUtil::animateAlpha(m_spiritBaseView, 1, fade);
    UIUtil::animateAlpha(m_dialogAreaView, 1, fade);
    // With a clear background the view stays at alpha 0 and keeps taking no touches, so the page
    // behind it can still be used.
    if (!m_useClearBackgound) {
        m_backgroundView->setUserInteractionEnabled(true);
        UIUtil::animateAlpha(m_backgroundView, 1, fade);
    }
    QPointer<NorvoSpirit> self(this);
    UIUtil::animateAlpha(m_speakBtn, 1, fade, std::chrono::milliseconds(0), [self] {
        if (!self)
            return;
        self->setFrame(QRectF());
        self->m_isSpiritEnabled = true;
        // Must follow the flag, since isFigureSeen is false while the assistant is off and
        // blinking would stay paused. The delegate is told last, when the state is complete.
        self->resumeBlinkingWhenSeen();
        if (self->m_delegate)
            self->m_delegate->onNorvoSpiritEnabled(self);
    });
}

// Takes effect at once, without fades. The speak button stays half visible rather than hidden,
// because pressing it is how the user switches the assistant on again.
void NorvoSpirit::disableSpirit()
{
    if (!m_isSpiritEnabled)
        return;
    m_dialogAreaView->setAlpha(0);
    m_spiritBaseView->setAlpha(0);
    m_backgroundView->setAlpha(0);
    m_backgroundView->setUserInteractionEnabled(false);
    m_speakBtn->setAlpha(kSwitchedOffSpeakAlpha);
    m_isSpiritEnabled = false;
}

void NorvoSpirit::setSpiritType(int type)
{
    // Stored as given; spiritType maps anything out of range to 0 when it is read. Restarting the
    // animation then brings up the new look's picture.
    UserDefaults::standard().setInteger(kSpiritTypeKey, type);
    startOpenEyeAnimation();
}

void NorvoSpirit::setKeywordAdjustmentParamsWithDeveloperId(const QString& developerId,
                                                            const QString& communicationPassword,
                                                            const QString& businessType, const QString& deviceType)
{
    m_params = {developerId, communicationPassword, businessType, deviceType};
}

void NorvoSpirit::startTTSPlayWithString(const QString& text)
{
    // Set before the synthesizer is called, so that an end reported during the call would not be
    // overwritten. Until onSynthesizerEnd clears it, the speak button does not open a dialog and a
    // double tap does not change the look.
    m_isSpeaking = true;
    // The voice is female only with the cloud engine and look 1; every other combination asks for
    // the male one.
    const bool male = !(m_useCloudEngine && spiritType() == 1);
    m_synthesizer->startTTSPlayWithString(text, male);
}

void NorvoSpirit::onSynthesizerEnd(QSSynthesizer*) { m_isSpeaking = false; }

void NorvoSpirit::setUpperDisplayText(const QString& text) { showText(m_upperDialogView, m_upperTextLabel, text); }
void NorvoSpirit::setLowerDisplayText(const QString& text) { showText(m_lowerDialogView, m_lowerTextLabel, text); }

void NorvoSpirit::showText(View* bubble, Label* label, const QString& text)
{
    // A null string keeps the text already in the label and just shows the bubble again, while an
    // empty but non-null string clears it.
    if (!text.isNull())
        label->setText(text);
    // The timed hide below is scheduled on this object, so cancelling here keeps the hide of an
    // earlier text from cutting the new one short.
    UIUtil::cancelAnimations(this);
    UIUtil::cancelAnimations(bubble);
    stopSpiritAnimation();
    showPicture(QStringLiteral("up"));
    // With dialogs switched off the label still takes the text, but the bubble is not faded in.
    if (!m_isDialogEnabled)
        return;
    bubble->setAlpha(0);
    QPointer<NorvoSpirit> self(this);
    QPointer<View> target(bubble);
    UIUtil::animateAlpha(bubble, 1, AssistantTimings::bubbleFadeIn(), AssistantTimings::bubbleDelay(), [self, target] {
        if (!self || !target)
            return;
        // Worked out from the bubble that was shown, so that the timed hide closes that one and
        // leaves the other alone.
        const bool upper = target == self->m_upperDialogView;
        UIUtil::performAfterDelay(self, AssistantTimings::bubbleStay(), [self, upper] {
            if (self)
                self->hideDialogs(upper, !upper);
        });
    });
}

void NorvoSpirit::hideUpperDialog() { hideDialogs(true, false); }
void NorvoSpirit::hideLowerDialog() { hideDialogs(false, true); }
void NorvoSpirit::hideAllDialogs() { hideDialogs(true, true); }

// Fades out the chosen bubbles, then restarts blinking and raises the speak button, which the
// dialog area may cover as it was added to the parent later. When both go, only the lower fade
// carries the completion, so that the follow-up runs once and not twice.
void NorvoSpirit::hideDialogs(bool upper, bool lower)
{
    QPointer<NorvoSpirit> self(this);
    const auto done = [self] {
        if (!self)
            return;
        self->startOpenEyeAnimation();
        if (QWidget* parent = self->m_speakBtnView->parentWidget())
            if (auto* view = qobject_cast<View*>(parent))
                view->bringSubviewToFront(self->m_speakBtnView);
    };
    if (upper) {
        // A fade-in may still be waiting or running on this bubble; it is dropped before the fade
        // to 0 begins.
        UIUtil::cancelAnimations(m_upperDialogView);
        UIUtil::animateAlpha(m_upperDialogView, 0, AssistantTimings::bubbleFadeOut(), std::chrono::milliseconds(0),
                             lower ? UIUtil::Completion() : UIUtil::Completion(done));
    }
    if (lower) {
        UIUtil::cancelAnimations(m_lowerDialogView);
        UIUtil::animateAlpha(m_lowerDialogView, 0, AssistantTimings::bubbleFadeOut(), std::chrono::milliseconds(0), done);
    }
}

// Builds the picture's name from corner, kind and look, and turns and caches the image on first
// use. At corner 2 with kind "close" and look 1 the name is image_top_spirit_close_eye_1.png,
// cached with "|mirrored" appended. The kind "open" adds nothing to the name, so corner 0 with
// look 0 gives image_spirit_0.png.
void NorvoSpirit::showPicture(const QString& kind)
{
    const bool top = m_currentSpiritPosition == 2 || m_currentSpiritPosition == 3;
    QString name = top ? QStringLiteral("image_top_spirit_") : QStringLiteral("image_spirit_");
    if (kind == QLatin1String("up"))
        name += QStringLiteral("up_");
    else if (kind == QLatin1String("close"))
        name += QStringLiteral("close_eye_");
    name += QString::number(spiritType()) + QStringLiteral(".png");
    // At corners 1 and 2 the figure is turned about its vertical axis: a mirror image.
    const bool mirrored = m_currentSpiritPosition == 1 || m_currentSpiritPosition == 2;
    // Nothing is set when the same picture is already up. The mirror flag is compared as well,
    // because corners 0 and 1 share one name and differ only in direction.
    if (name == m_pictureName && mirrored == m_mirrored && !m_spiritImageView->image().isNull())
        return;
    m_pictureName = name;
    m_mirrored = mirrored;
    const QString key = mirrored ? name + QStringLiteral("|mirrored") : name;
    auto cached = m_pictures.constFind(key);
    if (cached == m_pictures.constEnd()) {
        QImage image = SpiritArtwork::picture(name).pixmap().toImage();
        if (mirrored)
            image = image.mirrored(true, false);
        cached = m_pictures.insert(key, QPixmap::fromImage(image));
    }
    m_spiritImageView->setImage(Image(*cached, name));
}

bool NorvoSpirit::isFigureSeen() const
{
    // A minimised window's widgets still count as visible.
    return m_isSpiritEnabled && m_spiritImageView->isVisible() && !m_spiritImageView->window()->isMinimized();
}

void NorvoSpirit::stopSpiritAnimation() { UIUtil::cancelAnimations(m_spiritImageView); }

void NorvoSpirit::startOpenEyeAnimation()
{
    // Each round schedules the next, so the old timers go first; otherwise a call from outside
    // would start a second chain of blinks beside the running one.
    stopSpiritAnimation();
    showPicture(QStringLiteral("open"));
    QPointer<NorvoSpirit> self(this);
    // A blink nobody sees is left out (no picture changes, nothing is painted), and so are the
    // ones after it: no timer runs until the figure can be seen again, which its window's
    // and its own showing, and switching it on, tell.
    if (!isFigureSeen()) {
        ++m_blinksLeftOut;
        m_blinkPaused = true;
        // Installing the same filter again does not double it in Qt, so repeated pauses are
        // harmless here.
        m_spiritImageView->installEventFilter(this);
        // The figure's window can change when the parent is moved elsewhere. The filter then
        // leaves the old window, if that still exists, and goes to the new one.
        if (QWidget* window = m_spiritImageView->window(); window != m_watchedWindow) {
            if (m_watchedWindow)
                m_watchedWindow->removeEventFilter(this);
            m_watchedWindow = window;
            window->installEventFilter(this);
        }
        return;
    }
    m_blinkPaused = false;
    // One blink: eyes closed for the blink, then open again; the next blink 2 s later.
    ++m_blinksShown;
    // The steps are all scheduled on the image view, so one stopSpiritAnimation withdraws them
    // together. The eyes stay open for the first half of the blink time and are closed for the
    // second.
    UIUtil::performAfterDelay(m_spiritImageView, AssistantTimings::blink() / 2, [self] {
        if (self)
            self->showPicture(QStringLiteral("close"));
    });
    UIUtil::performAfterDelay(m_spiritImageView, AssistantTimings::blink(), [self] {
        if (self)
            self->showPicture(QStringLiteral("open"));
    });
    UIUtil::performAfterDelay(m_spiritImageView, AssistantTimings::blinkInterval(), [self] {
        if (self)
            self->startOpenEyeAnimation();
    });
}

void NorvoSpirit::resumeBlinkingWhenSeen()
{
    if (!m_blinkPaused)
        return;
    // Looked at once the event that may have shown the figure is through.
    QPointer<NorvoSpirit> self(this);
    QTimer::singleShot(0, this, [self] {
        // Both conditions are tested again because things may have changed by the time this runs.
        // If several events queued a call, the first to restart blinking clears the pause and the
        // rest do nothing.
        if (self && self->m_blinkPaused && self->isFigureSeen())
            self->startOpenEyeAnimation();
    });
}

// Only watches: every event is passed on to the base class. While blinking is not paused the
// events have no effect, so the filters may stay installed.
bool NorvoSpirit::eventFilter(QObject* watched, QEvent* event)
{
    if (m_blinkPaused && (watched == m_watchedWindow || watched == m_spiritImageView)) {
        const auto type = event->type();
        if (type == QEvent::Show || type == QEvent::WindowStateChange)
            resumeBlinkingWhenSeen();
    }
    return View::eventFilter(watched, event);
}

// The checks run in order: a press while switched off only switches on, and a press while
// listening or speaking is logged and dropped. Without an audio input no dialog opens; the bubbles
// are hidden after a delay instead.
void NorvoSpirit::onSpeakBtnPressed()
{
    Log::debug("onSpeakBtnPressed");
    if (!m_isSpiritEnabled) {
        enableSpirit();
        return;
    }
    if (m_isAudioDialogOpen) {
        Log::info("dialog is already opened");
        return;
    }
    if (m_isSpeaking) {
        Log::info("can not open dialog when speaking is not finished");
        return;
    }
    if (!AudioDevices::input().isInputAvailable()) {
        QPointer<NorvoSpirit> self(this);
        UIUtil::performAfterDelay(this, AssistantTimings::noInputHide(), [self] {
            if (self)
                self->hideAllDialogs();
        });
        return;
    }
    startSpeak();
    playSound(QStringLiteral("open"));
}

void NorvoSpirit::startSpeak()
{
    // Cleared so that a session that hears nothing ends with an empty text, and does not hand the
    // previous command to the delegate again.
    m_lastRecognizedText.clear();
    // Set before the recognizer starts, so that an end reported during that call would still leave
    // it false.
    m_isAudioDialogOpen = true;
    hideAllDialogs();
    m_recognizer->startSpeak();
}

void NorvoSpirit::onQSRecognizer(QSRecognizer*, const QString& recognizedText)
{
    // Each result replaces the one before; only the last is acted on, when listening ends.
    m_lastRecognizedText = recognizedText;
}

void NorvoSpirit::onQSRecognizerEnd(QSRecognizer*)
{
    m_isAudioDialogOpen = false;
    playSound(QStringLiteral("close"));
    if (m_lastRecognizedText.isEmpty()) {
        Log::info("fail to recognize keywork with error");
        return;
    }
    // Without a delegate, or when it returns true, the text is finished with. Only a refusal goes
    // on to the keyword server, and only while adjustment is enabled.
    if (!m_delegate || m_delegate->onNorvoSpirit(this, m_lastRecognizedText))
        return;
    Log::info("keyword is not a valid command");
    if (m_keywordAdjustmentEnabled)
        adjustKeywordFromServer(m_lastRecognizedText);
}

// Asks the server to turn a text the delegate refused into keywords. The four parameters must have
// been set beforehand; if they are incomplete nothing is sent.
void NorvoSpirit::adjustKeywordFromServer(const QString& text)
{
    if (!m_params.isComplete()) {
        Log::warn("error:params not enough");
        return;
    }
    const QByteArray body = SemanticKeywordRequest::body(m_params, VLKAdditions::getMacAddress(),
                                                         QDateTime::currentDateTime(), text);
    m_request = WebSeviceRequst::sendWebServiceRequstWithUrlString(SemanticKeywordRequest::endpoint(), body, this, 0);
}

void NorvoSpirit::webServiceRequestDidFinished(WebSeviceRequst* request)
{
    Log::info("adjust keyword request finished");
    if (request->webSeviceRequstType() != 0)
        return;
    const auto reply = SemanticKeywordRequest::parseReply(request->getResultData());
    if (!reply)
        return;
    Log::info("result error:%s,%s", reply->error.toUtf8().constData(), reply->errorInfo.toUtf8().constData());
    // The delegate's answer is not looked at here, so refused keywords do not set off another
    // request and the exchange ends after one round.
    if (m_delegate)
        m_delegate->onNorvoSpirit(this, reply->keywords);
}

void NorvoSpirit::webServiceRequestDidFail(WebSeviceRequst*) { Log::info("adjust keyword request failed"); }

void NorvoSpirit::setSpeakBtnDraggable(bool draggable) { m_speakBtnView->setDragEnabled(draggable); }

void NorvoSpirit::showSpeakBtn(bool animated)
{
    animated ? UIUtil::animateAlpha(m_speakBtn, 1, AssistantTimings::fade()) : m_speakBtn->setAlpha(1);
}

void NorvoSpirit::hideSpeakBtn(bool animated)
{
    animated ? UIUtil::animateAlpha(m_speakBtn, 0, AssistantTimings::fade()) : m_speakBtn->setAlpha(0);
}

// Corners run clockwise from the bottom right: 0 bottom right, 1 bottom left, 2 top left, 3 top
// right. The offset keeps the figure away from both edges of an axis. With a parent 400 wide, an x
// offset of 20 and a figure 80 wide, the centre is at x 340 on the right and 60 on the left.
QPointF NorvoSpirit::getCenterForSpiritAtPostion(int corner) const
{
    const QSizeF room = m_parent ? m_parent->bounds().size() : QSizeF();
    const double w = m_spiritBaseView->frame().width(), h = m_spiritBaseView->frame().height();
    const double a = room.width() - m_offsetX, b = room.height() - m_offsetY;
    switch (corner) {
    case 0: return {a - w / 2, b - h / 2};
    case 1: return {m_offsetX + w / 2, b - h / 2};
    case 2: return {m_offsetX + w / 2, m_offsetY + h / 2};
    case 3: return {a - w / 2, m_offsetY + h / 2};
    default: Log::warn("something is wrong here"); return {};
    }
}

void NorvoSpirit::onSpiritSingleTapped()
{
    if (!m_singleClickEnabled)
        return;
    Log::debug("single tap detected");
    onSpeakBtnPressed();
}

void NorvoSpirit::onSpiritDoubleTapped()
{
    if (!m_doubleClickEnabled)
        return;
    Log::debug("double tap detected");
    if (m_isSpeaking) {
        Log::info("can not change spirit while spirit is speaking or is preparing to speak!");
        return;
    }
    const long long stored = UserDefaults::standard().integer(kSpiritTypeKey).value_or(0);
    // The looks go round 0, 1, 2, 3 and back to 0. The stored value is read directly, so one out
    // of range, such as 7 or -1, also moves on to 0.
    const int next = stored >= 0 && stored < 3 ? static_cast<int>(stored) + 1 : 0;
    UserDefaults::standard().setInteger(kSpiritTypeKey, next);
    startOpenEyeAnimation();
}

void NorvoSpirit::onUIDraggableViewStartDragging(UIDraggableView* view)
{
    if (view != m_spiritBaseView)
        return;
    // Stops the blink so that no timer changes the picture during the drag. Dragging the speak
    // button leaves the figure alone.
    stopSpiritAnimation();
    showPicture(QStringLiteral("open"));
}

void NorvoSpirit::onUIDraggableViewFinishedDragging(UIDraggableView* view)
{
    if (view == m_speakBtnView) {
        if (m_parent)
            m_parent->bringSubviewToFront(m_speakBtnView);
        return;
    }
    if (!m_parent)
        return;
    const QPointF centre = m_spiritBaseView->center();
    const QPointF middle = m_parent->bounds().center();
    // The quarter of the parent that holds the figure's centre decides. In a parent of 400 by 600
    // a centre at (100, 150) gives corner 2, and one exactly in the middle gives corner 0, as the
    // comparisons are strict.
    const int corner = centre.x() < middle.x() ? (centre.y() < middle.y() ? 2 : 1) : (centre.y() < middle.y() ? 3 : 0);
    UIUtil::animateCenter(m_spiritBaseView, getCenterForSpiritAtPostion(corner), AssistantTimings::fade());
    if (corner == m_currentSpiritPosition)
        return;
    // Stored before the fade, because the showPicture call in its completion reads it. The picture
    // is swapped at alpha 0, so the figure is not seen flipping over.
    m_currentSpiritPosition = corner;
    QPointer<NorvoSpirit> self(this);
    UIUtil::animateAlpha(m_spiritImageView, 0, AssistantTimings::fade(), std::chrono::milliseconds(0), [self] {
        if (!self)
            return;
        self->showPicture(QStringLiteral("open"));
        UIUtil::animateAlpha(self->m_spiritImageView, 1, AssistantTimings::fade());
    });
}

// The parts are children of the parent view and not of this object, so taking out this view alone
// would leave them on the page.
void NorvoSpirit::removeFromSuperview()
{
    Log::debug("removeFromSuperview is called");
    for (QWidget* part : {static_cast<QWidget*>(m_dialogAreaView), static_cast<QWidget*>(m_spiritBaseView),
                          static_cast<QWidget*>(m_backgroundView), static_cast<QWidget*>(m_speakBtnView)})
        View::removeFromSuperview(part);
    View::removeFromSuperview(this);
}
