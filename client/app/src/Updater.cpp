/*
 * Checks a signed update description and swaps in a new program. newVersionAvailable fetches the
 * description from the update path and parses its key=value lines. It verifies an Ed25519
 * signature over version and hash with the configured public key, and keeps the description only
 * when its version is newer. updateNow reuses that description or fetches it, downloads the
 * package and compares its SHA-256 with the signed one. It then writes the package beside the
 * program, renames the old program aside and the new one into place, and calls restart. Each
 * failure is logged and returns false.
 */
#include "Updater.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSaveFile>

#include <openssl/evp.h>

#include <memory>

std::optional<UpdateDescription> ParseUpdateDescription(const QByteArray& text, const QUrl& base) {
    QHash<QString, QString> values;
    // Lines with no '=' or starting with one are skipped; keys are trimmed and lower-cased, and a
    // later duplicate key replaces an earlier one.
    for (const QByteArray& line : text.split('\n')) {
        const int eq = line.indexOf('=');
        if (eq <= 0) continue;
        values.insert(QString::fromUtf8(line.left(eq)).trimmed().toLower(),
                      QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    UpdateDescription d;
    d.version = values.value(QStringLiteral("version"));
    const QString package = values.value(QStringLiteral("package"));
    d.sha256 = QByteArray::fromHex(values.value(QStringLiteral("sha256")).toLatin1());
    const auto signature = QByteArray::fromBase64Encoding(values.value(QStringLiteral("signature")).toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
    // The hash text must be exactly 64 characters as well as decode to 32 bytes, because fromHex
    // skips invalid characters; the signature must decode strictly to 64 bytes, the size of an
    // Ed25519 signature.
    if (d.version.isEmpty() || package.isEmpty() || d.sha256.size() != 32 ||
        values.value(QStringLiteral("sha256")).size() != 64 || !signature || signature.decoded.size() != 64)
        return std::nullopt;
    d.signature = signature.decoded;
    // A relative package name resolves against the description's address, so pkg/app beside a
    // description at …/upd/desc becomes …/upd/pkg/app.
    d.package = base.resolved(QUrl(package));
    return d;
}

QByteArray UpdateSignedMessage(const QString& version, const QByteArray& sha256) {
    // The signer must produce these exact bytes: a tag line, then the version, then the lower-case
    // hex hash, each ending in a newline.
    return "vezured-update\n" + version.toUtf8() + '\n' + sha256.toHex() + '\n';
}

bool VerifyUpdateSignature(const UpdateDescription& description, const QByteArray& publicKey) {
    // Raw Ed25519 keys are 32 bytes; other sizes are refused before OpenSSL is used.
    if (publicKey.size() != 32 || description.signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()), 32),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 takes no separate digest, so the digest argument is null and the check is done in
    // one EVP_DigestVerify call.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    const QByteArray message = UpdateSignedMessage(description.version, description.sha256);
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(description.signature.constData()),
                            size_t(description.signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())) == 1;
}

int CompareVersions(const QString& a, const QString& b) {
    const QStringList pa = a.split(u'.'), pb = b.split(u'.');
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        // Missing or non-numeric parts read as 0, so 1.2 equals 1.2.0 and 1.10 is above 1.9.
        const qlonglong x = pa.value(i).toLongLong(), y = pb.value(i).toLongLong();
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

Updater::Updater(QString updatePath, QString currentVersion, QByteArray publicKey, QString programPath, QString logPath)
    : restart([](const QString& program) {
          // The new program gets the same arguments without the program name, and this instance
          // then quits.
          QProcess::startDetached(program, QCoreApplication::arguments().mid(1));
          QCoreApplication::quit();
      }),
      m_updatePath(std::move(updatePath)),
      m_currentVersion(std::move(currentVersion)),
      m_publicKey(std::move(publicKey)),
      m_programPath(std::move(programPath)),
      m_logPath(std::move(logPath)) {}

void Updater::log(const QString& line) const {
    QFile f(m_logPath);
    // A log that cannot be opened is skipped without notice.
    if (!f.open(QIODevice::Append | QIODevice::Text)) return;
    f.write((QDateTime::currentDateTime().toString(Qt::ISODate) + u' ' + line + u'\n').toUtf8());
}

std::optional<QByteArray> Updater::fetch(const QUrl& url, bool reportProgress) {
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(url));
    if (reportProgress && progress) QObject::connect(reply, &QNetworkReply::downloadProgress, reply, progress);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // User input is excluded so the window cannot be used during the download; the loop is skipped
    // if the reply has already finished.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The reply is deleted on return, before the loop and the manager it belongs to.
    std::unique_ptr<QNetworkReply> owned(reply);
    if (reply->error() != QNetworkReply::NoError) {
        log(QStringLiteral("download failed: ") + url.toDisplayString() + QStringLiteral(": ") + reply->errorString());
        return std::nullopt;
    }
    const QByteArray body = reply->readAll();
    // A local or very quick download may report nothing on the way: the window still sees it complete.
    if (reportProgress && progress) progress(body.size(), body.size());
    return body;
}

bool Updater::newVersionAvailable() {
    // Any earlier description is dropped first, so a failed check leaves updateNow nothing to
    // reuse.
    m_description.reset();
    const QUrl address = QUrl::fromUserInput(m_updatePath);
    const std::optional<QByteArray> text = fetch(address, false);
    if (!text) return false;
    std::optional<UpdateDescription> d = ParseUpdateDescription(*text, address);
    if (!d) {
        log(QStringLiteral("update description unreadable: ") + address.toDisplayString());
        return false;
    }
    if (!VerifyUpdateSignature(*d, m_publicKey)) {
        log(QStringLiteral("update description not signed with the configured key; ignored"));
        return false;
    }
    // Equal or older offers are ignored; for example, 2.0 offered against 2.0.0 running compares
    // equal.
    if (CompareVersions(d->version, m_currentVersion) <= 0) {
        log(QStringLiteral("no newer version (offered ") + d->version + QStringLiteral(", running ") +
            m_currentVersion + u')');
        return false;
    }
    m_description = std::move(d);
    log(QStringLiteral("version ") + m_description->version + QStringLiteral(" available"));
    return true;
}

bool Updater::updateNow() {
    // A description kept from an earlier check is used without fetching it again.
    if (!m_description && !newVersionAvailable()) return false;
    const UpdateDescription d = *m_description;
    const std::optional<QByteArray> package = fetch(d.package, true);
    if (!package) return false;
    if (QCryptographicHash::hash(*package, QCryptographicHash::Sha256) != d.sha256) {
        log(QStringLiteral("package hash differs from the signed one; ignored"));
        return false;
    }
    // The download never touches the program until it is complete and checked.
    const QString fresh = m_programPath + QStringLiteral(".new");
    {
        QSaveFile out(fresh);
        // QSaveFile writes to a temporary file and renames it only on commit, so a partial write
        // leaves no .new file.
        if (!out.open(QIODevice::WriteOnly) || out.write(*package) != package->size() || !out.commit()) {
            log(QStringLiteral("cannot write ") + fresh);
            return false;
        }
    }
    // The new file takes the old program's permissions, or adds owner-execute when there is no old
    // program.
    QFile::setPermissions(fresh, QFileInfo(m_programPath).exists() ? QFile::permissions(m_programPath)
                                                                   : QFile::permissions(fresh) | QFile::ExeOwner);
    // A running program cannot be overwritten on Windows but can be renamed; elsewhere the name is simply
    // moved to the new file.
    const QString old = m_programPath + QStringLiteral(".old");
    QFile::remove(old);
    // A missing program is not an error; there is then nothing to move aside.
    if (QFileInfo::exists(m_programPath) && !QFile::rename(m_programPath, old)) {
        log(QStringLiteral("cannot move the running program aside"));
        QFile::remove(fresh);
        return false;
    }
    if (!QFile::rename(fresh, m_programPath)) {
        // The old program is put back under its name before giving up.
        QFile::rename(old, m_programPath);
        QFile::remove(fresh);
        log(QStringLiteral("cannot put the new program in place"));
        return false;
    }
    log(QStringLiteral("updated to ") + d.version);
    // restart is a public member; if it has been emptied, the update finishes without restarting.
    if (restart) restart(m_programPath);
    return true;
}
