#pragma once

#include "QSRecognizer.h"
#include "TalmoController.h"

#include <QPointer>

#include <cstdint>


// The alternative engine's recognizer: shows the recording panel over the assistant at each
// start and hands the panel's outcome to the assistant.
class QSRecognizerWeb : public QSRecognizer {
    Q_OBJECT
public:
    QSRecognizerWeb(QSRecognizerDelegate* delegate, View* parentView);
    ~QSRecognizerWeb() override;

    void startSpeak() override;
    TalmoController* panel() const { return m_panel; }

private:
    void webRecgnizeEnd(const std::optional<std::string>& text);

    QPointer<TalmoController> m_panel;
    std::uint64_t m_observer = 0;
};
