#pragma once

#include "NorvoSpiritDelegate.h"
#include "QSRecognizer.h"
#include "QSSynthesizer.h"
#include "SemanticKeywordRequest.h"
#include "UIDraggableView.h"
#include "WebSeviceRequst.h"

#include "kit/View.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSizeF>
#include <QStringList>

#include <memory>

class Button;
class ImageView;
class Label;
class NorvoSpirit;

// The talking assistant's view: a speak button, the figure in four looks, an upper and a lower
// text bubble, a close button and a background, with the recognizer and synthesizer it drives,
// its "open" and "close" sounds and the keyword request. The object itself has a zero frame:
// its parts lie in the parent view, and it lends itself to the engines as their parent view.
class NorvoSpirit : public View, private QSRecognizerDelegate, private QSSynthesizerDelegate,
                    private UIDraggableViewDelegate, private WebSeviceRequstDelegate {
    Q_OBJECT
public:
    static constexpr const char* kSpiritTypeKey = "SPIRIT_TYPE_KEY";

    static NorvoSpirit* spiritViewWithParentView(View* parent, NorvoSpiritDelegate* delegate, const QSizeF& spiritOffset,
                                                 bool useCloudEngine);
    static NorvoSpirit* spiritViewWithParentView(View* parent, const QPointF& speakButtonOrigin,
                                                 NorvoSpiritDelegate* delegate, bool useCloudEngine);
    static NorvoSpirit* spiritViewWithParentView(View* parent, const QPointF& speakButtonOrigin,
                                                 NorvoSpiritDelegate* delegate, const QSizeF& spiritOffset,
                                                 bool useCloudEngine);
    ~NorvoSpirit() override;

    void initEngine();
    void enableSpirit();
    void disableSpirit();
    void setSpiritType(int type);
    void setKeywordAdjustmentParamsWithDeveloperId(const QString& developerId, const QString& communicationPassword,
                                                   const QString& businessType, const QString& deviceType);
    void setAudioText(const QString& text) { startTTSPlayWithString(text); }
    void startTTSPlayWithString(const QString& text);
    void setUpperDisplayText(const QString& text);
    void setLowerDisplayText(const QString& text);
    void hideUpperDialog();
    void hideLowerDialog();
    void hideAllDialogs();
    void startSpeak();
    void adjustKeywordFromServer(const QString& text);
    void setSpeakBtnDraggable(bool draggable);
    void showSpeakBtn(bool animated);
    void hideSpeakBtn(bool animated);
    QPointF getCenterForSpiritAtPostion(int corner) const;
    void removeFromSuperview();
    void onSpeakBtnPressed();

    // Settings.
    NorvoSpiritDelegate* delegate() const { return m_delegate; }
    void setDelegate(NorvoSpiritDelegate* delegate) { m_delegate = delegate; }
    bool useCloudEngine() const { return m_useCloudEngine; }
    void setShouldShowSpirit(bool show) { m_shouldShowSpirit = show; }
    void setUseClearBackgound(bool clear) { m_useClearBackgound = clear; }
    void setIsDialogEnabled(bool enabled) { m_isDialogEnabled = enabled; }
    void setKeywordAdjustmentEnabled(bool enabled) { m_keywordAdjustmentEnabled = enabled; }
    void setSingleClickOnSpiritEnabled(bool enabled) { m_singleClickEnabled = enabled; }
    void setDoubleClickOnSpiritEnabled(bool enabled) { m_doubleClickEnabled = enabled; }

    // The parts.
    View* backgroundView() const { return m_backgroundView; }
    UIDraggableView* spiritBaseView() const { return m_spiritBaseView; }
    ImageView* spiritImageView() const { return m_spiritImageView; }
    View* dialogAreaView() const { return m_dialogAreaView; }
    View* upperDialogView() const { return m_upperDialogView; }
    Label* upperTextLabel() const { return m_upperTextLabel; }
    View* lowerDialogView() const { return m_lowerDialogView; }
    Label* lowerTextLabel() const { return m_lowerTextLabel; }
    UIDraggableView* speakBtnView() const { return m_speakBtnView; }
    Button* speakBtn() const { return m_speakBtn; }
    Button* closeBtn() const { return m_closeBtn; }

    // State.
    bool isSpiritEnabled() const { return m_isSpiritEnabled; }
    bool isAudioDialogOpen() const { return m_isAudioDialogOpen; }
    bool isSpeaking() const { return m_isSpeaking; }
    int currentSpiritPosition() const { return m_currentSpiritPosition; }
    bool isSpiritMirrored() const { return m_mirrored; }
    QString spiritPictureName() const { return m_pictureName; }
    // Blinks shown, and blinks left out because nobody could see the figure, so far.
    long long blinksShown() const { return m_blinksShown; }
    long long blinksLeftOut() const { return m_blinksLeftOut; }
    // Whether blinking waits, with no timer running, for the figure to be seen again.
    bool isBlinkPaused() const { return m_blinkPaused; }
    QSRecognizer* recognizer() const { return m_recognizer.get(); }
    // A keyword request is on its way or its reply is being handled.
    bool isAdjustingKeywords() const { return !m_request.isNull(); }
    QSSynthesizer* synthesizer() const { return m_synthesizer.get(); }
    // The look, from the user defaults (0 to 3; missing reads as 0).
    static int spiritType();

private:
    NorvoSpirit();
    void awakeFromNib();
    void prepareBubble(View* bubble, const QColor& border);
    void showText(View* bubble, Label* label, const QString& text);
    void hideDialogs(bool upper, bool lower);
    void startOpenEyeAnimation();
    void stopSpiritAnimation();
    void showPicture(const QString& kind);
    // Whether anyone can see the figure: switched on, on the page shown, in a window that is
    // neither hidden nor minimised.
    bool isFigureSeen() const;
    // Blinks again once the figure can be seen, when blinking waits for that.
    void resumeBlinkingWhenSeen();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void playSound(const QString& name);
    void onSpiritSingleTapped();
    void onSpiritDoubleTapped();
    int spiritTypeStored() const;

    void onQSRecognizerEnd(QSRecognizer* recognizer) override;
    void onQSRecognizer(QSRecognizer* recognizer, const QString& recognizedText) override;
    void onSynthesizerEnd(QSSynthesizer* synthesizer) override;
    void onUIDraggableViewStartDragging(UIDraggableView* view) override;
    void onUIDraggableViewFinishedDragging(UIDraggableView* view) override;
    void webServiceRequestDidFinished(WebSeviceRequst* request) override;
    void webServiceRequestDidFail(WebSeviceRequst* request) override;

    NorvoSpiritDelegate* m_delegate = nullptr;
    QPointer<View> m_parent;
    bool m_useCloudEngine = true;
    double m_offsetX = 0;
    double m_offsetY = 0;
    bool m_shouldShowSpirit = true;
    bool m_useClearBackgound = false;
    bool m_isDialogEnabled = true;
    bool m_keywordAdjustmentEnabled = true;
    bool m_singleClickEnabled = true;
    bool m_doubleClickEnabled = true;
    KeywordRequestParams m_params;

    std::unique_ptr<QSRecognizer> m_recognizer;
    std::unique_ptr<QSSynthesizer> m_synthesizer;
    QString m_lastRecognizedText;
    bool m_isSpiritEnabled = false;
    bool m_isAudioDialogOpen = false;
    bool m_isSpeaking = false;
    int m_currentSpiritPosition = 0;
    bool m_mirrored = false;
    QString m_pictureName;
    // The pictures shown so far, turned as shown (by name, then mirrored): a blink swaps two.
    QHash<QString, QPixmap> m_pictures;
    long long m_blinksShown = 0;
    long long m_blinksLeftOut = 0;
    bool m_blinkPaused = false;
    QPointer<QWidget> m_watchedWindow;
    QPointer<WebSeviceRequst> m_request;

    View* m_backgroundView;
    UIDraggableView* m_spiritBaseView;
    ImageView* m_spiritImageView;
    View* m_dialogAreaView;
    View* m_upperDialogView;
    Label* m_upperTextLabel;
    View* m_lowerDialogView;
    Label* m_lowerTextLabel;
    UIDraggableView* m_speakBtnView;
    Button* m_speakBtn;
    Button* m_closeBtn;
    // The parts that lie in the parent view: they may go with it before the assistant does.
    QList<QPointer<QWidget>> m_parts;
};
