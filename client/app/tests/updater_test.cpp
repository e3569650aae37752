/*
 * Runs the updater end to end on local files. A temporary folder holds an old program, a package
 * and an update.txt description whose version, hash and signature can each be spoilt. A fresh
 * Ed25519 key pair signs what UpdateSignedMessage builds from the version and the package's
 * SHA-256. Only a newer package that is correctly hashed and signed may replace the program, call
 * the restart hook and write the log. Every spoilt case must leave the old program, no ".new" file
 * and no restart.
 */
#include "Updater.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A publisher's key pair, made for the test.
struct KeyPair {
    // Each KeyPair makes a new Ed25519 key, so one pair's signatures cannot verify under another's
    // public key. The raw Ed25519 public key is 32 bytes.
    KeyPair() {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                        &EVP_PKEY_CTX_free);
        EVP_PKEY_keygen_init(ctx.get());
        EVP_PKEY* k = nullptr;
        EVP_PKEY_keygen(ctx.get(), &k);
        key.reset(k);
        size_t len = 32;
        publicKey.resize(32);
        EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(publicKey.data()), &len);
    }
    QByteArray sign(const QByteArray& message) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        // Ed25519 signs the whole message in one call, so no digest is named. Its signature is 64
        // bytes, which is why the buffer below has a fixed size.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
        QByteArray sig(64, '\0');
        size_t len = 64;
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
        return sig;
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
    QByteArray publicKey;
};

// One QCoreApplication serves the whole process: it is made on the first call and kept. argc and
// argv are static because Qt requires them to stay valid for the application's lifetime.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "vapp-updater-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class UpdaterTest : public ::testing::Test {
protected:
    // Each test starts from new files in its own QTemporaryDir, which is removed with the fixture.
    // The application exists before any Updater is made.
    void SetUp() override {
        App();
        program = dir.filePath(QStringLiteral("vezured"));
        write(program, "old program");
        write(dir.filePath(QStringLiteral("vezured-1.0.0.2")), package);
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The description as the publisher writes it; the parts can be spoilt one by one.
    void describe(const QString& version, const QByteArray& hashOf, const QByteArray& signature) {
        const QByteArray hash = QCryptographicHash::hash(hashOf, QCryptographicHash::Sha256);
        QByteArray text = "version=" + version.toUtf8() + "\npackage=vezured-1.0.0.2\nsha256=" + hash.toHex() + "\n";
        if (!signature.isNull()) text += "signature=" + signature.toBase64() + "\n";
        write(dir.filePath(QStringLiteral("update.txt")), text);
    }
    // The signed message binds both the version and the content hash, so changing either one after
    // signing breaks the signature.
    QByteArray signatureFor(const QString& version, const QByteArray& content) const {
        return keys.sign(UpdateSignedMessage(version, QCryptographicHash::hash(content, QCryptographicHash::Sha256)));
    }
    // The installed version is fixed at 1.0.0.1. The hooks record the restart path and the bytes
    // received instead of acting. updateNow runs only when newVersionAvailable answers true,
    // because && stops early.
    bool runUpdate(const QByteArray& publicKey) {
        Updater u(QUrl::fromLocalFile(dir.filePath(QStringLiteral("update.txt"))).toString(), QStringLiteral("1.0.0.1"),
                  publicKey, program, dir.filePath(QStringLiteral("WUPDATE.LOG")));
        u.restart = [this](const QString& p) { restarted = p; };
        u.progress = [this](qint64 received, qint64) { lastProgress = received; };
        return u.newVersionAvailable() && u.updateNow();
    }

    QTemporaryDir dir;
    QString program;
    // The package's bytes are also the expected final program content and the expected progress
    // total.
    const QByteArray package = "new program 1.0.0.2";
    KeyPair keys;
    QString restarted;
    qint64 lastProgress = -1;
};

TEST_F(UpdaterTest, SignedPackageReplacesTheProgramAndRestartsIt) {
    describe(QStringLiteral("1.0.0.2"), package, signatureFor(QStringLiteral("1.0.0.2"), package));
    EXPECT_TRUE(runUpdate(keys.publicKey));
    EXPECT_EQ(read(program), package);
    EXPECT_EQ(restarted, program);
    // The last progress report counts every byte of the package, so here it is 19.
    EXPECT_EQ(lastProgress, package.size());
    EXPECT_TRUE(read(dir.filePath(QStringLiteral("WUPDATE.LOG"))).contains("updated to 1.0.0.2"));
}

TEST_F(UpdaterTest, NothingIsReplacedUnlessSignatureAndHashCheckOut) {
    // A second key pair whose signature must fail against keys.publicKey.
    const KeyPair stranger;
    const QByteArray good = signatureFor(QStringLiteral("1.0.0.2"), package);
    struct Case {
        const char* what;
        QString version;
        QByteArray hashOf, signature, publicKey;
    };
    const QList<Case> cases = {
        {"tampered package", QStringLiteral("1.0.0.2"), "other content",
         signatureFor(QStringLiteral("1.0.0.2"), "other content"), keys.publicKey},
        {"signed by someone else", QStringLiteral("1.0.0.2"), package,
         stranger.sign(UpdateSignedMessage(QStringLiteral("1.0.0.2"),
                                           QCryptographicHash::hash(package, QCryptographicHash::Sha256))),
         keys.publicKey},
        {"version changed after signing", QStringLiteral("1.0.0.9"), package, good, keys.publicKey},
        {"no signature", QStringLiteral("1.0.0.2"), package, QByteArray(), keys.publicKey},
        {"no key configured", QStringLiteral("1.0.0.2"), package, good, QByteArray()},
        {"not newer", QStringLiteral("1.0.0.1"), package, signatureFor(QStringLiteral("1.0.0.1"), package),
         keys.publicKey},
    };
    // Every case overwrites update.txt in turn. After each one the program must still hold its old
    // content, with no ".new" file left beside it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        describe(c.version, c.hashOf, c.signature);
        EXPECT_FALSE(runUpdate(c.publicKey));
        EXPECT_EQ(read(program), QByteArray("old program"));
        EXPECT_TRUE(restarted.isEmpty());
        EXPECT_FALSE(QFile::exists(program + QStringLiteral(".new")));
    }
    // An unreachable description is silent as well.
    Updater u(QStringLiteral("http://127.0.0.1:1/update.txt"), QStringLiteral("1.0.0.1"), keys.publicKey, program,
              dir.filePath(QStringLiteral("WUPDATE.LOG")));
    // Nothing listens on port 1 of the loopback address, and the failed fetch must simply answer
    // false.
    EXPECT_FALSE(u.newVersionAvailable());
}

TEST(UpdateVersionTest, VersionsCompareNumberByNumber) {
    EXPECT_LT(CompareVersions(QStringLiteral("1.0.0.9"), QStringLiteral("1.0.0.10")), 0);
    EXPECT_GT(CompareVersions(QStringLiteral("1.1"), QStringLiteral("1.0.9.9")), 0);
    EXPECT_EQ(CompareVersions(QStringLiteral("1.0"), QStringLiteral("1.0.0.0")), 0);
}

}  // namespace
