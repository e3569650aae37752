/*
 * Does the main window's work that needs no widgets, on a shared Session, DataModule and Prompter.
 * onShow sets up locale, folders and panels once the window appears. logonCommand and
 * reconnectCommand both lock the menu with LockLevels, and only a successful logon reapplies
 * rights with SetUsersLevels. publishVersion writes the running version into the server's
 * constants, and tick updates the clock. Window-side steps go through the optional Hooks, each
 * checked before the call, so an unset hook just skips that step. The five panels are indexed 0
 * date, 1 clock, 2 file version, 3 version type and 4 user.
 */
#include "MainMenuLogic.h"

#include "Prompter.h"
#include "db/Objects.h"
#include "db/QueryRoutines.h"
#include "core/Text.h"

#include <QDir>
#include <QLocale>
#include <QTime>

// The panels start as fixed captions; onShow replaces indexes 0, 2, 3 and 4, and index 1 changes
// only on tick.
MainMenuLogic::MainMenuLogic(Session& session, DataModule& dataModule, Prompter& prompter, SmsAccount sms,
                             QString fileVersion)
    : m_session(session),
      m_dm(dataModule),
      m_prompter(prompter),
      m_sms(std::move(sms)),
      m_fileVersion(std::move(fileVersion)),
      m_menu(DefaultMainMenu()),
      m_panels{QStringLiteral("Date"), QStringLiteral("Times"), QStringLiteral("Version"), QStringLiteral("نسخه تست"),
               QStringLiteral("Users")} {}

void MainMenuLogic::onShow(const QString& programFolder) {
    // The update hook runs before folders and panels are prepared, and only when the server
    // constants name an update path.
    if (!m_session.constants().updatePath.isEmpty() && m_hooks.runUpdate) m_hooks.runUpdate();
    // Numbers written into SQL text and shown with separators use a point and commas whatever the desktop says.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (!m_session.connection().developerMode) {
        QDir().mkpath(QStringLiteral("EXPORTED"));
        QDir().mkpath(QStringLiteral("FR3"));
    }
    Folders& f = m_session.foldersForOwner();
    // fromNativeSeparators turns a folder such as C:\App into C:/App, so the paths become
    // C:/App/FR3/ and C:/App/EXPORTED/; they are set even in developer mode, where the folders are
    // not created.
    const QString base = QDir::fromNativeSeparators(programFolder) + u'/';
    f.templateFolder = base + QStringLiteral("FR3/");
    f.exportFolder = base + QStringLiteral("EXPORTED/");
    // The menu stays locked until a successful logon applies the user's rights.
    LockLevels(m_menu);
    m_panels[0] = m_session.constants().serverToday;
    m_panels[2] = m_fileVersion;
    m_panels[3] = m_session.constants().versionType;
    m_panels[4] = m_session.user().userName;
}

// An exact string comparison, so 1.2 and 1.2.0 count as different here, unlike CompareVersions in
// the updater.
bool MainMenuLogic::versionAccepted() const { return m_session.constants().latestVersion == m_fileVersion; }

bool MainMenuLogic::logonCommand() {
    // A refused version stops before any child window is closed, and the update is offered again.
    if (!versionAccepted()) {
        m_prompter.info(MainText::DownloadLatest);
        if (!m_session.constants().updatePath.isEmpty() && m_hooks.runUpdate) m_hooks.runUpdate();
        return false;
    }
    if (m_hooks.closeAllChildren) m_hooks.closeAllChildren();
    // With no logon hook set, the logon counts as failed.
    const bool ok = m_hooks.runLogonDialog && m_hooks.runLogonDialog();
    const LoggedOnUser& u = m_session.user();
    m_panels[3] = m_session.constants().versionType;
    if (!ok) {
        // The last user's values stay, as everywhere, but nobody counts as logged on any more.
        m_session.userForOwner().loggedOn = false;
        m_panels[4] = u.userName;
        LockLevels(m_menu);
        return false;
    }
    // On success the user panel joins the name with the working start and end times in one
    // sentence.
    m_panels[4] = u.userName + QStringLiteral(" - ساعت کار فروشگاه از ") + u.workStartTime + QStringLiteral(" تا ") +
                  u.workEndTime + QStringLiteral(" است.");
    AccessControl& access = m_dm.access();
    // Menu visibility is rebuilt from the access table's Menu_Name entries; userType 2 is passed
    // as the administrator flag, and menuChanged lets each item repaint as it is set.
    SetUsersLevels(
        m_menu, [&access](const QString& name) { return access.CheckAccessItems(name, QStringLiteral("Menu_Name")); },
        m_session.connection().developerMode, u.userType == 2, m_hooks.menuChanged);
    // Logon notices go out only when the constants ask for them, and never in developer mode.
    if (m_session.constants().sendSmsToUser && !m_session.connection().developerMode) sendLogonMessages();
    return true;
}

void MainMenuLogic::sendLogonMessages() {
    // One time stamp serves both messages, so the user's and the managers' texts show the same
    // time.
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    const LoggedOnUser& u = m_session.user();
    // The user's message goes first; if it throws SmsError, the managers' message is not
    // attempted.
    try {
        SendLocalSMS(m_sms, QStringLiteral("شما ساعت ") + time + QStringLiteral(" وارد سامانه فروشگاهي تشک تالو شديد."),
                     u.userMobile);
        SendMultiSMS(
            m_sms,
            u.userName + QStringLiteral(" در ساعت ") + time + QStringLiteral(" وارد سامانه فروشگاهي تشک تالو شد."),
            m_session.constants().managerMobiles);
    } catch (const SmsError& e) {
        // The logon itself is complete; the person learns that the notice did not go out.
        m_prompter.info(MainText::LogonSmsFailed + u'\n' + QString::fromUtf8(e.what()));
    }
}

bool MainMenuLogic::reconnectCommand() {
    // A cancelled or missing server dialog leaves the connection, children, menu and panels
    // untouched.
    if (!m_hooks.runServerDialog || !m_hooks.runServerDialog()) return false;
    // The data module is rebuilt with developer mode passed as a function that reads the session's
    // connection.
    m_dm.DataModuleCreate({{}, [this] { return m_session.connection().developerMode; }});
    if (m_hooks.closeAllChildren) m_hooks.closeAllChildren();
    // After a reconnect nobody counts as logged on and the menu is locked, so a fresh logon is
    // needed.
    m_session.userForOwner().loggedOn = false;
    LockLevels(m_menu);
    m_panels[0] = m_session.constants().serverToday;
    m_panels[3] = m_session.constants().versionType;
    return true;
}

bool MainMenuLogic::publishVersion() {
    const LoggedOnUser& u = m_session.user();
    // Only a logged-on user with userType 2 may publish.
    if (!u.loggedOn || u.userType != 2) return false;
    // An empty text asks the prompter's default question.
    if (!m_prompter.confirm(QString())) return false;
    // The version goes through SqlText before it is placed in the statement text.
    if (!ExecSql(QStringLiteral("update ") + QLatin1String(obj::Constant) + QStringLiteral(" set appversion=") +
                     SqlText(m_fileVersion) + QStringLiteral(";"),
                 m_dm.connection())) {
        m_prompter.info(MainText::OperationFailed);
        return false;
    }
    m_dm.GetConstant();
    return true;
}

// A 24-hour clock with seconds, for example 14:05:09.
void MainMenuLogic::tick() { m_panels[1] = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }
