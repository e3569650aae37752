#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QSettings;

// The workstation's local settings: HKEY_CURRENT_USER\zavavi on Windows, the INI file zavavi.ini in the
// user's configuration folder elsewhere (same sections and names). When VEZURED_SETTINGS_DIR is set, the INI
// file in that folder is used on every platform, so tests and the demo never touch a real user's settings.
// A section is a registry subkey (an INI group), an ident a value in it. Every write is stored at once.
// docs/settings.md lists every value.
//
// The secret values (gateway account, master password, SMS token, default and maintenance passwords) have
// accessors of their own; nothing here logs or shows them, and callers must not either.
class Settings {
public:
    Settings();
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Where the values live: the INI file path, or the registry key's name.
    static QString location();

    QString readString(const QString& section, const QString& ident, const QString& defaultValue) const;
    void writeString(const QString& section, const QString& ident, const QString& value);
    // A missing value or one that is not an integer reads as the default.
    int readInteger(const QString& section, const QString& ident, int defaultValue) const;
    void writeInteger(const QString& section, const QString& ident, int value);

    // ---- Values the program remembers -----------------------------------------------------------------
    QString serverAddress() const;  // vederazo\http, default empty
    void setServerAddress(const QString& address);
    QString lastLogin() const;  // vederazo\Login, default empty
    void setLastLogin(const QString& login);
    int lastLoginType() const;  // vederazo\LoginType, default 0
    void setLastLoginType(int type);
    int showProformasCount() const;  // vederazo\ShowProformasCount, default 1
    void setShowProformasCount(int index);
    QString userXSamCode() const;  // samlogin\UserXSamCode, default "0"

    // ---- Secrets (provisioned per deployment) --------------------------------------------------------
    struct GatewayAccount {
        QString userName;
        QString password;
    };
    // Deciphered and trimmed; nullopt when not provisioned or unreadable.
    std::optional<GatewayAccount> gatewayAccount() const;
    // Stores the two enciphered texts and the key constant.
    void provisionGatewayAccount(std::int32_t keyConstant, const QString& userName, const QString& password);

    // False when no master password is provisioned.
    bool masterPasswordMatches(const QString& typed) const;
    void setMasterPassword(const QString& password);  // stores a salted digest, never the password

    // nullopt when not provisioned (empty counts as not provisioned).
    std::optional<QString> smsAccessToken() const;
    std::optional<QString> newUserPassword() const;
    std::optional<QString> maintenancePassword() const;

private:
    std::optional<QString> secret(const QString& section, const QString& ident) const;
    void stored();

    std::unique_ptr<QSettings> store_;
};

// Section and value names, for the code that provisions or documents the store.
namespace SettingNames {
inline constexpr char Main[] = "vederazo";
inline constexpr char ServerAddress[] = "http";
inline constexpr char Login[] = "Login";
inline constexpr char LoginType[] = "LoginType";
inline constexpr char ShowProformasCount[] = "ShowProformasCount";
inline constexpr char SamLogin[] = "samlogin";
inline constexpr char UserXSamCode[] = "UserXSamCode";

inline constexpr char Gateway[] = "gateway";
inline constexpr char GatewayUserName[] = "UserName";
inline constexpr char GatewayPassword[] = "Password";
inline constexpr char GatewayKey[] = "KeyConstant";

inline constexpr char Security[] = "security";
inline constexpr char MasterPasswordDigest[] = "MasterPasswordDigest";
inline constexpr char NewUserPassword[] = "NewUserPassword";
inline constexpr char MaintenancePassword[] = "MaintenancePassword";

inline constexpr char Sms[] = "sms";
inline constexpr char SmsAccessToken[] = "AccessToken";
}  // namespace SettingNames
