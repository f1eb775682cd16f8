#pragma once

#include "QSSynthesizer.h"
#include "RequestOperation.h"

#include <QThreadPool>

// The alternative engine's synthesizer: fetches the MP3 speech of each text (once per text) and
// plays it on the main thread. A file the player cannot open still ends the speech.
class QSSynthesizerWeb : public QSSynthesizer, private RequestOperationDelegate {
    Q_OBJECT
public:
    QSSynthesizerWeb(QSSynthesizerDelegate* delegate, View* parentView);
    ~QSSynthesizerWeb() override;

    void startTTSPlayWithString(const QString& text, bool isMaleVoice) override;
    void begingPlayWithUrlString(const QString& path, bool isPlay);

private:
    void didFinishRequest(const std::optional<QString>& text) override;
    void requestError(const QString& error) override;
    void end();

    QThreadPool m_queue;
    unsigned m_playGeneration = 0;
};
