#include "WebSeviceRequst.h"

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
    request.setTransferTimeout(kTimeoutMs);
    request.setRawHeader("Method", "POST");
    request.setRawHeader("Content-Type", "text/xml; charset=UTF-8");
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    m_reply = m_network->post(request, body);
    if (!m_reply) {
        Log::warn("theConnection is NULL");
        deleteLater();
        return;
    }
    connect(m_reply, &QNetworkReply::finished, this, &WebSeviceRequst::onFinished);
}

void WebSeviceRequst::onFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    const bool failed = reply->error() != QNetworkReply::NoError;
    if (failed) {
        Log::warn("ERROR with theConenction %s", reply->errorString().toUtf8().constData());
    } else {
        m_received = reply->readAll();
    }
    reply->deleteLater();
    if (m_delegate) {
        if (failed)
            m_delegate->webServiceRequestDidFail(this);
        else
            m_delegate->webServiceRequestDidFinished(this);
    }
    m_received.clear();
    deleteLater();
}
