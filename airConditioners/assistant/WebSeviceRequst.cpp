/*
 * Sends one XML body by HTTP POST and reports the outcome to a delegate once. The static entry
 * point creates the object and posts at once; the event loop later runs onFinished, which takes
 * the body out of the BoundedReply on success, calls the delegate and schedules deletion. The
 * delegate must read the result inside its callback, as nothing remains afterwards.
 */
#include "WebSeviceRequst.h"

#include "AssistantTimings.h"
#include "BoundedReply.h"

#include "util/Log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

WebSeviceRequst* WebSeviceRequst::sendWebServiceRequstWithUrlString(const QString& url, const QByteArray& body,
                                                                    WebSeviceRequstDelegate* delegate, int requestType)
{
    auto* request = new WebSeviceRequst(delegate, requestType);
    request->sendRequestWithUrlString(url, body);
    return request;
}

WebSeviceRequst::WebSeviceRequst(WebSeviceRequstDelegate* delegate, int requestType)
    : m_delegate(delegate)
    , m_type(requestType)
    , m_network(new QNetworkAccessManager(this))
{
}

void WebSeviceRequst::sendRequestWithUrlString(const QString& url, const QByteArray& body)
{
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(static_cast<int>(AssistantTimings::keywordRequestTimeout().count()));
    request.setRawHeader("Method", "POST");
    request.setRawHeader("Content-Type", "text/xml; charset=UTF-8");
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    m_reply = m_network->post(request, body);
    if (!m_reply) {
        Log::warn("theConnection is NULL");
        deleteLater();
        return;
    }
    // The time-out bounds the whole exchange, not only the quiet between two bytes, and the
    // reply is held to a size: a service that trickles or floods fails like one that is down.
    m_bounded = new BoundedReply(m_reply, BoundedReply::kTextReplyCap, AssistantTimings::keywordRequestTimeout());
    connect(m_reply, &QNetworkReply::finished, this, &WebSeviceRequst::onFinished);
}

void WebSeviceRequst::onFinished()
{
    // Both pointers are QPointers and turn null if their object is destroyed first; there is then
    // no result to judge.
    QNetworkReply* reply = m_reply;
    if (!reply || !m_bounded)
        return;
    const bool failed = !m_bounded->ok();
    if (failed) {
        Log::warn("ERROR with theConenction %s", m_bounded->describe().toUtf8().constData());
    } else {
        m_received = m_bounded->takeBody();
    }
    // This runs inside the reply's own finished signal, so deletion has to wait for the event
    // loop.
    reply->deleteLater();
    // Null after detach(); the clean-up below still runs.
    if (m_delegate) {
        if (failed)
            m_delegate->webServiceRequestDidFail(this);
        else
            m_delegate->webServiceRequestDidFinished(this);
    }
    // getResultData() hands out a reference to this array, so a delegate that wants the bytes
    // later must copy them during its callback.
    m_received.clear();
    deleteLater();
}
