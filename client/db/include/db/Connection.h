#pragma once

#include "db/DbError.h"
#include "db/ResultSet.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>

#include <optional>

class QNetworkAccessManager;

// The process's one connection to the SQL gateway.
//
// Call model: every call is synchronous for the caller. The request goes out over one keep-alive HTTP(S)
// connection and the call waits in a local event loop that excludes user input: windows keep repainting and
// timers keep running, but no click or key can start a second command while the first is on the wire. A call
// that does arrive during another one (from a timer, say) is refused with DbError::Busy instead of being
// interleaved. `busyChanged` lets the wait window show itself for long calls.
//
// Errors: every failure raises DbError. When the gateway answered, the error carries its class, message and
// HTTP status; otherwise one of the client-side classes of DbError.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // Server URI: the stored address followed by "/Ravok", taken as is (a trailing "/" in the address gives
    // a doubled slash, which the gateway will not know).
    void setServerUri(const QString& uri);
    QString serverUri() const { return m_serverUri; }
    void setUserName(const QString& name);
    QString userName() const { return m_userName; }
    void setPassword(const QString& password);
    // "UserID=" + the companion system's user code.
    void setClientId(const QString& clientId);
    QString clientId() const { return m_clientId; }
    // The logged-on user, sent with every request for the gateway's audit log; none before logon.
    void setUserCode(std::optional<qint64> userCode);
    std::optional<qint64> userCode() const { return m_userCode; }
    // Certificates trusted for an https:// address besides the system's authorities (a shop's own gateway
    // certificate, say). The server's certificate is always verified.
    void setTrustedCertificates(const QList<QSslCertificate>& certificates) { m_trusted = certificates; }
    // Time limit for one call, in milliseconds (default 60 s).
    void setTimeout(int milliseconds);
    int timeout() const { return m_timeoutMs; }

    // Checks the address and the credentials with a trivial statement, then emits afterConnect.
    // Throws DbError and stays closed on failure.
    void open();
    void close();
    bool isConnected() const { return m_connected; }

    // Sends one request (one or more statements, run by the gateway as one transaction).
    ExecResult execute(const QString& sql, const Params& params = {});

    // The raw answer body of a successful request, undecoded; for measuring the decoding cost.
    QByteArray executeRaw(const QString& sql, const Params& params = {});

    bool isBusy() const { return m_busy; }

signals:
    void afterConnect();
    void busyChanged(bool busy);

private:
    QByteArray post(const QString& sql, const Params& params, bool requireOpen);

    QNetworkAccessManager* m_nam;
    QString m_serverUri;
    QString m_userName;
    QString m_password;
    QString m_clientId = QStringLiteral("UserID=0");
    std::optional<qint64> m_userCode;
    QList<QSslCertificate> m_trusted;
    int m_timeoutMs = 60000;
    bool m_connected = false;
    bool m_busy = false;
};

// Decodes a gateway answer body (used by Connection; public for the benchmark).
ExecResult DecodeExecResult(const QByteArray& body);
