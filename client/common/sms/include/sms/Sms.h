#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

class Settings;

// The SMS provider account every request carries. All four values are deployment settings (section "sms");
// the token is a secret: it is never logged, shown or put into an error message.
struct SmsAccount {
    QString serviceAddress;    // the SOAP endpoint, e.g. https://sms.example.com/Api/SendSMS.asmx
    QString serviceNamespace;  // the provider's namespace URI; the SOAP action is this + the operation name
    QString token;             // the account's access token ("signature" of each request)
    QString senderLine;        // the 10-digit sender line number ("from")

    // An account that lacks any of the values cannot send: callers then send nothing.
    bool isProvisioned() const;
    static SmsAccount fromSettings(const Settings& settings);
};

// The request could not be made or the provider answered with a SOAP fault or something unreadable.
class SmsError : public std::runtime_error {
public:
    explicit SmsError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The SOAP 1.2 body of SendGroupSmsSimple: signature, from, to (ArrayOfString, item element "string"), text,
// isFlash = false, udh = empty. The token, the message and every recipient are trimmed here.
QByteArray SendGroupSmsSimpleEnvelope(const SmsAccount& account, const QStringList& to, const QString& text);

// One synchronous request (user input is held back while it runs, as with the gateway). Returns the
// provider's SendGroupSmsSimpleResult; 1 means sent. Throws SmsError on a network failure, a time-out,
// a SOAP fault or an answer without the result, and when the account is not provisioned.
int SendGroupSmsSimple(const SmsAccount& account, const QStringList& to, const QString& text, int timeoutMs = 30000);

// Notifications whose result nobody reads: one request to one mobile, or to the managers' list (which may be
// empty: the request still goes out). An unprovisioned account sends nothing, nor does SendLocalSMS to an empty
// (or blank) number. Errors reach the caller.
void SendLocalSMS(const SmsAccount& account, const QString& msg, const QString& mobile);
void SendMultiSMS(const SmsAccount& account, const QString& msg, const QStringList& managerMobiles);

namespace SmsSettingNames {
inline constexpr char Section[] = "sms";
inline constexpr char ServiceAddress[] = "ServiceAddress";
inline constexpr char Namespace[] = "Namespace";
inline constexpr char SenderLine[] = "SenderLine";
}  // namespace SmsSettingNames
