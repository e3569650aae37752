/*
 * Sends SQL to a server over HTTP and turns the answer into raw bytes or DbError exceptions. The
 * setters store the address, credentials, client id, optional user code and timeout, and post()
 * reads them on every call. open() must succeed before execute() or executeRaw() are allowed.
 * post() encodes the statement and its parameters as one JSON body, posts it to the server's
 * /execute path, and blocks in a local event loop until the reply ends. A 200 reply's body is
 * returned as is, and execute() passes it to DecodeExecResult; any other outcome becomes a
 * DbError.
 */
#include "db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QSslError>
#include <QUrl>

namespace {

// Maps one bound parameter to its JSON form. Null or invalid becomes JSON null and bool becomes 1
// or 0. Every integer type becomes a 64-bit number, and byte arrays become an object {"blob":
// base64 text}. Dates and date-times become fixed-layout text with milliseconds, with a date given
// a midnight time. Any other type is sent as its toString() text.
QJsonValue paramToJson(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QJsonValue(QJsonValue::Null);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return QJsonValue(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QJsonValue(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonValue(v.toDouble());
    case QMetaType::QByteArray:
        return QJsonObject{{QStringLiteral("blob"), QString::fromLatin1(v.toByteArray().toBase64())}};
    case QMetaType::QDate:
        return QJsonValue(v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00.000")));
    case QMetaType::QDateTime:
        return QJsonValue(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    default:
        return QJsonValue(v.toString());
    }
}

}  // namespace

// The network manager is a child of the connection, so Qt deletes it with the object.
Connection::Connection(QObject* parent) : QObject(parent), m_nam(new QNetworkAccessManager(this)) {}

Connection::~Connection() = default;

void Connection::setServerUri(const QString& uri) { m_serverUri = uri; }
void Connection::setUserName(const QString& name) { m_userName = name; }
void Connection::setPassword(const QString& password) { m_password = password; }
void Connection::setClientId(const QString& clientId) { m_clientId = clientId; }
void Connection::setUserCode(std::optional<qint64> userCode) { m_userCode = userCode; }
void Connection::setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

// m_connected is cleared first so that a failed probe leaves the connection closed. The probe
// passes requireOpen as false because it must run before the flag is set. If the query throws, the
// exception passes out and afterConnect is not emitted.
void Connection::open() {
    m_connected = false;
    post(QStringLiteral("select 1 as ok"), {}, false);
    m_connected = true;
    emit afterConnect();
}

void Connection::close() {
    m_connected = false;
    // Drops the kept-alive socket too, so a reconnect to a new address starts clean.
    m_nam->clearConnectionCache();
}

ExecResult Connection::execute(const QString& sql, const Params& params) {
    return DecodeExecResult(post(sql, params, true));
}

QByteArray Connection::executeRaw(const QString& sql, const Params& params) { return post(sql, params, true); }

// Throws NotConnected when requireOpen is set and open() has not succeeded. Throws Busy when
// another call is still waiting, which can happen because the wait below runs an event loop that
// still dispatches timers and network events.
QByteArray Connection::post(const QString& sql, const Params& params, bool requireOpen) {
    if (requireOpen && !m_connected)
        throw DbError(DbError::NotConnected, QStringLiteral("not connected to the server"));
    if (m_busy) throw DbError(DbError::Busy, QStringLiteral("another database call is still running"));

    QJsonObject paramObj;
    for (auto it = params.cbegin(); it != params.cend(); ++it) paramObj.insert(it.key(), paramToJson(it.value()));
    QJsonObject body{{QStringLiteral("sql"), sql}};
    // "params" is sent only when at least one parameter exists; the open() probe sends just
    // {"sql":"select 1 as ok"}.
    if (!paramObj.isEmpty()) body.insert(QStringLiteral("params"), paramObj);

    QNetworkRequest req(QUrl(m_serverUri + QStringLiteral("/execute")));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Credentials go as HTTP Basic: the base64 of "user:password" encoded as UTF-8.
    req.setRawHeader("Authorization", "Basic " + (m_userName + QLatin1Char(':') + m_password).toUtf8().toBase64());
    req.setRawHeader("X-Client-Id", m_clientId.toUtf8());
    if (m_userCode) req.setRawHeader("X-User-Code", QByteArray::number(*m_userCode));
    // HTTP/2 is turned off for this request. The transfer is aborted when no bytes move for
    // m_timeoutMs milliseconds.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setTransferTimeout(m_timeoutMs);
    // Configured CA certificates are added on top of the default configuration; with none
    // configured the request keeps the default.
    if (!m_trusted.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_trusted);
        req.setSslConfiguration(tls);
    }

    m_busy = true;
    emit busyChanged(true);
    // The guard clears m_busy and emits busyChanged(false) on every exit path, including each
    // throw below.
    auto done = qScopeGuard([this] {
        m_busy = false;
        emit busyChanged(false);
    });

    QNetworkReply* reply = m_nam->post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!m_trusted.isEmpty()) {
        // A trusted certificate that is its own issuer (a shop's self-signed gateway) is accepted as exactly
        // that certificate; any other error, or another self-signed certificate, still fails the call.
        QList<QSslError> expected;
        for (const QSslCertificate& c : m_trusted) expected.append(QSslError(QSslError::SelfSignedCertificate, c));
        reply->ignoreSslErrors(expected);
    }
    // A reply that has already finished skips the loop. ExcludeUserInputEvents keeps clicks and
    // keys from being handled while waiting, but other events still run.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The body is read only if the reply device is still open. Status, error code and error text
    // are all copied out before deleteLater, so the reply is not used afterwards.
    const QByteArray answer = reply->isOpen() ? reply->readAll() : QByteArray();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError netError = reply->error();
    const QString netText = reply->errorString();
    reply->deleteLater();

    // Any other HTTP status is read as the server's {"error":{"class","message"}} object. A
    // missing class becomes "HTTP" plus the status, and a missing message becomes Qt's error text;
    // a 502 with no JSON body gives class "HTTP502".
    if (status == 200) return answer;
    if (status != 0) {
        const QJsonObject err = QJsonDocument::fromJson(answer).object().value(QLatin1String("error")).toObject();
        QString cls = err.value(QLatin1String("class")).toString();
        QString msg = err.value(QLatin1String("message")).toString();
        if (cls.isEmpty()) cls = QStringLiteral("HTTP%1").arg(status);
        if (msg.isEmpty()) msg = netText;
        throw DbError(cls, msg, status);
    }
    // Status 0 means no HTTP response arrived. Cancel and timeout errors are reported as Timeout,
    // and everything else as Network with Qt's text.
    if (netError == QNetworkReply::OperationCanceledError || netError == QNetworkReply::TimeoutError)
        throw DbError(DbError::Timeout, QStringLiteral("no answer from the server in time"));
    throw DbError(DbError::Network, netText);
}
