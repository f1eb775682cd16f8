#pragma once

#include <QPointer>

class SpeechCloudSynthesizerControl;

// The process's one speech-cloud synthesizer control, made on first request.
class DataEnvironment {
public:
    static DataEnvironment& sharedDataEnvironment();

    // Made at origin (20, 70) with the init parameter, show-UI off and speed 6. A control whose
    // parent view went away with it is made again.
    SpeechCloudSynthesizerControl* getCloudSynthesizerControl();
    void restore() {}

    DataEnvironment(const DataEnvironment&) = delete;
    DataEnvironment& operator=(const DataEnvironment&) = delete;

private:
    DataEnvironment() { restore(); }
    QPointer<SpeechCloudSynthesizerControl> m_control;
};
