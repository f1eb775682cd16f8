#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class BoundedReply;
class QNetworkAccessManager;
class QNetworkReply;
class WebSeviceRequst;

// What a one-shot POST tells its caller, on the main thread.
class WebSeviceRequstDelegate {
public:
    virtual ~WebSeviceRequstDelegate() = default;
    virtual void webServiceRequestDidFinished(WebSeviceRequst* request) = 0;
    virtual void webServiceRequestDidFail(WebSeviceRequst* request) = 0;
    virtual void webServiceRequestDidCancel(WebSeviceRequst* request) { (void)request; }
};

// One POST of an XML body, started at once on the main thread's event loop, bounded to 30
// seconds in all (AssistantTimings) and to a reply of BoundedReply::kTextReplyCap bytes; either
// bound passed is a failure. The request deletes itself after it has called its delegate; a delegate that goes
// first must call detach(). Neither the body nor the reply is logged.
class WebSeviceRequst : public QObject {
    Q_OBJECT
public:
    // Posts body to url; requestType comes back with the answer (webSeviceRequstType), so one
    // delegate can tell its requests apart.
    static WebSeviceRequst* sendWebServiceRequstWithUrlString(const QString& url, const QByteArray& body,
                                                              WebSeviceRequstDelegate* delegate, int requestType);

    const QByteArray& getResultData() const { return m_received; }
    int webSeviceRequstType() const { return m_type; }
    void detach() { m_delegate = nullptr; }

private:
    WebSeviceRequst(WebSeviceRequstDelegate* delegate, int requestType);
    void sendRequestWithUrlString(const QString& url, const QByteArray& body);
    void onFinished();

    WebSeviceRequstDelegate* m_delegate;
    int m_type;
    QByteArray m_received;
    QPointer<QNetworkReply> m_reply;
    QPointer<BoundedReply> m_bounded;
    QNetworkAccessManager* m_network;
};
