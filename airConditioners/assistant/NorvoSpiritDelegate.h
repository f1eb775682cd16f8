#pragma once

#include <QString>
#include <QStringList>

class NorvoSpirit;

// What the assistant tells the screen that shows it; every call has a default.
class NorvoSpiritDelegate {
public:
    virtual ~NorvoSpiritDelegate() = default;
    // The assistant has been switched on.
    virtual void onNorvoSpiritEnabled(NorvoSpirit* spirit) { (void)spirit; }
    // A recognised text: true when the delegate handled it itself, false to have the view ask
    // the voice-semantics service for keywords.
    virtual bool onNorvoSpirit(NorvoSpirit* spirit, const QString& recognizedText)
    {
        (void)spirit;
        (void)recognizedText;
        return true;
    }
    // The keywords of the service's reply (possibly none).
    virtual void onNorvoSpirit(NorvoSpirit* spirit, const QStringList& keywords)
    {
        (void)spirit;
        (void)keywords;
    }
};
