#pragma once

#include "ScrollView.h"

#include <QColor>
#include <QFont>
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

// A multi-line text view of the phone platform: an editable text on a scrolling content
// plane that may also host other views (pictures below the text, for example). Its content
// size follows the text, 8 points of inset above and below; a delegate may set a larger one
// after each change to make room for what it hosts.
class TextView : public ScrollView {
    Q_OBJECT
public:
    static constexpr double kTextInset = 8;

    explicit TextView(const QRectF& frame, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QFont font() const;
    void setFont(const QFont& font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    bool isEditable() const;
    void setEditable(bool editable);
    TextViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(TextViewDelegate* delegate) { m_delegate = delegate; }
    // The height the text alone needs, with its insets.
    double textContentHeight() const;

    // A view on the content plane, in content coordinates; it scrolls with the text.
    void addHostedView(QWidget* view);

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return m_firstResponder; }
    // The editor that takes the keys (for tests and focus handling).
    QTextEdit* editor() const { return m_editor; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged();
    void layoutEditor();

    QTextEdit* m_editor;
    QColor m_textColor = Qt::black;
    TextViewDelegate* m_delegate = nullptr;
    bool m_firstResponder = false;
    bool m_settingText = false;
};
