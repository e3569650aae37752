/*
 * Keeps the client's settings and secrets in one QSettings store. On Windows the store is the
 * current user's registry key. Otherwise, or whenever VEZURED_SETTINGS_DIR is set, it is
 * zavavi.ini in that directory or in the user's configuration folder. Values are addressed as
 * section/name; each write is synced at once, and a failed sync throws a CoreError. Secrets count
 * as absent when empty. The gateway account is kept enciphered under a stored decimal key, and the
 * master password only as a salted PBKDF2 digest.
 */
#include "core/Settings.h"

#include "core/CoreError.h"
#include "core/Crypto.h"
#include "core/Text.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace N = SettingNames;

namespace {

// QSettings reads "/" as a group separator, so the section becomes the INI group or the registry
// subkey.
QString Key(const QString& section, const QString& ident) { return section + u'/' + ident; }

QString OverrideDir() { return qEnvironmentVariable("VEZURED_SETTINGS_DIR"); }

QString IniPath() {
    const QString dir = OverrideDir();
    if (!dir.isEmpty()) return QDir(dir).filePath(QStringLiteral("zavavi.ini"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("vezured/zavavi.ini"));
}

bool UseRegistry() {
#ifdef Q_OS_WIN
    return OverrideDir().isEmpty();
#else
    return false;
#endif
}

// The key is the decimal text of a 32-bit integer; anything else is a damaged setting.
bool IsKeyConstant(const QString& text) {
    bool ok = false;
    text.toInt(&ok);
    // toInt rejects values beyond 32 bits such as "2147483648". The digit check rejects any sign
    // but one leading "-" and any other character, so "-42" passes while "+5" and "--5" do not.
    return ok && IsNumberText(text.startsWith(u'-') ? text.mid(1) : text);
}

}  // namespace

Settings::Settings() {
    if (UseRegistry()) {
        store_ = std::make_unique<QSettings>(location(), QSettings::NativeFormat);
    } else {
        const QString path = IniPath();
        // The folder is made first so that the INI file can be written at its path on first use.
        QDir().mkpath(QFileInfo(path).absolutePath());
        store_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
}

Settings::~Settings() = default;

// Makes the same choice as the constructor, so error messages name the store actually in use.
QString Settings::location() { return UseRegistry() ? QStringLiteral("HKEY_CURRENT_USER\\zavavi") : IniPath(); }

QString Settings::readString(const QString& section, const QString& ident, const QString& defaultValue) const {
    const QVariant value = store_->value(Key(section, ident));
    if (!value.isValid()) return defaultValue;
    // An INI line edited by hand with an unquoted comma comes back as a list.
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(u',');
    return value.toString();
}

void Settings::writeString(const QString& section, const QString& ident, const QString& value) {
    store_->setValue(Key(section, ident), value);
    stored();
}

int Settings::readInteger(const QString& section, const QString& ident, int defaultValue) const {
    const QVariant value = store_->value(Key(section, ident));
    if (!value.isValid()) return defaultValue;
    bool ok = false;
    // Trimmed so that a hand-edited " 12 " still reads; a value that is not a whole int, such as
    // "12a" or an empty line, gives the default.
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : defaultValue;
}

void Settings::writeInteger(const QString& section, const QString& ident, int value) {
    store_->setValue(Key(section, ident), value);
    stored();
}

void Settings::stored() {
    // Syncing right away makes status() report on this very write.
    store_->sync();
    if (store_->status() != QSettings::NoError)
        throw CoreError("Settings could not be written to " + location().toStdString());
#ifndef Q_OS_WIN
    // The file holds the secrets too: readable by its owner only.
    QFile::setPermissions(store_->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
}

// The accessors below fix the section, name and default of each setting. The default applies only
// when the entry is missing or, for integers, unreadable.
QString Settings::serverAddress() const { return readString(N::Main, N::ServerAddress, {}); }
void Settings::setServerAddress(const QString& address) { writeString(N::Main, N::ServerAddress, address); }
QString Settings::lastLogin() const { return readString(N::Main, N::Login, {}); }
void Settings::setLastLogin(const QString& login) { writeString(N::Main, N::Login, login); }
int Settings::lastLoginType() const { return readInteger(N::Main, N::LoginType, 0); }
void Settings::setLastLoginType(int type) { writeInteger(N::Main, N::LoginType, type); }
int Settings::showProformasCount() const { return readInteger(N::Main, N::ShowProformasCount, 1); }
void Settings::setShowProformasCount(int index) { writeInteger(N::Main, N::ShowProformasCount, index); }
QString Settings::userXSamCode() const { return readString(N::SamLogin, N::UserXSamCode, QStringLiteral("0")); }

std::optional<QString> Settings::secret(const QString& section, const QString& ident) const {
    const QString value = readString(section, ident, {});
    // An empty entry is treated the same as a missing one.
    if (value.isEmpty()) return std::nullopt;
    return value;
}

std::optional<Settings::GatewayAccount> Settings::gatewayAccount() const {
    const auto key = secret(N::Gateway, N::GatewayKey);
    const auto user = secret(N::Gateway, N::GatewayUserName);
    const auto password = secret(N::Gateway, N::GatewayPassword);
    // All three entries must be present and the key a decimal 32-bit integer; anything else is
    // treated as no account rather than an error.
    if (!key || !user || !password || !IsKeyConstant(*key)) return std::nullopt;
    try {
        // TrimLow strips the zero fill that DecipherText leaves. A bad hex text or block size
        // throws a CoreError, which also gives no account.
        return GatewayAccount{TrimLow(DecipherText(*key, *user)), TrimLow(DecipherText(*key, *password))};
    } catch (const CoreError&) {
        return std::nullopt;
    }
}

void Settings::provisionGatewayAccount(std::int32_t keyConstant, const QString& userName, const QString& password) {
    // The key's decimal text is stored beside the enciphered values and is itself the cipher key,
    // so gatewayAccount can rebuild it. Each write syncs on its own.
    const QString key = QString::number(keyConstant);
    writeString(N::Gateway, N::GatewayKey, key);
    writeString(N::Gateway, N::GatewayUserName, EncipherText(key, userName));
    writeString(N::Gateway, N::GatewayPassword, EncipherText(key, password));
}

bool Settings::masterPasswordMatches(const QString& typed) const {
    const auto digest = secret(N::Security, N::MasterPasswordDigest);
    // Without a stored digest no typed password matches, an empty one included.
    return digest && PasswordDigestMatches(*digest, typed);
}

void Settings::setMasterPassword(const QString& password) {
    writeString(N::Security, N::MasterPasswordDigest, MakePasswordDigest(password));
}

std::optional<QString> Settings::smsAccessToken() const { return secret(N::Sms, N::SmsAccessToken); }
std::optional<QString> Settings::newUserPassword() const { return secret(N::Security, N::NewUserPassword); }
std::optional<QString> Settings::maintenancePassword() const { return secret(N::Security, N::MaintenancePassword); }
