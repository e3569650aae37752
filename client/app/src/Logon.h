#pragma once

#include "appsvc/DataModule.h"
#include "core/Crypto.h"
#include "appsvc/Session.h"
#include "db/Dataset.h"
#include "sms/Sms.h"

#include <QString>

#include <functional>

class Prompter;
class Settings;

// The texts of the logon dialog.
namespace LogonText {
inline const QString Refused = QStringLiteral(". شما مجاز به استفاده از اين سيستم نيستيد");
inline const QString ProfileIncomplete =
    QStringLiteral("مشخصات کاربريتان کامل نيست، لطفا با راهبر سامانه تماس بگيريد.");
inline const QString TryAgain = QStringLiteral("لطفا دوباره تلاش کنيد.");
inline const QString NewPasswordSent = QStringLiteral("رمز جديد با موفقيت ارسال شد و در سامانه ثبت گرديد.");
inline const QString NoUser = QStringLiteral("کاربري وارد سامانه نشده است.");
// First line of the message when the server could not be asked; its own words follow.
inline const QString RequestFailed = QStringLiteral("ایراد در اجرای عملیات");
}  // namespace LogonText

// The logon dialog's work without the dialog: checks the typed name or code and password against sh_users,
// fills the session's user values, loads the rights, and the forgotten-password reset.
//
// Every look-up and update carries the typed text as a parameter; a code typed for method 0 must be digits.
// Digests are made from the user code read from the row. Suspended accounts are refused. The master password
// is checked against its own setting (a digest) and only logs on to an existing user.
class Logon {
public:
    enum Method { ByCode = 0, ByName = 1 };
    enum class Outcome { LoggedOn, Refused, StayOpen };

    Logon(DataModule& dataModule, Session& session, Settings& settings, Prompter& prompter);

    // The workstation's identity; ProcessorId by default.
    void setMachineIdSource(std::function<QString()> source) { m_machineId = std::move(source); }

    // OK of the dialog. Refused: the message was shown and the dialog closes with Cancel; StayOpen: a code that
    // is not a number (the message was shown). A failing rights query raises DbError: the logon stops there.
    Outcome logOn(int method, const QString& nameText, const QString& password);

    // "رمز عبور را فراموش کردم": a new random password to the user's mobile, stored only when the provider
    // accepted the message.
    void forgotPassword(int method, const QString& nameText, const SmsAccount& account);

    // The logged-on user's row, open after a successful logon (other windows read further columns).
    Dataset& userQ() { return m_userQ; }

private:
    // The user code typed or looked up by name; nullopt when a code is not a number.
    std::optional<qint64> resolveId(int method, const QString& id);
    void refuse();
    void fillUser(const Dataset& row);

    DataModule& m_dm;
    Session& m_session;
    Settings& m_settings;
    Prompter& m_prompter;
    std::function<QString()> m_machineId;
    Dataset m_logonQ;
    Dataset m_adminQ;
    Dataset m_userQ;
};

// TChangePasswordForm's work: replaces the logged-on user's password after checking the old one.
class ChangePassword {
public:
    enum class Outcome { Changed, StayOpen, Close };

    ChangePassword(Connection& connection, const Session& session, Prompter& prompter);

    Outcome change(const QString& oldPass, const QString& newPass, const QString& confirmPass);
    void close() { m_mainQ.close(); }

private:
    const Session& m_session;
    Prompter& m_prompter;
    Dataset m_mainQ;
};
