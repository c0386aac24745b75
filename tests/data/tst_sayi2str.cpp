/*
 * Checks that Sayi2Str turns a qint64 into upper-case Turkish number words, with the exact spacing
 * fixed by the table. Digits within a group of three run together, a blank follows each scale
 * word, and a zero group adds nothing, so round values end in a blank. Only the lowest fifteen
 * digits are spelled, and a negative value gets "EKSİ " before the words for its magnitude.
 */
#include <QTest>

#include "sayi2str.h"

class TestSayi2Str : public QObject {
    Q_OBJECT
  private slots:
    void spelling_data();
    void spelling();
};

void TestSayi2Str::spelling_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("words");
    // Every blank below is one that follows a scale word.
    QTest::newRow("zero") << qint64(0) << "SIFIR";
    QTest::newRow("one") << qint64(1) << "BİR";
    QTest::newRow("ten") << qint64(10) << "ON";
    QTest::newRow("eleven") << qint64(11) << "ONBİR";
    QTest::newRow("sixty") << qint64(60) << "ATMIŞ";
    QTest::newRow("hundred") << qint64(100) << "YÜZ";
    QTest::newRow("101") << qint64(101) << "YÜZBİR";
    QTest::newRow("999") << qint64(999) << "DOKUZYÜZDOKSANDOKUZ";
    // A thousands group of one gives BİN alone, with no BİR before it, while the million row keeps
    // BİRMİLYON.
    QTest::newRow("1000 scale word alone") << qint64(1000) << "BİN ";
    QTest::newRow("1001") << qint64(1001) << "BİN BİR";
    QTest::newRow("1100") << qint64(1100) << "BİN YÜZ";
    QTest::newRow("1250") << qint64(1250) << "BİN İKİYÜZELLİ";
    QTest::newRow("2000") << qint64(2000) << "İKİBİN ";
    QTest::newRow("2001") << qint64(2001) << "İKİBİN BİR";
    // Group 101 spells YÜZBİR, and only a group of exactly one drops its BİR, which gives
    // YÜZBİRBİN.
    QTest::newRow("101000") << qint64(101000) << "YÜZBİRBİN ";
    QTest::newRow("999999") << qint64(999999) << "DOKUZYÜZDOKSANDOKUZBİN DOKUZYÜZDOKSANDOKUZ";
    QTest::newRow("million keeps BİR") << qint64(1000000) << "BİRMİLYON ";
    // The thousands group of one gives "BİN ", and the zero units group adds nothing after it.
    QTest::newRow("1001000") << qint64(1001000) << "BİRMİLYON BİN ";
    QTest::newRow("1001001") << qint64(1001001) << "BİRMİLYON BİN BİR";
    QTest::newRow("2500000") << qint64(2500000) << "İKİMİLYON BEŞYÜZBİN ";
    QTest::newRow("milliard") << qint64(1000000000) << "BİRMİLYAR ";
    QTest::newRow("trillion") << qint64(1000000000000) << "BİRTRİLYON ";
    QTest::newRow("all groups") << qint64(1234567890123)
                                << "BİRTRİLYON İKİYÜZOTUZDÖRTMİLYAR BEŞYÜZATMIŞYEDİMİLYON "
                                   "SEKİZYÜZDOKSANBİN YÜZYİRMİÜÇ";
    QTest::newRow("fifteen digits") << qint64(999999999999999)
                                    << "DOKUZYÜZDOKSANDOKUZTRİLYON DOKUZYÜZDOKSANDOKUZMİLYAR "
                                       "DOKUZYÜZDOKSANDOKUZMİLYON DOKUZYÜZDOKSANDOKUZBİN "
                                       "DOKUZYÜZDOKSANDOKUZ";
    // Digits above the fifteenth are not spelled.
    QTest::newRow("10^15 loses its digit") << qint64(1000000000000000) << "";
    // The digit 1 in the sixteenth place is dropped, leaving groups 000 000 000 000 007, so only
    // YEDİ is spelled.
    QTest::newRow("10^15+7") << qint64(1000000000000007) << "YEDİ";
    QTest::newRow("10^15+2000") << qint64(1000000000002000) << "İKİBİN ";
    // Negative amounts are spelled by their magnitude, never read outside
    // the word tables.
    QTest::newRow("minus five") << qint64(-5) << "EKSİ BEŞ";
    QTest::newRow("minus 1000") << qint64(-1000) << "EKSİ BİN ";
    // For -9223372036854775808 the lowest fifteen digits of the magnitude, 372 036 854 775 808,
    // are spelled, and the leading 9223 is dropped like any digit above the fifteenth.
    QTest::newRow("lowest qint64") << std::numeric_limits<qint64>::min()
                                   << "EKSİ ÜÇYÜZYETMİŞİKİTRİLYON OTUZALTIMİLYAR "
                                      "SEKİZYÜZELLİDÖRTMİLYON YEDİYÜZYETMİŞBEŞBİN SEKİZYÜZSEKİZ";
}

void TestSayi2Str::spelling() {
    QFETCH(qint64, value);
    QFETCH(QString, words);
    // The strings are compared exactly, so a missing or extra trailing blank fails the row.
    QCOMPARE(Sayi2Str(value), words);
}

QTEST_APPLESS_MAIN(TestSayi2Str)
#include "tst_sayi2str.moc"
