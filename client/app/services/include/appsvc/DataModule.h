#pragma once

#include "appsvc/AccessControl.h"
#include "appsvc/Session.h"
#include "db/Connection.h"
#include "db/Dataset.h"

#include <QObject>
#include <QTime>

#include <functional>

class Settings;

// The data module: owns the process's one connection and the services every window shares. It writes the
// session's connection values and constants; access control writes the rights.
//
// Services follow one rule on failure: they never show a message. Display-only services return a neutral
// value (stated per service); services whose result is written somewhere report the failure.
class DataModule : public QObject {
    Q_OBJECT
public:
    // Address used when none is stored and the address dialog gave none.
    static QString defaultServerAddress();

    DataModule(Session& session, Settings& settings, QObject* parent = nullptr);
    ~DataModule() override;

    Connection& connection() { return m_conn; }
    AccessControl& access() { return m_access; }
    const Session& session() const { return m_session; }

    struct CreateHooks {
        // Shows the server address dialog (which stores what the user typed); its result is not examined.
        std::function<void()> askServerAddress;
        // Whether the development environment runs on this workstation; by default the platform check.
        std::function<bool()> developerModeProbe;
    };
    // Builds the connection from the settings and connects. A connection that cannot be made (no address
    // reachable, credentials missing, unreadable or refused) is dropped silently: the module stays unconnected
    // and the constants keep their values. On success GetConstant runs.
    void DataModuleCreate(const CreateHooks& hooks = {});
    void DataModuleDestroy();

    // Loads ServerToday, the constants of sh_constant and the managers' mobiles into the session. Failures are
    // ignored as far as they go: values read before a failure keep their new values.
    void GetConstant();
    // The server's date as a Solar text "yyyy/mm/dd"; the workstation's date when the server cannot be asked.
    QString Get_TodayDate();
    // Get_TodayDate in two halves, for a window that reads the day within its own opening request: the
    // statement, and the Solar day of its answer (empty when the answer holds no date).
    static QString todaySql();
    static QString serverDayText(const QVariant& now);
    // Fetches today's date from the server into the session's ServerToday (before New, Edit, warehouse
    // request and payments) and answers it.
    QString RefreshServerToday();
    // Whole days from a Solar date to ServerToday; 0 (the neutral answer) when either date cannot be read.
    int getPaymentLength(const QString& proformaDate) const;
    // Whether the workstation's time (HH:MM) lies within the user's shop hours, bounds included.
    bool CheckWorkTimes() const;
    static bool CheckWorkTimes(const QString& start, const QString& end, const QTime& now);
    // Refreshes the dataset and returns to its current row; failures are ignored.
    void DataSetRefresh(Dataset& dataset);
    // A new GUID from the server; the text "0" on failure.
    QVariant Get_GUID();
    // IDENT_CURRENT of the table; 0 when NULL or on failure. Kept for display: a new row's own key comes
    // from the insert's read-back (Dataset with an identity field).
    qint64 GetLastkey(const QString& table);
    // Marks the lines of the proforma's warehouse request whose goods are not listed in sh_mats as reserved,
    // all in one statement. False when the request voucher cannot be found or the marking fails.
    bool UpdateMatReserved(qint64 prKey);
    // The marking statement itself, with the one parameter :prKey (the proforma): the request is the voucher
    // linked to the proforma in sh_relations. The warehouse request runs it in the procedure's own request.
    static QString MatReservedSql();
    // True when no warehouse request voucher exists for the proforma; false when one does or on failure.
    bool AlloweToBackToEdit(qint64 prKey);

signals:
    // After every GetConstant: the update component takes UpdatePath from here.
    void constantsLoaded();

private:
    Session& m_session;
    Settings& m_settings;
    Connection m_conn;
    AccessControl m_access;
    Bookmark m_bookmark;
};

// True when a top-level window of the development environment exists (Windows); false elsewhere.
bool DetectDeveloperMode();
