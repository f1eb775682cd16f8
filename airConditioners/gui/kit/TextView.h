#pragma once

#include "ScrollView.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QString>

class QTextEdit;
class TextView;

// The hooks of the platform's text-view delegate that the screens use; all optional.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual void textViewDidBeginEditing(TextView*) {}
    virtual void textViewDidEndEditing(TextView*) {}
    virtual void textViewDidChange(TextView*) {}
};

// The kit's multi-line text view: a text on a scrolling content plane that may
// also host other views (pictures below the text, for example). Its content size follows the
// text and its inset; a delegate may set a larger one after each change to make room for what
// it hosts. Made neither editable nor selectable it is a reader: a finger's drag anywhere on
// the text moves it (never selects), and a scroll indicator at the right edge shows where the
// reader is while there is more text than shows.
class TextView : public ScrollView {
    Q_OBJECT
public:
    static constexpr double kTextInset = 8;
    static constexpr double kSideInset = 5;
    static constexpr double kIndicatorWidth = 3;
    static constexpr double kIndicatorMargin = 2;

    explicit TextView(const QRectF& frame, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QFont font() const;
    void setFont(const QFont& font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    bool isEditable() const;
    void setEditable(bool editable);
    // Whether a finger selects the text of a view that is not editable (the default).
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable);
    // The room between the view's edges and its text.
    QMarginsF textContainerInset() const { return m_textInset; }
    void setTextContainerInset(const QMarginsF& inset);
    TextViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(TextViewDelegate* delegate) { m_delegate = delegate; }
    // The height the text alone needs, with its insets.
    double textContentHeight() const;
    // The scroll indicator, in the view's coordinates; empty while all the content shows.
    QRectF indicatorFrame() const;

    // A view on the content plane, in content coordinates; it scrolls with the text.
    void addHostedView(QWidget* view);

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return m_firstResponder; }
    // The editor that draws the text and takes the keys (for tests and focus handling).
    QTextEdit* editor() const { return m_editor; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contentMoved() override;

private:
    void textChanged();
    void layoutEditor();
    void updateInteraction();

    QTextEdit* m_editor;
    View* m_indicator;
    QColor m_textColor = Qt::black;
    QMarginsF m_textInset{kSideInset, kTextInset, kSideInset, kTextInset};
    TextViewDelegate* m_delegate = nullptr;
    bool m_selectable = true;
    bool m_firstResponder = false;
    bool m_settingText = false;
};
