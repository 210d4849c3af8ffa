// SPDX-License-Identifier: GPL-3.0-or-later
// The one code-page conversion, both ways, for named code pages.
#include "netstat/code_page.h"

#include <QTest>

#include <optional>

using netstat::decodeCodePage;
using netstat::encodeCodePage;

// Checks encodeCodePage and decodeCodePage by comparing whole optionals, which keeps an empty
// result apart from no result. The two directions treat bad input differently: text that cannot be
// encoded gives no bytes at all, while bytes that cannot be decoded become replacement characters
// within the text. An unknown code page gives no value either way. The optional byte array is
// registered as a metatype because a test data column holds it.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class CodePageTest : public QObject {
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void unknownCodePage();
};

void CodePageTest::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<std::optional<QByteArray>>("bytes");
    const auto some = [](const char* b, int n) { return std::optional<QByteArray>(QByteArray(b, n)); };
    QTest::newRow("UTF-8 Japanese") << QString::fromUtf8("有線") << "UTF-8" << some("有線", 6);
    QTest::newRow("empty") << QString() << "SHIFT_JIS" << some("", 0);
    QTest::newRow("Shift-JIS") << QString::fromUtf8("日本KB") << "SHIFT_JIS" << some("\x93\xfa\x96\x7b" "KB", 6);
    // A stateful code page writes its closing shift after the last character.
    QTest::newRow("ISO-2022-JP shifts back") << QString::fromUtf8("日") << "ISO-2022-JP"
                                             << some("\x1b$BF|\x1b(B", 8);
    // One character without a form fails the whole text; no substitute byte is written.
    QTest::newRow("no form in Shift-JIS") << QString::fromUtf8("한") << "SHIFT_JIS" << std::optional<QByteArray>();
    QTest::newRow("unpaired surrogate") << QString(QChar(0xd800)) + "KB" << "UTF-8" << std::optional<QByteArray>();
    // No unit follows the high surrogate here, so the error shows only once the input ends.
    QTest::newRow("surrogate at the end") << "KB" + QString(QChar(0xd83d)) << "UTF-8" << std::optional<QByteArray>();
}

void CodePageTest::encode()
{
    QFETCH(QString, text);
    QFETCH(QString, codePage);
    QFETCH(std::optional<QByteArray>, bytes);
    QCOMPARE(encodeCodePage(text, codePage.toStdString()), bytes);
}

void CodePageTest::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QString>("text");
    const QChar bad(QChar::ReplacementCharacter);
    // The length is given because QByteArray would otherwise stop at the NUL. The 5 bytes are two
    // characters of two bytes each with the NUL between them.
    QTest::newRow("Shift-JIS, NUL kept") << QByteArray("\x93\xfa\0\x96\x7b", 5) << "SHIFT_JIS"
                                         << QString::fromUtf8("日") + QChar(0) + QString::fromUtf8("本");
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // escape.
    QTest::newRow("Shift-JIS, bad byte") << QByteArray("A\x80" "B") << "SHIFT_JIS" << QString("A") + bad + "B";
    // 0x93 opens a two-byte character; cut off at the end, it still yields one replacement
    // character instead of vanishing.
    QTest::newRow("Shift-JIS, cut lead byte") << QByteArray("A\x93") << "SHIFT_JIS" << QString("A") + bad;
    QTest::newRow("UTF-8, bad byte") << QByteArray("A\xff" "B") << "UTF-8" << QString("A") + bad + "B";
    // A leading mark is no text; one further on is.
    QTest::newRow("UTF-8, byte-order mark dropped") << QByteArray("\xef\xbb\xbfK\xef\xbb\xbf") << "UTF-8"
                                                    << QString("K") + QChar(QChar::ByteOrderMark);
    // Two bytes of mark, then two of K, whose second byte is zero and would be lost without the
    // length.
    QTest::newRow("UTF-16LE, byte-order mark dropped") << QByteArray("\xff\xfeK\0", 4) << "UTF-16LE"
                                                       << QStringLiteral("K");
}

void CodePageTest::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, codePage);
    QFETCH(QString, text);
    QCOMPARE(decodeCodePage(bytes.constData(), std::size_t(bytes.size()), codePage.toStdString()),
             std::optional<QString>(text));
}

void CodePageTest::unknownCodePage()
{
    QCOMPARE(decodeCodePage("KB", 2, "NO-SUCH-SET"), std::optional<QString>());
    QCOMPARE(encodeCodePage(u"KB", "NO-SUCH-SET"), std::optional<QByteArray>());
}

QTEST_GUILESS_MAIN(CodePageTest)
#include "tst_code_page.moc"
