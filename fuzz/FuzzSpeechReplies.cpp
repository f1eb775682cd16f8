// What the assistant reads from outside: the voice-semantics service's XML reply, and the
// keywords it names run through the voice-command planner for units in every state; the JSON
// replies of the speech cloud recognition and of the alternative engine's recognition. The
// input's first bytes give the unit's state; the rest is the reply.
#include "FuzzSupport.h"

#include "RequestOperation.h"
#include "SemanticKeywordRequest.h"
#include "SpeechCloudRecognizerControl.h"
#include "VoiceCommandPlan.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::setUp(fuzzsupport::Files::Private);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    VoiceCommandPlan::UnitView unit;
    unit.focused = data[0] & 1;
    unit.powerState = 1 + (data[0] >> 1 & 1);
    unit.runMode = data[1] % 6 == 5 ? 254 : data[1] % 6;
    unit.windSpeed = 2 + data[2] % 5;
    unit.setTemperature = 10 + data[3] % 25;
    unit.alarmNum = data[0] >> 2 & 1;
    unit.pageStatus = data[0] >> 3 & 3;
    unit.isRealCloud = data[0] & 0x20;
    unit.isRealWind = data[0] & 0x40;
    const QByteArray reply(reinterpret_cast<const char*>(data) + 4, qsizetype(size - 4));
    SpeechCloudRecognizerControl::readResults(reply);
    RequestOperation::readRecognitionReply(reply);

    std::vector<std::string> keywords;
    if (const auto parsed = SemanticKeywordRequest::parseReply(reply))
        for (const QString& keyword : parsed->keywords)
            keywords.push_back(keyword.toStdString());
    else
        for (const QByteArray& word : reply.split(','))
            keywords.push_back(word.toStdString());
    const VoiceCommandPlan::Plan plan = VoiceCommandPlan::planForKeywords(keywords, unit, reply.toStdString());
    VoiceCommandPlan::answerSentence(plan.set, true);
    VoiceCommandPlan::answerSentence(plan.set, false);
    VoiceCommandPlan::checkMultiCommand(plan.set, unit);
    VoiceCommandPlan::shownStatus(VoiceCommandPlan::statusSentence(unit, [](const std::string& key) { return key; }));
    return 0;
}
