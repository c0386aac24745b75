/*
 * Tests the shared receipt record reached through Makbuz() and the lookup fr_uds_MakbuzGetValue,
 * which fills a QVariant for a given field name. init resets the record before each test function,
 * so feed and carpanIsInteger start from a default MakbuzData, fill it and then check what each
 * name answers. The rows cover matches in any letter case, the Odeme field answered under two
 * spellings, and names that must fall back to the text "HATA". Every string field comes back as a
 * QString, and CARPAN alone comes back as an int.
 */
#include <QTest>

#include "receiptdata.h"

// The feed answers every name the documents ask for, in any case.
class TestReceiptData : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void startsEmpty();
    void feed_data();
    void feed();
    void carpanIsInteger();
};

namespace {
// Distinct text per field, so a field answered for another shows up.
void fillDistinct() {
    // Makbuz() hands back one shared record by reference, so these writes are what the lookup
    // later reads, and they stay until init resets them.
    MakbuzData& m = Makbuz();
    m.SITE_ISMI = "Çınar Sitesi";
    m.TAHSIL_EDILEN_PARA = "cümle";
    m.KONTOR = "120";
    m.KWH = "48.0 kWh";
    m.UnitePrice = "2.50";
    m.ABONE_ISMI = "Ayşe Öztürk";
    m.APARTMAN = "B Blok";
    m.KAT = "3";
    m.DAIRE = "12";
    m.ADRES = "Gül Sok. 5";
    m.TEL1 = "0312 111 22 33";
    m.TEL2 = "0532 444 55 66";
    m.SAYAC_SERINO = "1234567";
    m.YUKLENME_TARIHI = "05.03.2025 14:22:07";
    m.FATURA_NO = "77";
    m.Odeme = "Peşin";
    // Carpan is the one integer field, and only carpanIsInteger checks it.
    m.Carpan = 5;
}
}  // namespace

void TestReceiptData::init() {
    // QtTest calls init before each test function and before each data row, so values from an
    // earlier row cannot leak into the next one.
    Makbuz() = MakbuzData{};
}

void TestReceiptData::startsEmpty() {
    QVariant v;
    // With nothing filled in, a string field answers an empty string and CARPAN answers 0, while
    // the same QVariant is reused for both lookups.
    fr_uds_MakbuzGetValue("ABONE_ISMI", v);
    QCOMPARE(v.toString(), QString());
    fr_uds_MakbuzGetValue("CARPAN", v);
    QCOMPARE(v.toInt(), 0);
}

void TestReceiptData::feed_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("SITE_ISMI") << "SITE_ISMI"
                               << "Çınar Sitesi";
    QTest::newRow("TAHSIL_EDILEN_PARA") << "TAHSIL_EDILEN_PARA"
                                        << "cümle";
    QTest::newRow("KONTOR") << "KONTOR"
                            << "120";
    // This row and the UNITEPRICE, tel2 and Fatura_No rows check that matching ignores letter
    // case.
    QTest::newRow("kontor other case") << "kontor"
                                       << "120";
    QTest::newRow("UnitePrice") << "UnitePrice"
                                << "2.50";
    QTest::newRow("UNITEPRICE") << "UNITEPRICE"
                                << "2.50";
    QTest::newRow("KWH") << "KWH"
                         << "48.0 kWh";
    QTest::newRow("ABONE_ISMI") << "ABONE_ISMI"
                                << "Ayşe Öztürk";
    QTest::newRow("APARTMAN") << "APARTMAN"
                              << "B Blok";
    QTest::newRow("KAT") << "KAT"
                         << "3";
    QTest::newRow("DAIRE") << "DAIRE"
                           << "12";
    QTest::newRow("ADRES") << "ADRES"
                           << "Gül Sok. 5";
    QTest::newRow("TEL1") << "TEL1"
                          << "0312 111 22 33";
    QTest::newRow("tel2") << "tel2"
                          << "0532 444 55 66";
    QTest::newRow("SAYAC_SERINO") << "SAYAC_SERINO"
                                  << "1234567";
    QTest::newRow("YUKLENME_TARIHI") << "YUKLENME_TARIHI"
                                     << "05.03.2025 14:22:07";
    QTest::newRow("FATURA_NO") << "Fatura_No"
                               << "77";
    QTest::newRow("ODEME names the Odeme field") << "ODEME"
                                                 << "Peşin";
    // A name that is not a field answers "HATA" as a string, not an empty or invalid variant.
    QTest::newRow("unknown") << "SAYAC_NO"
                             << "HATA";
    QTest::newRow("field name Odeme spelled as field") << "Odeme"
                                                       << "Peşin";
    QTest::newRow("empty name") << ""
                                << "HATA";
    // Names must match whole: a longer name or a leading blank finds nothing, so the lookup
    // neither trims nor matches prefixes.
    QTest::newRow("prefix is no match") << "KONTORX"
                                        << "HATA";
    QTest::newRow("blank around is no match") << " KWH"
                                              << "HATA";
}

void TestReceiptData::feed() {
    QFETCH(QString, name);
    QFETCH(QString, value);
    fillDistinct();
    QVariant v;
    fr_uds_MakbuzGetValue(name, v);
    // The type check runs on every row, the HATA rows included.
    QCOMPARE(v.typeId(), QMetaType::QString);
    QCOMPARE(v.toString(), value);
}

void TestReceiptData::carpanIsInteger() {
    fillDistinct();
    // This -7 is set after fillDistinct and overrides its 5, so the test shows the int comes
    // through with its sign.
    Makbuz().Carpan = -7;
    for (const QString& name : {QStringLiteral("CARPAN"), QStringLiteral("carpan")}) {
        QVariant v;
        fr_uds_MakbuzGetValue(name, v);
        QCOMPARE(v.typeId(), QMetaType::Int);
        QCOMPARE(v.toInt(), -7);
    }
}

QTEST_APPLESS_MAIN(TestReceiptData)
#include "tst_receiptdata.moc"
