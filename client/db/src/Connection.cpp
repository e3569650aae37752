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
#include <QUrl>

namespace {

QJsonValue paramToJson(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QJsonValue(QJsonValue::Null);
    switch (v.typeId()) {
    case QMetaType::Bool: return QJsonValue(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return QJsonValue(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return QJsonValue(v.toDouble());
    case QMetaType::QByteArray:
        return QJsonObject{{QStringLiteral("blob"), QString::fromLatin1(v.toByteArray().toBase64())}};
    case QMetaType::QDate: return QJsonValue(v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00.000")));
    case QMetaType::QDateTime:
        return QJsonValue(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    default: return QJsonValue(v.toString());
    }
}

QVariant cellFromJson(const QJsonValue& v, ColumnType type) {
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QVariant();
    case QJsonValue::Bool: return QVariant(qint64(v.toBool() ? 1 : 0));
    case QJsonValue::Double: {
        // Integers travel as JSON numbers; keep them integral unless the column says float.
        const double d = v.toDouble();
        if (type != ColumnType::Float && d == double(qint64(d))) return QVariant(qint64(d));
        return QVariant(d);
    }
    case QJsonValue::String:
        if (type == ColumnType::Blob) return QVariant(QByteArray::fromBase64(v.toString().toLatin1()));
        return QVariant(v.toString());
    case QJsonValue::Object: {
        const QJsonObject o = v.toObject();
        if (o.contains(QLatin1String("blob")))
            return QVariant(QByteArray::fromBase64(o.value(QLatin1String("blob")).toString().toLatin1()));
        return QVariant();
    }
    case QJsonValue::Array: break;
    }
    return QVariant();
}

}  // namespace

ExecResult DecodeExecResult(const QByteArray& body) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw DbError(DbError::Protocol, QStringLiteral("unreadable answer from the gateway"));
    const QJsonObject root = doc.object();
    ExecResult out;
    out.rowsAffected = root.value(QLatin1String("rowsAffected")).toInteger();
    const QJsonArray results = root.value(QLatin1String("results")).toArray();
    out.results.reserve(results.size());
    for (const QJsonValue& rv : results) {
        const QJsonObject r = rv.toObject();
        ResultSet rs;
        for (const QJsonValue& cv : r.value(QLatin1String("columns")).toArray()) {
            const QJsonObject c = cv.toObject();
            rs.columns.append(Column{c.value(QLatin1String("name")).toString(),
                                     ColumnTypeFromName(c.value(QLatin1String("type")).toString())});
        }
        const QJsonArray rows = r.value(QLatin1String("rows")).toArray();
        const int n = rs.columns.size();
        rs.rows.reserve(rows.size());
        for (const QJsonValue& rowv : rows) {
            const QJsonArray row = rowv.toArray();
            QVariantList cells;
            cells.reserve(n);
            for (int i = 0; i < n; ++i) cells.append(cellFromJson(row.at(i), rs.columns[i].type));
            rs.rows.append(std::move(cells));
        }
        out.results.append(std::move(rs));
    }
    return out;
}

Connection::Connection(QObject* parent) : QObject(parent), m_nam(new QNetworkAccessManager(this)) {}

Connection::~Connection() = default;

void Connection::setServerUri(const QString& uri) { m_serverUri = uri; }
void Connection::setUserName(const QString& name) { m_userName = name; }
void Connection::setPassword(const QString& password) { m_password = password; }
void Connection::setClientId(const QString& clientId) { m_clientId = clientId; }
void Connection::setUserCode(std::optional<qint64> userCode) { m_userCode = userCode; }
void Connection::setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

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

QByteArray Connection::post(const QString& sql, const Params& params, bool requireOpen) {
    if (requireOpen && !m_connected)
        throw DbError(DbError::NotConnected, QStringLiteral("not connected to the server"));
    if (m_busy)
        throw DbError(DbError::Busy, QStringLiteral("another database call is still running"));

    QJsonObject paramObj;
    for (auto it = params.cbegin(); it != params.cend(); ++it) paramObj.insert(it.key(), paramToJson(it.value()));
    QJsonObject body{{QStringLiteral("sql"), sql}};
    if (!paramObj.isEmpty()) body.insert(QStringLiteral("params"), paramObj);

    QNetworkRequest req(QUrl(m_serverUri + QStringLiteral("/execute")));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setRawHeader("Authorization",
                     "Basic " + (m_userName + QLatin1Char(':') + m_password).toUtf8().toBase64());
    req.setRawHeader("X-Client-Id", m_clientId.toUtf8());
    if (m_userCode) req.setRawHeader("X-User-Code", QByteArray::number(*m_userCode));
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setTransferTimeout(m_timeoutMs);

    m_busy = true;
    emit busyChanged(true);
    auto done = qScopeGuard([this] {
        m_busy = false;
        emit busyChanged(false);
    });

    QNetworkReply* reply = m_nam->post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const QByteArray answer = reply->isOpen() ? reply->readAll() : QByteArray();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError netError = reply->error();
    const QString netText = reply->errorString();
    reply->deleteLater();

    if (status == 200) return answer;
    if (status != 0) {
        const QJsonObject err =
            QJsonDocument::fromJson(answer).object().value(QLatin1String("error")).toObject();
        QString cls = err.value(QLatin1String("class")).toString();
        QString msg = err.value(QLatin1String("message")).toString();
        if (cls.isEmpty()) cls = QStringLiteral("HTTP%1").arg(status);
        if (msg.isEmpty()) msg = netText;
        throw DbError(cls, msg, status);
    }
    if (netError == QNetworkReply::OperationCanceledError || netError == QNetworkReply::TimeoutError)
        throw DbError(DbError::Timeout, QStringLiteral("no answer from the server in time"));
    throw DbError(DbError::Network, netText);
}
