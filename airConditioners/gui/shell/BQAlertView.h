#pragma once

#include "kit/Image.h"
#include "kit/View.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class BQAlertOverlayWindow;
class BQAlertViewDelegate;
class Button;
class Label;
class QTextEdit;
class TextField;

// A self-drawn alert shown in a window of its own above the whole app. It offers the
// platform alert's programming interface and adds a custom subview under the message, a
// callback for touches around the alert, an input-field style, buttons side by side or
// stacked and a scrolling message when the text is too tall. Not limited to one at a time.
class BQAlertView : public View {
    Q_OBJECT
public:
    static constexpr double kDefaultWidth = 284;
    static constexpr double kDefaultMaxHeight = 358;
    static constexpr double kMargin = 10;      // left edge of every part
    static constexpr double kSpacing = 5;      // between parts
    static constexpr double kTopInset = 16;
    static constexpr double kBottomInset = 15;

    BQAlertView();
    explicit BQAlertView(const QRectF& frame);
    BQAlertView(const QString& title, const QString& message, BQAlertViewDelegate* delegate,
                const QString& cancelButtonTitle, const QStringList& otherButtonTitles = {});
    ~BQAlertView() override;

    QString title() const;
    void setTitle(const QString& title);
    QString message() const;
    void setMessage(const QString& message);
    BQAlertViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(BQAlertViewDelegate* delegate) { m_delegate = delegate; }
    int cancelButtonIndex() const { return m_cancelButtonIndex; }
    void setCancelButtonIndex(int index);
    int firstOtherButtonIndex() const { return m_firstOtherButtonIndex; }
    int numberOfButtons() const { return int(m_buttons.size()); }
    // The alert has a superview (it is on show).
    bool visible() const { return parentWidget() != nullptr; }
    // True from the start of a dismissal: the alert fades out and goes, and is not shown again.
    bool isDismissing() const { return m_dismissing; }
    QWidget* customSubview() const { return m_customSubview; }
    void setCustomSubview(QWidget* view);
    // The outer width; while shown at most the superview's width minus 20. Shadows the
    // widget's pixel width on purpose: callers mean the alert's width.
    double width() const;
    void setWidth(double width);
    double maxHeight() const;
    void setMaxHeight(double maxHeight);
    bool usesMessageTextView() const { return m_usesMessageTextView; }
    void setUsesMessageTextView(bool uses) { m_usesMessageTextView = uses; }
    Image backgroundImage();
    void setBackgroundImage(const Image& image) { m_backgroundImage = image; }
    TextField* inputTextField();
    int buttonLayout() const { return m_buttonLayout; }
    void setButtonLayout(int layout) { m_buttonLayout = layout; }
    int style() const { return m_style; }
    void setStyle(int style) { m_style = style; }

    int addButtonWithTitle(const QString& title);
    QString buttonTitleAtIndex(int index) const;
    Button* buttonAtIndex(int index) const;
    Label* titleLabel() const { return m_titleLabel; }
    Label* messageLabel() const { return m_messageLabel; }
    QTextEdit* messageTextView() const { return m_messageTextView; }
    BQAlertOverlayWindow* overlayWindow() const { return m_window; }

    void show();
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

    QSizeF sizeThatFits(const QSizeF& size) const override;
    void layoutSubviews() override;
    // Sizes the parts; with layout on, also places them. Returns the alert's size.
    QSizeF recalcSizeAndLayout(bool layout);
    QSizeF titleLabelSize() const;
    QSizeF messageLabelSize() const;
    QSizeF inputTextFieldSize() const;
    QSizeF buttonsAreaSize_SideBySide() const;
    QSizeF buttonsAreaSize_Stacked() const;

    // The keyboard of the input style; its end frame in the window's coordinates.
    void onKeyboardWillShow(const QRectF& keyboardEndFrame);
    void onKeyboardWillHide();
    // Sizes the alert to fit and centres it on whole points in its superview.
    void centreInSuperview();
    static bool CurrentVersionIsIOS7();

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    // Return and Escape press the cancel button, or the only button; without buttons Escape
    // counts as a touch on the alert's screen. The arrows and the page keys move a message that
    // scrolls. The keys are the alert's while it is on top, whatever had the focus under it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void commonInit();
    void onButtonPress(Button* button);
    void releaseWindow(int buttonIndex);
    double buttonHeight() const;
    double contentWidth() const { return width() - 2 * kMargin; }

    QString m_title;
    BQAlertViewDelegate* m_delegate = nullptr;
    int m_cancelButtonIndex = -1;
    int m_firstOtherButtonIndex = -1;
    QPointer<QWidget> m_customSubview;
    double m_width = kDefaultWidth;
    double m_maxHeight = kDefaultMaxHeight;
    bool m_usesMessageTextView = false;
    Image m_backgroundImage;
    TextField* m_inputTextField = nullptr;
    int m_buttonLayout = 0;
    int m_style = 0;
    Label* m_titleLabel = nullptr;
    Label* m_messageLabel = nullptr;
    QTextEdit* m_messageTextView = nullptr;
    QList<Button*> m_buttons;
    BQAlertOverlayWindow* m_window = nullptr;
    bool m_dismissing = false;
};
