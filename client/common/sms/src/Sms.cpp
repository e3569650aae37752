/*
 * Builds, sends and reads one SOAP 1.2 request to the SMS provider's SendGroupSmsSimple operation.
 * An SmsAccount comes from settings, the envelope is written from it, posted synchronously, and
 * the answer is parsed into the provider's integer result. Every failure becomes an SmsError.
 * SendLocalSMS and SendMultiSMS are guards over SendGroupSmsSimple that return quietly for an
 * unprovisioned account.
 */
#include "sms/Sms.h"

#include "core/Settings.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

constexpr char kSoap12[] = "http://www.w3.org/2003/05/soap-envelope";
constexpr char kOperation[] = "SendGroupSmsSimple";

// No separator is inserted, so the namespace must already end with whatever the provider puts
// before the operation name.
QString SoapAction(const SmsAccount& account) { return account.serviceNamespace + QLatin1String(kOperation); }

// Reads SendGroupSmsSimpleResult from the answer, or the fault's reason.
int ParseResult(const QByteArray& body, const QString& ns) {
    // Only start elements are inspected. A Fault in the SOAP 1.2 namespace switches to fault mode
    // for the rest of the body, so a result element inside or after a fault is never taken as the
    // answer.
    QXmlStreamReader xml(body);
    const QString resultName = QLatin1String(kOperation) + QLatin1String("Result");
    bool inFault = false;
    QString faultReason;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.namespaceUri() == QLatin1String(kSoap12) && xml.name() == QLatin1String("Fault")) inFault = true;
        // With several Text elements in the fault, the last one read becomes the reason.
        if (inFault && xml.name() == QLatin1String("Text")) faultReason = xml.readElementText();
        if (!inFault && xml.name() == resultName && xml.namespaceUri() == ns) {
            bool ok = false;
            // The trim tolerates whitespace around the number, so a result element holding " 27 "
            // yields 27. Negative values such as -3 are returned as they are, not treated as
            // errors.
            const int value = xml.readElementText().trimmed().toInt(&ok);
            if (!ok) throw SmsError(QStringLiteral("SMS service: the result is not a number"));
            return value;
        }
    }
    // A body holding neither a fault nor a result in the account's namespace ends here, and so
    // does one the reader cannot parse.
    if (inFault) throw SmsError(QStringLiteral("SMS service fault: ") + faultReason);
    throw SmsError(QStringLiteral("SMS service: no result in the answer"));
}

}  // namespace

bool SmsAccount::isProvisioned() const {
    // Each value is checked after trimming, so a token made only of blanks counts as missing.
    return !serviceAddress.trimmed().isEmpty() && !serviceNamespace.trimmed().isEmpty() && !token.trimmed().isEmpty() &&
           !senderLine.trimmed().isEmpty();
}

SmsAccount SmsAccount::fromSettings(const Settings& settings) {
    namespace N = SmsSettingNames;
    const QString section = QLatin1String(N::Section);
    SmsAccount a;
    a.serviceAddress = settings.readString(section, QLatin1String(N::ServiceAddress), QString()).trimmed();
    a.serviceNamespace = settings.readString(section, QLatin1String(N::Namespace), QString()).trimmed();
    a.senderLine = settings.readString(section, QLatin1String(N::SenderLine), QString()).trimmed();
    // The token is not read from the "sms" section but from its own accessor, and it is left
    // untrimmed. The envelope trims it on use.
    a.token = settings.smsAccessToken().value_or(QString());
    return a;
}

QByteArray SendGroupSmsSimpleEnvelope(const SmsAccount& account, const QStringList& to, const QString& text) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    // The prefix is declared before Envelope so that it lands on the root element. The default
    // namespace declared on the operation element leaves its children unprefixed.
    w.writeNamespace(QLatin1String(kSoap12), QStringLiteral("soap12"));
    w.writeStartElement(QLatin1String(kSoap12), QStringLiteral("Envelope"));
    w.writeStartElement(QLatin1String(kSoap12), QStringLiteral("Body"));
    w.writeDefaultNamespace(account.serviceNamespace);
    w.writeStartElement(account.serviceNamespace, QLatin1String(kOperation));
    w.writeTextElement(account.serviceNamespace, QStringLiteral("signature"), account.token.trimmed());
    w.writeTextElement(account.serviceNamespace, QStringLiteral("from"), account.senderLine.trimmed());
    w.writeStartElement(account.serviceNamespace, QStringLiteral("to"));
    // Each recipient is trimmed but not filtered, so a blank entry still becomes an empty string
    // element.
    for (const QString& r : to) w.writeTextElement(account.serviceNamespace, QStringLiteral("string"), r.trimmed());
    w.writeEndElement();
    w.writeTextElement(account.serviceNamespace, QStringLiteral("text"), text.trimmed());
    w.writeTextElement(account.serviceNamespace, QStringLiteral("isFlash"), QStringLiteral("false"));
    w.writeTextElement(account.serviceNamespace, QStringLiteral("udh"), QString());
    // Ending the document closes the operation, Body and Envelope elements that are still open.
    w.writeEndDocument();
    return out;
}

int SendGroupSmsSimple(const SmsAccount& account, const QStringList& to, const QString& text, int timeoutMs) {
    if (!account.isProvisioned()) throw SmsError(QStringLiteral("SMS account not provisioned"));

    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(account.serviceAddress)};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/soap+xml; charset=utf-8; action=\"%1\"").arg(SoapAction(account)));
    // When the transfer time-out fires, the reply is aborted, which still emits finished, so the
    // loop below always ends.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = nam.post(request, SendGroupSmsSimpleEnvelope(account, to, text));

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Excluding user input keeps clicks and keys from running other code while the request is
    // pending. Timers and network events are still processed.
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    // Everything is read from the reply before it is released.
    const QByteArray body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    // A SOAP 1.2 fault comes with status 500 and a body: read the fault rather than the transport error.
    if (error != QNetworkReply::NoError && body.isEmpty()) throw SmsError(QStringLiteral("SMS service: ") + errorText);
    return ParseResult(body, account.serviceNamespace);
}

void SendLocalSMS(const SmsAccount& account, const QString& msg, const QString& mobile) {
    // Both checks return without a request and without an error. A mobile of "  " counts as empty.
    if (!account.isProvisioned() || mobile.trimmed().isEmpty()) return;
    SendGroupSmsSimple(account, QStringList{mobile}, msg);
}

void SendMultiSMS(const SmsAccount& account, const QString& msg, const QStringList& managerMobiles) {
    if (!account.isProvisioned()) return;
    SendGroupSmsSimple(account, managerMobiles, msg);
}
