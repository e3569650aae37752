// Provisioning and transport options of sqlgate: accounts added from the command line, HTTPS.
#include "gwtest/GatewayProcess.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using gwtest::GatewayClient;
using gwtest::GatewayProcess;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "gwsetup-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A self-signed certificate for 127.0.0.1, written as PEM files.
void makeCertificate(const fs::path& certFile, const fs::path& keyFile) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    ASSERT_NE(key, nullptr);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);
    FILE* f = std::fopen(certFile.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
    f = std::fopen(keyFile.c_str(), "w");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(cert);
    EVP_PKEY_free(key);
}

}  // namespace

TEST(GatewaySetup, AddedAccountIsStoredHashedAndAccepted) {
    TempDir dir;
    const std::string password = "Shop-Secret 42 ۴۲";
    std::string cmd = gwtest::sqlgatePath() + " --data " + dir.path.string() + " --add-account shop";
    FILE* p = ::popen(cmd.c_str(), "w");
    ASSERT_NE(p, nullptr);
    std::fputs((password + "\n").c_str(), p);
    ASSERT_EQ(::pclose(p), 0);

    std::string conf = readFile(dir.path / "sqlgate.conf");
    EXPECT_EQ(conf.find("Shop-Secret"), std::string::npos);
    EXPECT_EQ(fs::status(dir.path / "sqlgate.conf").permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    std::string record = json::parse(conf)["accounts"]["shop"];
    EXPECT_EQ(record.rfind("pbkdf2-sha256$", 0), 0u);

    GatewayProcess gw(json{{"accounts", {{"shop", record}}}});
    EXPECT_EQ(GatewayClient(gw.port(), "shop", password).rows("select 7"), json::parse("[[7]]"));
    EXPECT_EQ(GatewayClient(gw.port(), "shop", "Shop-Secret 42").execute("select 7").status, 401);
    EXPECT_EQ(GatewayClient(gw.port()).execute("select 7").status, 200) << "the demo account is still there";
}

TEST(GatewaySetup, ServesHttpsWhenGivenCertificateAndKey) {
    TempDir dir;
    makeCertificate(dir.path / "cert.pem", dir.path / "key.pem");
    GatewayProcess gw(
        json{{"tls", {{"cert", (dir.path / "cert.pem").string()}, {"key", (dir.path / "key.pem").string()}}}});

    httplib::SSLClient tls("127.0.0.1", gw.port());
    tls.set_ca_cert_path((dir.path / "cert.pem").c_str());
    tls.enable_server_certificate_verification(true);
    tls.set_basic_auth(gwtest::kDemoUser, gwtest::kDemoPassword);
    auto health = tls.Get("/Ravok/health");
    ASSERT_TRUE(health) << httplib::to_string(health.error());
    EXPECT_EQ(health->status, 200);
    auto r = tls.Post("/Ravok/execute", R"({"sql": "select 'امن' as v"})", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(json::parse(r->body)["results"][0]["rows"], json::parse(R"([["امن"]])"));

    GatewayClient plain(gw.port());
    EXPECT_NE(plain.get("/Ravok/health").status, 200) << "no clear-text service beside HTTPS";
}

// The database is named by "backend": the SQLite file by default; anything the build cannot open
// stops sqlgate at start-up with a message, and the address's password never reaches the output.
TEST(GatewaySetup, BackendIsChosenInTheConfiguration) {
    GatewayProcess sqlite(json{{"backend", "sqlite"}});
    EXPECT_EQ(GatewayClient(sqlite.port()).query("select 1 as one")["results"][0]["rows"], json::parse("[[1]]"));

    struct Case {
        const char* backend;
        const char* says;  // part of the message on stderr
    };
    const Case refused[] = {
        {"postgres://shop:hunter2-secret@127.0.0.1:1/vezured", "sqlgate: "},
        {"mysql://shop:hunter2-secret@127.0.0.1/vezured", "\"backend\" must be"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.backend);
        TempDir dir;
        std::ofstream(dir.path / "sqlgate.conf") << json{{"backend", c.backend}}.dump();
        std::string cmd = gwtest::sqlgatePath() + " --data " + dir.path.string() + " --listen 127.0.0.1:0 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        int status = ::pclose(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(out.find("hunter2"), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(dir.path / "vezured.db")) << "no SQLite file is made for another backend";
    }
}
