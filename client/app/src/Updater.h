#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The update description file at UpdatePath, one "name=value" a line:
//
//   version=1.0.0.2
//   package=vezured-1.0.0.2            (resolved against the description's own address)
//   sha256=<64 hex digits of the package>
//   signature=<base64 Ed25519 signature of UpdateSignedMessage>
//
// The signature binds the version and the package's hash; the key that checks it is a deployment setting
// (update\PublicKey, 64 hex digits), so only the publisher's private key can make the shops run new code.
struct UpdateDescription {
    QString version;
    QUrl package;
    QByteArray sha256;     // 32 bytes
    QByteArray signature;  // 64 bytes
};

// nullopt when a line is missing or malformed.
std::optional<UpdateDescription> ParseUpdateDescription(const QByteArray& text, const QUrl& base);
QByteArray UpdateSignedMessage(const QString& version, const QByteArray& sha256);
// `publicKey`: the 32 raw bytes of an Ed25519 key.
bool VerifyUpdateSignature(const UpdateDescription& description, const QByteArray& publicKey);
// Dotted numbers compared number by number; missing parts count as 0. Negative, 0 or positive.
int CompareVersions(const QString& a, const QString& b);

// The update component. Every failure is silent for the person (the program goes on as it is) and written to
// the log; nothing is replaced unless the signature and the hash both check out.
class Updater {
public:
    Updater(QString updatePath, QString currentVersion, QByteArray publicKey, QString programPath, QString logPath);

    // Download progress, for the progress window.
    std::function<void(qint64 received, qint64 total)> progress;
    // Starts the replaced program and ends this one; by default a detached start and quit.
    std::function<void(const QString& programPath)> restart;

    // Reads the description: true when it offers a newer version and is signed with the configured key.
    bool newVersionAvailable();
    // Downloads the package, checks it and puts it in place of the program, then restarts. False when nothing
    // was replaced.
    bool updateNow();

private:
    std::optional<QByteArray> fetch(const QUrl& url, bool reportProgress);
    void log(const QString& line) const;

    QString m_updatePath;
    QString m_currentVersion;
    QByteArray m_publicKey;
    QString m_programPath;
    QString m_logPath;
    std::optional<UpdateDescription> m_description;
};
