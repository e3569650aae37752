/*
 * Each connection's bytes collect in buffers_ until the headers and a Content-Length's worth of
 * body have arrived. Only then does onData build one SmsRequest, run check on it, append it to
 * requests, answer and close the connection. check fills the argument fields as it walks the XML
 * and keeps only the first problem it meets. result and answerFault are read as each answer is
 * built, so a test sets them before the client sends. The server listens from construction, and
 * address gives the URL for the client.
 */
#pragma once
// A stand-in for the SMS provider on loopback: a tiny HTTP server on a QTcpServer that records every request
// and answers SendGroupSmsSimple with a chosen result (or a SOAP fault). It runs in the test's own thread:
// the client's request waits in a local event loop, which serves the server too.
//
// It checks each request strictly: method, path, content type with the SOAP action, and an envelope whose
// elements, namespaces and order are exactly those of the provider's SOAP 1.2 binding. `envelopeProblem` of a
// request says what was wrong (empty when it matched).

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QXmlStreamReader>

namespace smstest {

// Used three ways: as the namespace of the operation and its arguments, as the prefix of the SOAP
// action in the expected content type, and as the namespace of the success answer.
inline constexpr char kNamespace[] = "http://sms.provider.test/";
inline constexpr char kPath[] = "/Api/SendSMS.asmx";

// The raw fields are filled by onData; the parsed fields and envelopeProblem are filled by check.
struct SmsRequest {
    QString method;
    QString path;
    QString contentType;
    QByteArray body;
    // The values read from a well-formed envelope.
    QString signature, from, text, isFlash, udh;
    // One entry per string element under to, in document order; empty when to held none.
    QStringList to;
    QString envelopeProblem;
};

class SoapTestServer : public QObject {
public:
    // A single newConnection may stand for several sockets, so the loop drains them all. Bytes
    // that came in before readyRead was connected are handled at once instead of waiting for
    // another readyRead.
    SoapTestServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                if (s->bytesAvailable() > 0) onData(s);
            }
        });
        // Port 0 lets the system pick a free port, so tests running side by side don't clash;
        // serverPort reports it afterwards.
        server_.listen(QHostAddress::LocalHost, 0);
    }

    // Joins the loopback host, the chosen port and kPath.
    QString address() const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QLatin1String(kPath));
    }

    int result = 1;            // the SendGroupSmsSimpleResult to answer
    bool answerFault = false;  // answer with a SOAP fault (HTTP 500) instead
    // Filled in arrival order, including requests that failed check, so a test reads
    // envelopeProblem instead of finding nothing.
    QList<SmsRequest> requests;

private:
    // Runs on each readyRead and returns early, keeping the buffer, until the blank line and then
    // the whole body are in; the headers are parsed again on every call. Lines split on '\n' keep
    // their '\r', which trimmed removes.
    void onData(QTcpSocket* s) {
        QByteArray& buf = buffers_[s];
        buf += s->readAll();
        const int headerEnd = buf.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
        qsizetype length = 0;
        SmsRequest r;
        // The request line is method, path and version; value() gives an empty array for a missing
        // part, so a garbled line leaves method or path empty and check reports it.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = QString::fromLatin1(first.value(0));
        r.path = QString::fromLatin1(first.value(1));
        for (const QByteArray& l : lines.mid(1)) {
            // A line without a colon gives -1: left(-1) and mid(0) both return the whole line, so
            // it matches neither header name. Names are lowered because HTTP header names ignore
            // case.
            const int colon = l.indexOf(':');
            const QByteArray name = l.left(colon).trimmed().toLower();
            const QByteArray value = l.mid(colon + 1).trimmed();
            // With no Content-Length, or one that is not a number, length stays 0 and the request
            // counts as complete at the end of the headers.
            if (name == "content-length") length = value.toLongLong();
            if (name == "content-type") r.contentType = QString::fromLatin1(value);
        }
        // For "POST /x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", headerEnd points at the blank
        // line's first CR, the body begins 4 bytes later, and the request is complete once the
        // buffer holds headerEnd + 4 + 3 bytes.
        if (buf.size() < headerEnd + 4 + length) return;
        r.body = buf.mid(headerEnd + 4, length);
        // Any bytes past the body are dropped along with the buffer; each connection carries one
        // request, because the answer closes it.
        buffers_.remove(s);
        check(r);
        requests.append(r);

        QByteArray answer;
        // The fault is fixed text. The success answer is built as a QString to fill in the
        // namespace and result, then turned into UTF-8 so that Content-Length counts bytes.
        if (answerFault) {
            answer =
                "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault><soap:Code>"
                "<soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"en\">"
                "Server was unable to process request.</soap:Text></soap:Reason></soap:Fault></soap:Body>"
                "</soap:Envelope>";
        } else {
            answer = QStringLiteral(
                         "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                         "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                         "<SendGroupSmsSimpleResponse xmlns=\"%1\"><SendGroupSmsSimpleResult>%2"
                         "</SendGroupSmsSimpleResult></SendGroupSmsSimpleResponse></soap:Body>"
                         "</soap:Envelope>")
                         .arg(QLatin1String(kNamespace))
                         .arg(result)
                         .toUtf8();
        }
        const QByteArray status = answerFault ? "500 Internal Server Error" : "200 OK";
        s->write("HTTP/1.1 " + status + "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " +
                 QByteArray::number(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer);
        // Together with Connection: close this ends the exchange; disconnectFromHost first waits
        // until the written bytes have gone out.
        s->disconnectFromHost();
    }

    // The envelope must be exactly: Envelope/Body/SendGroupSmsSimple with signature, from, to (string*), text,
    // isFlash, udh, in that order, in the provider's namespace; nothing else.
    static void check(SmsRequest& r) {
        // Keeps only the first problem, so the report names the earliest mismatch: method, then
        // path, then content type, then the envelope in document order, and the argument order
        // last.
        auto fail = [&r](const QString& why) {
            if (r.envelopeProblem.isEmpty()) r.envelopeProblem = why;
        };
        if (r.method != QLatin1String("POST")) fail(QStringLiteral("method ") + r.method);
        if (r.path != QLatin1String(kPath)) fail(QStringLiteral("path ") + r.path);
        // The action is the namespace directly followed by the operation name; no slash is added
        // because kNamespace already ends in one.
        const QString expectedType =
            QStringLiteral("application/soap+xml; charset=utf-8; action=\"%1SendGroupSmsSimple\"")
                .arg(QLatin1String(kNamespace));
        if (r.contentType != expectedType) fail(QStringLiteral("content type ") + r.contentType);

        const QString soap = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
        const QString ns = QLatin1String(kNamespace);
        // depth is the nesting level, 0 for Envelope; the size of path is always the depth of the
        // next start element.
        struct Open {
            int depth;
            QString nsUri, name;
        };
        QList<Open> path;   // open elements
        QStringList order;  // children of the operation, in order
        QXmlStreamReader xml(r.body);
        while (!xml.atEnd()) {
            const auto t = xml.readNext();
            if (t == QXmlStreamReader::StartElement) {
                const int depth = int(path.size());
                const QString name = xml.name().toString();
                const QString uri = xml.namespaceUri().toString();
                const QString parent = path.isEmpty() ? QString() : path.last().name;
                bool ok = false;
                // Each level accepts one shape: Envelope and Body in the SOAP 1.2 namespace, the
                // operation, then any argument in the provider's namespace, and only string under
                // to. An element at depth 5 or deeper matches no branch and fails.
                if (depth == 0)
                    ok = uri == soap && name == QLatin1String("Envelope");
                else if (depth == 1)
                    ok = uri == soap && name == QLatin1String("Body");
                else if (depth == 2)
                    ok = uri == ns && name == QLatin1String("SendGroupSmsSimple");
                else if (depth == 3)
                    ok = uri == ns;
                else if (depth == 4)
                    ok = uri == ns && parent == QLatin1String("to") && name == QLatin1String("string");
                if (!ok) fail(QStringLiteral("unexpected element ") + uri + u' ' + name);
                // Every depth-3 name is recorded, unknown ones too, so an extra or missing
                // argument shows up in the order comparison.
                if (depth == 3) order << name;
                path.append({depth, uri, name});
                // readElementText consumes the end tag, so the EndElement branch never sees it and
                // the entry just pushed is popped here. An argument with child elements makes
                // readElementText stop with an error, which hasError then reports.
                if (depth == 4) {
                    r.to << xml.readElementText();
                    path.removeLast();
                } else if (depth == 3 && name != QLatin1String("to")) {
                    const QString v = xml.readElementText();
                    path.removeLast();
                    if (name == QLatin1String("signature"))
                        r.signature = v;
                    else if (name == QLatin1String("from"))
                        r.from = v;
                    else if (name == QLatin1String("text"))
                        r.text = v;
                    else if (name == QLatin1String("isFlash"))
                        r.isFlash = v;
                    else if (name == QLatin1String("udh"))
                        r.udh = v;
                }
            } else if (t == QXmlStreamReader::EndElement) {
                // Pops what the start branch left open: Envelope, Body, the operation and to.
                path.removeLast();
            } else if (t == QXmlStreamReader::Characters && !xml.isWhitespace()) {
                fail(QStringLiteral("stray text ") + xml.text().toString());
            }
        }
        // An error ends the loop, and the fields read before it stay in r.
        if (xml.hasError()) fail(QStringLiteral("malformed XML: ") + xml.errorString());
        const QStringList expectedOrder{QStringLiteral("signature"), QStringLiteral("from"),    QStringLiteral("to"),
                                        QStringLiteral("text"),      QStringLiteral("isFlash"), QStringLiteral("udh")};
        // An envelope without udh gives "arguments signature,from,to,text,isFlash"; to appears
        // once however many strings it holds.
        if (order != expectedOrder) fail(QStringLiteral("arguments ") + order.join(u','));
    }

    QTcpServer server_;
    // Bytes received so far for each socket, kept until one request is complete.
    QHash<QTcpSocket*, QByteArray> buffers_;
};

}  // namespace smstest
