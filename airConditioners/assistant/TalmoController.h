#pragma once

#include "RequestOperation.h"

#include "kit/View.h"

#include <QThreadPool>

#include <cstdint>
#include <memory>

class AQRecorder;
class AudioInput;
class Button;
class Label;
class QTimer;

// The alternative recognizer's recording panel: a record control ("说话" / "说完了" / "识别..."),
// a play control that uploads at once, a cancel control, the format label and an input level
// meter. It records at most five seconds, uploads "dest.flac" once and posts
// "USE_WEB_RECONGNIZE_END" with the text under "WEB_RECONGNIZE_RESULT" ("取消" on a cancel,
// nothing when nothing was recognised).
class TalmoController : public View, private RequestOperationDelegate {
    Q_OBJECT
public:
    static constexpr const char* kEndNotification = "USE_WEB_RECONGNIZE_END";
    static constexpr const char* kResultKey = "WEB_RECONGNIZE_RESULT";
    static constexpr const char* kCancelText = "取消";
    static constexpr const char* kRecordingName = "recordedFile.caf";

    TalmoController();
    ~TalmoController() override;

    void record();
    void play();
    void cancel();
    void stopRecord();
    void doneWithStop();
    void showContent(const std::optional<QString>& text);
    void setFileDescriptionForFormat();

    bool isRecording() const;
    bool isUploadOutstanding() const { return m_bIsSend; }
    Button* recordButton() const { return m_btnRecord; }

private:
    void didFinishRequest(const std::optional<QString>& text) override;
    void requestError(const QString& error) override;
    void setRecordTitle(const QString& title);
    // A microphone came or went: the record control follows.
    void inputAvailabilityChanged(bool available);

    Button* m_btnRecord;
    Button* m_btnPlay;
    Button* m_btnCancel;
    Label* m_fileDescription;
    View* m_lvlMeterIn;
    AudioInput& m_input;
    std::uint64_t m_inputObserver = 0;
    std::unique_ptr<AQRecorder> m_recorder;
    QThreadPool m_queue;
    bool m_bIsSend = false;
    bool m_lastFinishOk = false;
    QTimer* m_timer;
};
