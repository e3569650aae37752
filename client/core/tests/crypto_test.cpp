#include "core/CoreError.h"
#include "core/Crypto.h"
#include "core/ProcessorId.h"
#include "core/Text.h"

#include <gtest/gtest.h>

namespace {

// Cipher texts made with: (plain; zero bytes to the block) | openssl enc -aes-128-ecb -nopad -K <key hex>,
// where the key hex is the first 16 bytes of the key text, zero padded; the length prefix written by hand.
struct Vector {
    const char* key;
    const char* hex;
    const char* plain;
};
const Vector Vectors[] = {
    {"731942658", "050000000103730479969eb61f3cf264923b6bb5", "ravok"},
    {"731942658", "0F00000083F6CB619D569B8BCD5E5A2AD7A53EA6", "demo-only-ravok"},  // upper-case hex reads too
    {"1234567890123456789",  // only the first 16 characters are key; two blocks
     "1800000053ef0d9c40027cfadbe575a88a8855a12102524a3eb71f77dfe08abe2f808ce1", "two blocks of plain text"},
    {"-42", "0100000027ecfc28eee4b312f5a86ff264d95ffe", "x"},
    {"", "1000000014f5fe746966f292651c2288bbff4609", "0123456789abcdef"},  // empty key: sixteen zero bytes
};

TEST(DecipherText, OpensslVectors) {
    for (const auto& v : Vectors) {
        const QString plain = DecipherText(QString::fromLatin1(v.key), QString::fromLatin1(v.hex));
        EXPECT_EQ(plain.size() % 16, 0) << v.plain;  // the zero fill comes back; callers trim it
        EXPECT_EQ(TrimLow(plain).toStdString(), v.plain);
        EXPECT_EQ(TrimLow(DecipherText(QString::fromLatin1(v.key),
                                       EncipherText(QString::fromLatin1(v.key), QString::fromLatin1(v.plain))))
                      .toStdString(),
                  v.plain);
    }
    EXPECT_EQ(EncipherText(u"731942658"_qs, u"demo-only-ravok"_qs), u"0F00000083F6CB619D569B8BCD5E5A2AD7A53EA6"_qs);
    EXPECT_EQ(DecipherText(u"k"_qs, u"00000000"_qs), QString());  // a length and no blocks
}

TEST(DecipherText, Errors) {
    for (const auto* hex : {"050000000103730479969eb61f3cf264923b6b",  // 15 bytes of cipher text
                            "0500000001", "", "050000"}) {
        try {
            DecipherText(u"731942658"_qs, QString::fromLatin1(hex));
            ADD_FAILURE() << "no error for " << hex;
        } catch (const CoreError& e) {
            EXPECT_STREQ(e.what(), "Invalid buffer size for decryption") << hex;
        }
    }
    EXPECT_THROW(DecipherText(u"k"_qs, u"05000000zz730479969eb61f3cf264923b6bb5"_qs), CoreError);
    EXPECT_THROW(HexToBytes(u"0g"_qs), CoreError);
    EXPECT_THROW(HexToBytes(u"abc"_qs), CoreError);
    EXPECT_EQ(HexToBytes(u"00ff7Fa0"_qs), QByteArray::fromHex("00ff7fa0"));
}

TEST(Md5, DigestOfUtf16LittleEndianBytes) {
    // printf 'a\0b\0c\0' | md5sum ; printf '' | md5sum ; printf '\x33\x06\x44\x06' | md5sum
    EXPECT_EQ(md5(u"abc"_qs), u"ce1473cf80c6b3fda8e3dfc006adc315"_qs);
    EXPECT_EQ(md5(QString()), u"d41d8cd98f00b204e9800998ecf8427e"_qs);
    EXPECT_EQ(md5(u"سل"_qs), u"19806887752753137df71823414a003d"_qs);
}

TEST(PasswordDigest, MatchesOnlyTheSamePassword) {
    const QString digest = MakePasswordDigest(u"demo-only-ravok"_qs);
    EXPECT_TRUE(digest.startsWith(u"pbkdf2-sha256$"_qs));
    EXPECT_FALSE(digest.contains(u"demo-only-ravok"_qs));
    EXPECT_NE(MakePasswordDigest(u"demo-only-ravok"_qs), digest);  // salted
    EXPECT_TRUE(PasswordDigestMatches(digest, u"demo-only-ravok"_qs));
    EXPECT_FALSE(PasswordDigestMatches(digest, u"demo-only-ravo"_qs));
    EXPECT_FALSE(PasswordDigestMatches(digest, QString()));
    for (const auto* damaged : {"", "x", "pbkdf2-sha256$0$00$00", "pbkdf2-sha256$1000$zz$00", "md5$1$00$00"})
        EXPECT_FALSE(PasswordDigestMatches(QString::fromLatin1(damaged), QString())) << damaged;
}

TEST(ProcessorId, StableOnOneMachine) {
    const auto first = ProcessorId();
    EXPECT_EQ(ProcessorId(), first);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_NE(first, 4294957295u);  // x86 always has CPUID
#endif
}

}  // namespace
