/*
 * Owns the gateway connection and fills the Session's ConnectionValues and Constants.
 * DataModuleCreate resolves the server address, takes the account and certificate from Settings,
 * configures the connection and tries to open it. Every successful open fires afterConnect, which
 * runs GetConstant to load the server date, the constants row and the active manager mobiles. The
 * remaining methods are small server helpers. They catch DbError and return a fallback: empty
 * text, 0, "0" or false. Dates pass between Gregorian and solar form through the core date
 * routines.
 */
#include "appsvc/DataModule.h"

#include "core/CoreError.h"
#include "core/Settings.h"
#include "core/SolarDate.h"
#include "core/Text.h"
#include "db/Objects.h"
#include "db/QueryRoutines.h"

#include <QDate>
#include <QDateTime>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// On Windows the mode is on when a top-level window of that class exists; on other platforms it is
// off.
bool DetectDeveloperMode() {
#ifdef Q_OS_WIN
    return FindWindowW(L"TAppBuilder", nullptr) != nullptr;
#else
    return false;
#endif
}

QString DataModule::defaultServerAddress() { return QStringLiteral("HTTP://127.0.0.1:8184"); }

DataModule::DataModule(Session& session, Settings& settings, QObject* parent)
    : QObject(parent), m_session(session), m_settings(settings), m_conn(this), m_access(m_conn, session) {
    // Because the connection is made here, each open, including one made by a later
    // DataModuleCreate, reloads the constants.
    connect(&m_conn, &Connection::afterConnect, this, &DataModule::GetConstant);
}

DataModule::~DataModule() = default;

void DataModule::DataModuleCreate(const CreateHooks& hooks) {
    ConnectionValues& cv = m_session.connectionForOwner();
    cv.serverAddress = m_settings.serverAddress();
    // Hooks can replace the probe and the address dialog; the tests pass lambdas for both.
    cv.developerMode = hooks.developerModeProbe ? hooks.developerModeProbe() : DetectDeveloperMode();
    // The address is resolved in order: the stored setting, then whatever the asking hook stored,
    // then the default, which is also written back to Settings.
    if (cv.serverAddress.isEmpty()) {
        if (hooks.askServerAddress) hooks.askServerAddress();
        cv.serverAddress = m_settings.serverAddress();
        if (cv.serverAddress.isEmpty()) {
            m_settings.setServerAddress(defaultServerAddress());
            cv.serverAddress = m_settings.serverAddress();
        }
    }
    // Closing first lets the new credentials, client id and URI apply on the next open.
    if (m_conn.isConnected()) m_conn.close();

    const auto account = m_settings.gatewayAccount();
    m_conn.setUserName(account ? account->userName : QString());
    m_conn.setPassword(account ? account->password : QString());
    m_conn.setClientId(QStringLiteral("UserID=") + m_settings.userXSamCode());
    m_conn.setServerUri(cv.serverAddress + QStringLiteral("/Ravok"));
    // A shop whose gateway speaks https with a certificate of its own names that certificate's PEM file here.
    const QString certificateFile =
        m_settings.readString(QLatin1String(SettingNames::Gateway), QStringLiteral("TrustedCertificate"), QString());
    // An empty setting gives an empty certificate list.
    m_conn.setTrustedCertificates(certificateFile.isEmpty() ? QList<QSslCertificate>{}
                                                            : QSslCertificate::fromPath(certificateFile));
    if (!account) return;  // nothing to log on with: stay unconnected, as with a refused logon
    try {
        m_conn.open();
    } catch (const DbError&) {
        // Silent by design: the main window opens and the user repairs the address with the reconnect command.
    }
}

void DataModule::DataModuleDestroy() { m_conn.close(); }

QString DataModule::todaySql() { return QStringLiteral("select getdate() AS dat"); }

// Only the first ten characters are parsed as yyyy-MM-dd. For example, "2024-03-20 10:15:00"
// becomes a solar date text. An unreadable date or a failed conversion gives empty text.
QString DataModule::serverDayText(const QVariant& now) {
    const QDate d = QDate::fromString(now.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) return {};
    try {
        const DateParts s = GregorianToSolar(DateParts{d.year(), d.month(), d.day()});
        return JoinDateText(s.year, s.month, s.day, true);
    } catch (const CoreError&) {
        return {};
    }
}

// When the query fails, returns no rows or gives an unreadable date, the local clock's date is
// converted instead.
QString DataModule::Get_TodayDate() {
    try {
        const ExecResult r = m_conn.execute(todaySql());
        const ResultSet* rs = r.lastRows();
        if (rs && !rs->rows.isEmpty()) {
            const QString day = serverDayText(rs->rows.first().value(0));
            if (!day.isEmpty()) return day;
        }
    } catch (const DbError&) {
    }
    const QDate d = QDate::currentDate();
    const DateParts s = GregorianToSolar(DateParts{d.year(), d.month(), d.day()});
    return JoinDateText(s.year, s.month, s.day, true);
}

QString DataModule::RefreshServerToday() {
    const QString today = Get_TodayDate();
    m_session.constantsForOwner().serverToday = today;
    return today;
}

void DataModule::GetConstant() {
    Constants& c = m_session.constantsForOwner();
    // The date is set before the constants query, so it is filled even when reading the constants
    // fails.
    c.serverToday = Get_TodayDate();

    try {
        const ExecResult r = m_conn.execute(QStringLiteral("select * from ") + QLatin1String(obj::Constant));
        const ResultSet* rs = r.lastRows();
        // Throwing into the local catch leaves every field not yet read at its earlier value.
        if (!rs) throw DbError(DbError::Protocol, QStringLiteral("no result"));
        // Columns are read in this order; a missing one stops the reading, as a failure would.
        auto cell = [rs](const char* name) {
            const int i = rs->indexOf(QLatin1String(name));
            if (i < 0) throw DbError(DbError::NoField, QLatin1String(name));
            // With no rows each cell is a null QVariant. This turns text fields empty and numbers
            // to 0; for example, a null PaymentLength becomes 0.
            return rs->rows.isEmpty() ? QVariant() : rs->rows.first().value(i);
        };
        c.updatePath = cell("updatepath").toString();
        c.latestVersion = cell("AppVersion").toString();
        const QVariant sms = cell("SendSMStoUser");
        // SMS sending is on only when the value is numerically 1.
        c.sendSmsToUser = !sms.isNull() && sms.toDouble() == 1;
        const QVariant vt = cell("VersionType");
        c.versionType = vt.isNull() ? QStringLiteral("نسخه تست") : vt.toString();
        c.maxRemAmount = cell("MaxRemAmount").toDouble();
        c.itrKey = cell("itrKey").toLongLong();
        c.iptrKey = cell("iptrKey").toLongLong();
        c.paymentLength = cell("PaymentLength").toInt();
    } catch (const DbError&) {
    }
    // Emitted whether or not the constants were read.
    emit constantsLoaded();

    try {
        const ExecResult r = m_conn.execute(QStringLiteral("select * from ") + QLatin1String(obj::ManagerMobile) +
                                            QStringLiteral("\r\nwhere mm_flags=0"));
        const ResultSet* rs = r.lastRows();
        if (!rs) throw DbError(DbError::Protocol, QStringLiteral("no result"));
        const int i = rs->indexOf(QStringLiteral("mm_no"));
        if (i < 0) throw DbError(DbError::NoField, QStringLiteral("mm_no"));
        // The list is cleared only after the query and column checks pass. On failure only the
        // count drops to 0, and the list keeps what it held.
        c.managerMobiles.clear();
        for (const QVariantList& row : rs->rows) c.managerMobiles.append(row.value(i).toString().trimmed());
        c.managerMobileCount = int(rs->rows.size());
    } catch (const DbError&) {
        c.managerMobileCount = 0;
    }
}

// Counts days from the proforma date to the server's today, so a date earlier than today is
// positive. For example, yesterday gives 1 and forty days ago gives 40. The result depends on
// serverToday having been set.
int DataModule::getPaymentLength(const QString& proformaDate) const {
    // A date that cannot be read counts as today: 0 days, whatever the caller compares it with.
    try {
        const DateParts from = SolarToGregorian(SplitDateText(proformaDate));
        const DateParts to = SolarToGregorian(SplitDateText(m_session.constants().serverToday));
        const QDate a(from.year, from.month, from.day), b(to.year, to.month, to.day);
        return a.isValid() && b.isValid() ? int(a.daysTo(b)) : 0;
    } catch (const CoreError&) {
        return 0;
    }
}

// The "HH:mm" texts are zero-padded, so text order equals time order and both bounds count as
// inside. A range whose start is after its end, such as "22:00"-"06:00", contains no time at all:
// 23:00 and 05:00 both give false.
bool DataModule::CheckWorkTimes(const QString& start, const QString& end, const QTime& now) {
    const QString hhmm = now.toString(QStringLiteral("HH:mm"));
    return start <= hhmm && hhmm <= end;
}

bool DataModule::CheckWorkTimes() const {
    const LoggedOnUser& u = m_session.user();
    return CheckWorkTimes(u.workStartTime, u.workEndTime, QTime::currentTime());
}

// The bookmark is kept in a member. If any step throws, the dataset stays where the failure left
// it.
void DataModule::DataSetRefresh(Dataset& dataset) {
    try {
        m_bookmark = dataset.bookmark();
        dataset.refresh();
        dataset.gotoBookmark(m_bookmark);
    } catch (const DbError&) {
    }
}

// Returns the server's NEWID value, or the text "0" when the query fails or returns no row.
QVariant DataModule::Get_GUID() {
    try {
        const ExecResult r = m_conn.execute(QStringLiteral("select NEWID() AS VAL"));
        const ResultSet* rs = r.lastRows();
        if (rs && !rs->rows.isEmpty()) return rs->rows.first().value(0);
    } catch (const DbError&) {
    }
    return QVariant(QStringLiteral("0"));
}

// The table name is passed as quoted text. A query failure or a missing row gives 0, and a null
// result also reads as 0, as for an unknown table.
qint64 DataModule::GetLastkey(const QString& table) {
    try {
        const ExecResult r =
            m_conn.execute(QStringLiteral("SELECT IDENT_CURRENT(") + SqlText(table) + QStringLiteral(") as LastKey"));
        const ResultSet* rs = r.lastRows();
        if (rs && !rs->rows.isEmpty()) return rs->rows.first().value(0).toLongLong();
    } catch (const DbError&) {
    }
    return 0;
}

// Marks as reserved the lines of the request voucher linked to :prKey whose material is not listed
// in the mats table. The "is not null" filter matters because NOT IN over a subquery holding a
// NULL matches no row in SQL.
QString DataModule::MatReservedSql() {
    return QStringList{
        QStringLiteral("update ") + QLatin1String(obj::InvPreTranses) + QStringLiteral(" set iptr_Reserved = 1"),
        QStringLiteral("where iptr_InvPreArtKey = (select prinvkey from ") + QLatin1String(obj::Relations) +
            QStringLiteral(" where prKey = :prKey)"),
        QStringLiteral("and iptr_MatKey not in (select sh_matkey from ") + QLatin1String(obj::Mats) +
            QStringLiteral(" where sh_matkey is not null)"),
    }
        .join(QStringLiteral("\r\n"));
}

bool DataModule::UpdateMatReserved(qint64 prKey) {
    try {
        const qint64 request = GetFieldValueChecked(QLatin1String(obj::Relations), QStringLiteral("prinvkey"), m_conn,
                                                    QStringLiteral("where prKey=") + QString::number(prKey))
                                   .toLongLong();
        // A prinvkey of 0 or less means no request voucher lies behind the proforma, so nothing is
        // updated.
        if (request <= 0) return false;
        // One statement, so the request's lines are marked all together or not at all.
        m_conn.execute(MatReservedSql(), {{QStringLiteral("prKey"), prKey}});
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// True only when no request voucher joins the proforma's relation row; a query failure also
// answers false.
bool DataModule::AlloweToBackToEdit(qint64 prKey) {
    try {
        const QVariant n =
            GetFieldValueChecked(QLatin1String(obj::InvPreArts) + QLatin1Char(',') + QLatin1String(obj::Relations),
                                 QStringLiteral("count(*)"), m_conn,
                                 QStringLiteral("where ipart_key=prinvkey and prkey=") + QString::number(prKey));
        return n.toLongLong() == 0;
    } catch (const DbError&) {
        return false;
    }
}
