#pragma once

#include <QByteArray>
#include <QString>

// Each pair of hexadecimal digits becomes one byte. Throws CoreError on a pair that is not hexadecimal or a
// text of odd length.
QByteArray HexToBytes(const QString& hex);

// Reads a credential text: 8 hex digits of little-endian plain-text length (skipped), then 16-byte blocks of
// AES-128 ECB cipher text. The key is the first 16 bytes of `key` in the local 8-bit code page, zero padded.
// Returns every deciphered byte, padding zeros included: pass the result through TrimLow. Throws CoreError
// "Invalid buffer size for decryption" when the cipher part is not a whole number of blocks.
QString DecipherText(const QString& key, const QString& hex);

// The inverse, used to provision settings: the plain text zero-padded to whole blocks, enciphered, with its
// byte length in front; upper-case hexadecimal.
QString EncipherText(const QString& key, const QString& plain);

// MD5 of the UTF-16LE bytes of the text (two bytes per character, no terminator) as 32 lower-case hexadecimal
// digits. Throws CoreError when hashing fails: a digest is never empty.
QString md5(const QString& text);

// One character between the user code and the password in every stored digest. Not a secret, but every client
// and the user administration must use the same one, or no stored password matches.
inline constexpr char16_t PasswordSalt = u'#';

// sh_pass of a user: md5 over the decimal user code as stored, the salt and the password. Throws CoreError when
// hashing fails, so an empty digest is never compared or stored.
QString UserPasswordDigest(qint64 userCode, const QString& password);

// Salted, slow digests for passwords kept in local settings (the master password). Format
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>". PasswordDigestMatches compares in constant time and
// gives false for a malformed or empty digest. Both throw CoreError only when the crypto library fails.
QString MakePasswordDigest(const QString& password);
bool PasswordDigestMatches(const QString& digest, const QString& password);
