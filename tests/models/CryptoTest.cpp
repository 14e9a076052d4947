/*
 * Checks digest, DES, hex and base64 helpers against known values and edge cases, and follows the
 * install's secret key from creation to storage. encodeDES() and decryptDES() take no key
 * argument: they depend on the key that setSecretKey() or SecretKey() put in place, so the order
 * of calls matters. A refused input gives a null string, which differs from the empty string
 * returned for empty input.
 */
#include "models/crypto/ConverUtil.h"
#include "models/crypto/DesUtil.h"
#include "models/crypto/XXTEncrypt.h"
#include "support/AppTest.h"
#include "support/SmallDisk.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class CryptoTest : public testsupport::AppTest {};

TEST_F(CryptoTest, Md5KnownVectors) {
    // RFC 1321 test suite
    EXPECT_EQ(XXTEncrypt::XXTmd5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(XXTEncrypt::XXTmd5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(XXTEncrypt::XXTmd5("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    // Hashing stops at the first NUL character, so what follows it has no effect.
    EXPECT_EQ(XXTEncrypt::XXTmd5(QString("abc") + QChar(0) + "def"), XXTEncrypt::XXTmd5("abc"));
    EXPECT_TRUE(XXTEncrypt::XXTmd5(QString()).isNull());
}

TEST_F(CryptoTest, DesKnownVectors) {
    // FIPS 81 / the classic worked example
    const auto a = DesUtil::cipher(QByteArray::fromHex("0123456789abcdef"), QByteArray::fromHex("133457799bbcdff1"), true);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->toHex(), "85e813540f0ab405");
    const auto b = DesUtil::cipher(QByteArray::fromHex("4e6f772069732074"), QByteArray::fromHex("0123456789abcdef"), true);
    EXPECT_EQ(b->toHex(), "3fa40e8a984d4815");
    EXPECT_EQ(DesUtil::cipher(*b, QByteArray::fromHex("0123456789abcdef"), false)->toHex(), "4e6f772069732074");
    // only the first 8 key bytes count; ECB enciphers equal blocks alike
    const QString hex = DesUtil::encryptUseDES("abcdefghabcdefgh", "12345678tail");
    // Sixteen bytes are two full blocks, or 32 hex digits; no extra padding block is added.
    EXPECT_EQ(hex.size(), 32);
    EXPECT_EQ(hex.left(16), hex.mid(16));
    EXPECT_EQ(hex, DesUtil::encryptUseDES("abcdefghabcdefgh", "12345678"));
}

TEST_F(CryptoTest, DesPaddingAndFailures) {
    XXTEncrypt::setSecretKey("abcdefgh@abcdefghi1234567");
    // Input is filled up to whole blocks of 8 bytes: 8 bytes give 16 hex digits, 9 bytes grow to
    // 16 and give 32.
    EXPECT_EQ(XXTEncrypt::encodeDES("12345678").size(), 16);
    EXPECT_EQ(XXTEncrypt::encodeDES("123456789").size(), 32);
    // Padding is made of spaces and stays after decryption, so callers get 9 characters plus 7
    // blanks back.
    EXPECT_EQ(XXTEncrypt::decryptDES(XXTEncrypt::encodeDES("123456789")), "123456789       ");
    const QString chinese = QStringLiteral("三个字");
    EXPECT_EQ(XXTEncrypt::encodeDES(chinese).size(), 32);
    // Padding counts UTF-8 bytes: three characters take nine bytes, leaving seven to fill.
    EXPECT_EQ(XXTEncrypt::decryptDES(XXTEncrypt::encodeDES(chinese)), chinese + QString(7, ' '));
    EXPECT_EQ(XXTEncrypt::encodeDES(""), "");
    EXPECT_EQ(XXTEncrypt::encodeDES(QString()), "");
    EXPECT_EQ(XXTEncrypt::decryptDES(""), "");
    EXPECT_EQ(XXTEncrypt::decryptDES(QString()), "");

    // The longest input accepted is 1024 bytes, which makes 2048 hex digits. One more is refused
    // with null and a log line.
    EXPECT_EQ(XXTEncrypt::encodeDES(QString(1024, 'a')).size(), 2048);
    EXPECT_TRUE(XXTEncrypt::encodeDES(QString(1025, 'a')).isNull());
    EXPECT_TRUE(logged("DES加密失败"));
    // Ten hex digits are five bytes, less than one block.
    EXPECT_TRUE(XXTEncrypt::decryptDES("0011223344").isNull());
    EXPECT_TRUE(logged("DES解密失败"));

    const QString a = XXTEncrypt::extendDES("token");
    EXPECT_NE(a, XXTEncrypt::extendDES("token"));
    EXPECT_TRUE(XXTEncrypt::decryptDES(a).startsWith("token,20261215100000,"));
}

TEST_F(CryptoTest, SecretKeyIsMadeOncePerInstallAndKeptOwnerOnly) {
    const QString key = XXTEncrypt::SecretKey();
    EXPECT_EQ(key.size(), 25);
    EXPECT_EQ(key.at(8), '@');
    EXPECT_EQ(XXTEncrypt::SecretKey(), key);
    const QFileInfo file(XXTEncrypt::secretKeyPath());
    ASSERT_TRUE(file.exists());
    EXPECT_TRUE(file.absoluteFilePath().contains("/Library/"));
    // Masks out the owner's bits; none of the group and other bits may be set.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                    | QFileDevice::WriteOther), QFileDevice::Permissions());
    // Exactly one block, so the text comes back without added spaces.
    const QString cipher = XXTEncrypt::encodeDES("secret12");
    EXPECT_EQ(XXTEncrypt::decryptDES(cipher), "secret12");
    // another install has another key and cannot read it
    XXTEncrypt::setSecretKey("zzzzzzzz@zzzzzzzzz7654321");
    EXPECT_NE(XXTEncrypt::decryptDES(cipher), "secret12");
}

TEST_F(CryptoTest, AKeyThatCannotBeStoredLeavesNoEmptyKeyFile) {
    SCHOOLHOME_ON_SMALL_DISK();
    testsupport::SmallDisk disk(home());
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    ASSERT_TRUE(disk.fill());
    // A key that cannot be written is still returned for use.
    EXPECT_EQ(XXTEncrypt::SecretKey().size(), 25);
    // An empty file left behind could pass for a stored key later.
    EXPECT_FALSE(QFileInfo::exists(XXTEncrypt::secretKeyPath()));
    EXPECT_FALSE(XXTEncrypt::setSecretKey("zzzzzzzz@zzzzzzzzz7654321"));
    // With room again, the key is made and kept as on any first start.
    disk.release();
    const QString key = XXTEncrypt::SecretKey();
    EXPECT_EQ(QFileInfo(XXTEncrypt::secretKeyPath()).size(), 25);
    EXPECT_EQ(XXTEncrypt::SecretKey(), key);
}

TEST_F(CryptoTest, HexAndBase64) {
    EXPECT_EQ(ConverUtil::parseByteArray2HexString(QByteArray("\x01\xab\x00\x10", 4), 4), "01ab0010");
    EXPECT_EQ(ConverUtil::parseByteArray2HexString(QByteArray(), 0), "");
    // Without a length argument the conversion ends at the first zero byte.
    EXPECT_EQ(ConverUtil::parseByte2HexString(QByteArray("\x01\xab\x00\x10", 4)), "01ab");
    // Accepts both letter cases and drops a last digit that has no partner.
    EXPECT_EQ(ConverUtil::parseHexToByteArray("0aFf1"), QByteArray("\x0a\xff", 2));
    EXPECT_EQ(ConverUtil::parseHexToByteArray("ABab"), QByteArray("\xab\xab", 2));
    EXPECT_EQ(ConverUtil::base64Encoding(QByteArray()), "");
    EXPECT_EQ(ConverUtil::base64Encoding("ab"), "YWI=");
    EXPECT_EQ(ConverUtil::base64Encoding("a"), "YQ==");
    const QString b45 = ConverUtil::base64Encoding(QByteArray(45, 'x'));
    // 45 bytes are 15 groups of three, giving 60 characters, plus one blank.
    EXPECT_EQ(b45.size(), 61);
    EXPECT_TRUE(b45.endsWith(' '));
    const QString b46 = ConverUtil::base64Encoding(QByteArray(46, 'x'));
    EXPECT_EQ(b46.at(60), ' ');
    EXPECT_EQ(b46.mid(61), "eA==");
    // The blank follows full groups only: a chunk ending in padding has none.
    struct {
        int bytes;
        int chars;
        QList<int> blanks;
    } cases[] = {{44, 60, {}}, {45, 61, {60}}, {89, 121, {60}}, {90, 122, {60, 121}}};
    // Worked through for 89 bytes: 45 give 60 characters and a blank, the other 44 give 60 ending
    // in padding, 121 in all. With 90, both chunks are full and each gets its blank, at 60 and
    // 121.
    for (const auto& c : cases) {
        const QString out = ConverUtil::base64Encoding(QByteArray(c.bytes, 'x'));
        EXPECT_EQ(out.size(), c.chars) << c.bytes;
        QList<int> blanks;
        for (int i = 0; i < out.size(); ++i)
            if (out.at(i) == u' ')
                blanks << i;
        EXPECT_EQ(blanks, c.blanks) << c.bytes;
        // The blanks are removed before decoding to show that they carry no data.
        EXPECT_EQ(QByteArray::fromBase64(out.toLatin1().replace(' ', "")), QByteArray(c.bytes, 'x'));
    }
    EXPECT_TRUE(ConverUtil::base64Encoding(QByteArray(44, 'x')).endsWith(u'='));
}

} // namespace
