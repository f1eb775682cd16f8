/*
 * Writes the XML body of a keyword request, names the address it goes to and reads the XML reply.
 * body() formats the time once, has passValue() hash it together with the MAC, password and
 * developer id, and then adds one escaped line per element through line(). Nothing is kept between
 * calls, and sending is left to the caller.
 */
#include "SemanticKeywordRequest.h"

#include "AssistantSettings.h"
#include "VLKAdditions.h"

#include "network/XmlDocument.h"

namespace {

QString escaped(const QString& text)
{
    // The ampersand goes first: done last, it would turn the "&lt;" made from "<" into "&amp;lt;".
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

QString line(const char* element, const QString& value)
{
    // The two-argument arg() fills both places in one pass, so a recognised text that itself
    // contains "%1" or "%2" stays as it is.
    return QStringLiteral("<%1>%2</%1>\n").arg(QLatin1String(element), escaped(value));
}

}  // namespace

QString SemanticKeywordRequest::passValue(const QString& mac, const QString& password, const QString& developerId,
                                          const QString& timeText)
{
    return VLKAdditions::sha256(mac + VLKAdditions::md5(password) + developerId + timeText);
}

QByteArray SemanticKeywordRequest::body(const KeywordRequestParams& params, const QString& mac,
                                        const QDateTime& localTime, const QString& recognizedText)
{
    // The digest and the tty_dt element must carry the same time text, so it is formatted only
    // once.
    const QString time = localTime.toString(QLatin1String(kTimeFormat));
    const QString pass = passValue(mac, params.communicationPassword.value_or(QString()),
                                   params.developerId.value_or(QString()), time);
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tty_asr>\n");
    text += line("tty", mac);
    text += line("tty_pass", pass);
    text += line("tty_dt", time);
    text += line("proto_ver", QLatin1String(kProtocolVersion));
    text += line("asr_text", recognizedText);
    text += line("bus_type", params.businessType.value_or(QString()));
    text += line("dev_type", params.deviceType.value_or(QString()));
    text += QStringLiteral("</tty_asr>\n");
    return text.toUtf8();
}

QString SemanticKeywordRequest::endpoint()
{
    return QStringLiteral("http://%1:%2%3")
        .arg(QString::fromStdString(AssistantSettings::semanticsHost()))
        .arg(AssistantSettings::semanticsPort())
        .arg(QLatin1String(kPath));
}

std::optional<SemanticKeywordRequest::Reply> SemanticKeywordRequest::parseReply(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    const XmlDocument document = XmlDocument::fromText(std::string_view(bytes.constData(), bytes.size()));
    const auto root = document.rootElement();
    if (!root)
        return std::nullopt;
    Reply reply;
    reply.error = QString::fromStdString(root->childText("error"));
    reply.errorInfo = QString::fromStdString(root->childText("error_info"));
    const auto results = root->elementsForName("asr_result");
    // Only the first asr_result and its first device are read; without them the reply still counts
    // as read, with an empty keyword list.
    if (!results.empty()) {
        const auto devices = results.front().elementsForName("device");
        if (!devices.empty())
            for (const auto& keyword : devices.front().elementsForName("asr_text"))
                reply.keywords << QString::fromStdString(keyword.stringValue());
    }
    return reply;
}
