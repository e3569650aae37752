#pragma once

#include "appsvc/DataModule.h"
#include "appsvc/MenuModel.h"
#include "appsvc/Session.h"
#include "sms/Sms.h"

#include <QString>

#include <array>
#include <functional>

class Prompter;

// TMainMenuForm without widgets: the menu's visibility, the status panels' texts, and the commands that are
// more than opening a window (logon, reconnect, publishing the running version).
class MainMenuLogic {
public:
    // What the window does for the logic: its dialogs and its child windows.
    struct Hooks {
        std::function<bool()> runLogonDialog;   // true when a user logged on
        std::function<bool()> runServerDialog;  // the address dialog; true on OK
        std::function<void()> closeAllChildren;
        // Asks the update component for a newer build at UpdatePath and installs it; failures are silent.
        std::function<void()> runUpdate;
        // Called after each menu item while a logon applies the rights, so the menu repaints as it is built.
        std::function<void()> menuChanged;
    };

    MainMenuLogic(Session& session, DataModule& dataModule, Prompter& prompter, SmsAccount sms, QString fileVersion);

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    MenuModel& menu() { return m_menu; }
    const QString& panel(int index) const { return m_panels[size_t(index)]; }
    QString fileVersion() const { return m_fileVersion; }

    // The window has shown: the update check, decimal separator, folders (not in developer mode), menus locked, panels
    // filled. `programFolder` is the folder of the executable; the folders are made in the current folder.
    void onShow(const QString& programFolder);

    // The running version is the one the server requires.
    bool versionAccepted() const;
    bool lastVersionImageVisible() const { return !versionAccepted(); }

    // N1002. False when nobody logged on (version refused, dialog cancelled or refused).
    bool logonCommand();
    // N1001. True when the dialog was confirmed and the connection rebuilt.
    bool reconnectCommand();
    // Double-click on the background: the running version becomes the required one. Only for a logged-on
    // administrator, after a question; a failure is reported.
    bool publishVersion();
    // The clock panel.
    void tick();

private:
    void sendLogonMessages();

    Session& m_session;
    DataModule& m_dm;
    Prompter& m_prompter;
    SmsAccount m_sms;
    QString m_fileVersion;
    Hooks m_hooks;
    MenuModel m_menu;
    std::array<QString, 5> m_panels;
};

namespace MainText {
inline const QString DownloadLatest = QStringLiteral("لطفا آخرین نسخه سامانه را دانلود کنید.");
inline const QString OperationFailed = QStringLiteral("ایراد در اجرای عملیات");
// The logon notice could not go out; the provider's or the network's own words follow on the next line.
inline const QString LogonSmsFailed = QStringLiteral("پیامک ورود به سامانه ارسال نشد.");
}  // namespace MainText
