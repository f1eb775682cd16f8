#pragma once

#include "View.h"

#include <QPointer>

#include <chrono>
#include <functional>

class QVariantAnimation;

// A sheet laid over a whole window: a black background that dims what lies under it and a
// panel that slides up from the bottom edge. present() slides the panel in over 0.3 s while the
// background darkens to half; hide() slides it back out while the background clears, and when
// the slide has ended the sheet removes itself from the window and is freed. Touches meant
// for the screen below stay on the sheet while it is there, and the user's input waits while
// it slides. With the kit's animations off (Animations.h) it is in place, or gone, at once.
class BottomSheet : public View {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSlideDuration{300};
    static constexpr double kDimmedAlpha = 0.5;

    explicit BottomSheet(const QRectF& frame, QWidget* parent = nullptr);
    ~BottomSheet() override;

    View* backgroundView() const { return m_background; }
    // What slides: subclasses put their views into it and give it its height.
    View* panel() const { return m_panel; }
    void setPanelHeight(double height);

    void present();
    void dismiss();
    bool isShown() const { return m_shown; }
    bool isSliding() const;
    QVariantAnimation* slideAnimation() const { return m_slide; }
    // Runs once the sheet has slid away, just before it leaves the window.
    void setDidHide(std::function<void()> didHide) { m_didHide = std::move(didHide); }

    void layoutSubviews() override;

private:
    void slideTo(bool shown);
    void slid();
    void place(double progress);
    void stopIgnoringInput();

    View* m_background;
    View* m_panel;
    QVariantAnimation* m_slide;
    bool m_shown = false;
    double m_progress = 0;  // 0 out of sight, 1 shown
    std::function<void()> m_didHide;
    bool m_ignoringInput = false;
};
