/*
 * Slides a panel up over a dimmed background and back down, driven by one progress value from 0 to
 * 1. present() and dismiss() both go through slideTo(), which either animates that value or jumps
 * straight to slid(). Each animation step calls place(), and slid() settles the end state. After a
 * dismissal the sheet deletes itself, so callers must not keep a bare pointer past that point.
 */
#include "BottomSheet.h"

#include "Animations.h"
#include "UserInteraction.h"

#include <QVariantAnimation>

BottomSheet::BottomSheet(const QRectF& frame, QWidget* parent)
    : View(frame, parent), m_background(new View(this)), m_panel(new View(this)), m_slide(new QVariantAnimation(this))
{
    setObjectName("bottomSheet");
    m_background->setObjectName("sheetBackground");
    m_background->setBackgroundColor(Qt::black);
    m_panel->setObjectName("sheetPanel");
    m_slide->setDuration(int(kSlideDuration.count()));
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { place(value.toDouble()); });
    connect(m_slide, &QVariantAnimation::finished, this, [this] { slid(); });
    layoutSubviews();
    place(0);
}

// A sheet deleted in mid-slide never reaches slid(), so the pending input block is released here;
// otherwise the application would go on ignoring input.
BottomSheet::~BottomSheet()
{
    stopIgnoringInput();
}

// The flag pairs each begin with exactly one end, so this may be called repeatedly.
void BottomSheet::stopIgnoringInput()
{
    if (m_ignoringInput)
        UserInteraction::endIgnoringEvents();
    m_ignoringInput = false;
}

void BottomSheet::slid()
{
    stopIgnoringInput();
    place(m_shown ? 1.0 : 0.0);
    if (m_shown)
        return;
    // The callback runs while the sheet is still in its window; deletion is deferred because this
    // may be running inside the animation's own signal.
    if (m_didHide)
        m_didHide();
    removeFromSuperview();
    deleteLater();
}

void BottomSheet::setPanelHeight(double height)
{
    m_panel->setFrame(QRectF(0, m_panel->frame().y(), bounds().width(), height));
    place(m_progress);
}

bool BottomSheet::isSliding() const
{
    return m_slide->state() == QAbstractAnimation::Running;
}

void BottomSheet::present()
{
    slideTo(true);
}

void BottomSheet::dismiss()
{
    slideTo(false);
}

void BottomSheet::slideTo(bool shown)
{
    m_shown = shown;
    // Stopping before the end does not emit finished(), so a reversed slide does not settle the
    // old direction. The new one starts from the current progress: dismissed at 0.4, it runs from
    // 0.4 to 0.
    m_slide->stop();
    if (!Animations::enabled()) {
        slid();
        return;
    }
    // The user's input waits while the sheet slides, so no tap lands on a sheet still moving.
    if (!m_ignoringInput) {
        UserInteraction::beginIgnoringEvents();
        m_ignoringInput = true;
    }
    m_slide->setStartValue(m_progress);
    m_slide->setEndValue(shown ? 1.0 : 0.0);
    m_slide->start();
}

// With a height of 480, a 200-point panel and progress 0.5, the panel's top lies at 380 and the
// background's alpha is 0.25.
void BottomSheet::place(double progress)
{
    m_progress = progress;
    const double height = bounds().height();
    const double panelHeight = m_panel->frame().height();
    // Out of sight the panel's top lies on the bottom edge; shown, its bottom does.
    m_panel->setFrame(QRectF(0, height - panelHeight * progress, bounds().width(), panelHeight));
    m_background->setAlpha(kDimmedAlpha * progress);
}

void BottomSheet::layoutSubviews()
{
    m_background->setFrame(bounds());
    place(m_progress);
}
