/*
 * Holds the English and Turkish texts of the card reading, card loading and interrupted-operations
 * forms as one constant table; each row names its form, section and key before the two texts.
 * Sections keep captions, hints, message strings and vertical-grid row captions apart, and keys
 * recur under other forms (STEP_OPEN, DEVICE_LOST), so the ActiveText calls in receipttexts.cpp
 * pass form, section and key together. Both languages of a row are filled from the same arguments,
 * so their placeholders must agree in number and meaning. Indexed ones may repeat or be reordered:
 * OTHER_CARD_LOAD uses %1:s twice, and PENDING_RESULT_OTHER_CARD prints %2:s before %1:s.
 */
#include "texttable_data.h"

namespace {
using enum TextSection;

// English, Turkish; the third column is empty throughout. Texts are kept as the
// site's users know them, blanks at the ends included.
const TextRow kRows[] = {
    {"TOkuForm", stStrings, "IDS_0", "Unable to reset the device. Check serial port (6)",
     "Yükleme cihazı resetlenemiyor. Seri Portun doğru seçildiğinden ve cihazın hazır takılı ve "
     "çalışır halde olduğundan emin olun (6)"},
    {"TOkuForm", stStrings, "IDS_1", "Unable to find the Device. Check serial port (1)",
     "Yükleme cihazı bulunamadı. Seri Portun doğru seçildiğinden ve cihazın hazır takılı ve "
     "çalışır halde olduğundan emin olun (1)"},
    {"TOkuForm", stStrings, "IDS_2",
     "No card found on the device. Place the card to the device (2)",
     "Yükleme cihazı üzerinde kart yok. Kartı cihazın yükleme alanına yerleştirin (2)"},
    {"TOkuForm", stStrings, "IDS_3",
     "Unsuccessful read operation. Check serial port and the device turned on (3)",
     "Okuma işlemi başarısız. Seri Portun doğru seçildiğinden ve cihazın hazır takılı ve çalışır "
     "halde olduğundan emin olun (3)"},

    // The card reading view: its window, grids and buttons.
    {"TOkuForm", stCaptions, "TOkuForm", "Reading Card", "Kart Okuma Formu"},
    {"TOkuForm", stCaptions, "cxButton1", "Read the Card", "Kart Oku"},
    {"TOkuForm", stCaptions, "cxButton2", "Cancel", "İptal"},
    {"TOkuForm", stOtherStrings, "cxDBVerticalGrid1CategoryRow1.Properties.Caption",
     "Customer Info", "Abone Bilgileri"},
    {"TOkuForm", stOtherStrings, "cxDBVerticalGrid1ID.Properties.Caption", "Customer ID",
     "Abone ID"},
    {"TOkuForm", stOtherStrings, "cxDBVerticalGrid1ISIM.Properties.Caption", "Customer Name",
     "Abone İsmi"},
    {"TOkuForm", stOtherStrings, "cxDBVerticalGrid1ADRES.Properties.Caption", "Address", "Adres"},
    {"TOkuForm", stOtherStrings, "cxDBVerticalGrid1APARTMAN.Properties.Caption", "Apartment",
     "Apartman"},
    {"TOkuForm", stOtherStrings, "cxDBVerticalGrid1KAT.Properties.Caption", "Floor", "Kat"},
    {"TOkuForm", stOtherStrings, "cxDBVerticalGrid1DAIRE_NO.Properties.Caption", "Flat Number",
     "Daire No"},
    {"TOkuForm", stOtherStrings, "cxDBVerticalGrid1TEL1.Properties.Caption", "Phone 1",
     "Telefon-1"},
    {"TOkuForm", stOtherStrings, "cxDBVerticalGrid1TEL2.Properties.Caption", "Phone 2",
     "Telefon-2"},
    {"TOkuForm", stOtherStrings, "cxDBVerticalGrid1SAYAC_NO.Properties.Caption",
     "Meter Serial Number", "Sayaç Seri No"},
    {"TOkuForm", stOtherStrings, "cxDBVerticalGrid1Bakiye.Properties.Caption", "Balance", "Bakiye"},
    {"TOkuForm", stOtherStrings, "cxDBVerticalGrid1Carpan.Properties.Caption", "Current Coef",
     "Akım Çarpanı"},
    {"TOkuForm", stOtherStrings, "cxVerticalGrid1CategoryRow1.Properties.Caption", "Card Info",
     "Kart Bilgileri"},
    {"TOkuForm", stOtherStrings, "vgKontorRow.Properties.Caption", "Contour", "Kontör"},
    {"TOkuForm", stOtherStrings, "vgFaturaNoRow.Properties.Caption", "Invoice Number", "Fatura No"},
    {"TOkuForm", stOtherStrings, "vgT0Row.Properties.Caption", "T0", "T0"},
    {"TOkuForm", stOtherStrings, "vgT1Row.Properties.Caption", "T1", "T1"},
    {"TOkuForm", stOtherStrings, "vgT2Row.Properties.Caption", "T2", "T2"},
    {"TOkuForm", stOtherStrings, "vgT3Row.Properties.Caption", "T3", "T3"},
    {"TOkuForm", stOtherStrings, "vgT4Row.Properties.Caption", "T4", "T4"},
    {"TOkuForm", stOtherStrings, "vgTahsilatYeriRow.Properties.Caption", "Payment Place",
     "Tahsilat Yeri"},
    {"TOkuForm", stOtherStrings, "vgCokluTarifeRow.Properties.Caption", "Multiple Tariff",
     "Çoklu Tarife"},
    {"TOkuForm", stOtherStrings, "vgDusukAlarmRow.Properties.Caption", "Low Alarm", "Düşük Alarm"},
    {"TOkuForm", stOtherStrings, "vgTarifeYapisiRow.Properties.Caption", "Tariff Structure",
     "Tarife Yapısı"},
    {"TOkuForm", stOtherStrings, "vgYuklenmeTarihiRow.Properties.Caption", "Operation Date",
     "Yüklenme Tarihi"},
    {"TOkuForm", stStrings, "STEP_OPEN", "Opening the port...", "Port açılıyor..."},
    {"TOkuForm", stStrings, "STEP_DEVICE", "Looking for the loader device...",
     "Yükleme cihazı aranıyor..."},
    {"TOkuForm", stStrings, "STEP_CARD", "Looking for a card...", "Kart aranıyor..."},
    {"TOkuForm", stStrings, "STEP_READ", "Reading the card...", "Kart okunuyor..."},
    {"TOkuForm", stStrings, "STEP_WRITE", "Writing the card...", "Karta yazılıyor..."},
    {"TOkuForm", stStrings, "STEP_CHECK", "Checking the card...", "Kart kontrol ediliyor..."},
    {"TOkuForm", stStrings, "DEVICE_LOST",
     "The connection to the card loader on %s was lost. Check the cable and the device, then read "
     "the card to see what it holds.",
     "%s portundaki yükleme cihazıyla bağlantı koptu. Kabloyu ve cihazı kontrol edin, sonra kartta "
     "ne olduğunu görmek için kartı okutun."},

    {"TYukleForm", stStrings, "IDS_0", " Contour", " Kontör"},
    {"TYukleForm", stStrings, "IDS_1", "Are you sure to make card?",
     "Yükleme işlemini onaylıyor musunuz?"},
    {"TYukleForm", stStrings, "IDS_2", "Unable to reset loader device. Check serial port (6)",
     "Yükleme cihazı resetlenemiyor. Seri Portun doğru seçildiğinden ve cihazın hazır takılı ve "
     "çalışır halde olduğundan emin olun (6)"},
    {"TYukleForm", stStrings, "IDS_3", "Unable to find loader devece. Check serial port (1)",
     "Yükleme cihazı bulunamadı. Seri Portun doğru seçildiğinden ve cihazın hazır takılı ve "
     "çalışır halde olduğundan emin olun (1)"},
    {"TYukleForm", stStrings, "IDS_4",
     "Unable to find a Card on the loader device. Check teh card (2)",
     "Yükleme cihazı üzerinde kart yok. Kartı cihazın yükleme alanına yerleştirin (2)"},
    {"TYukleForm", stStrings, "IDS_5", "Unable to read serial number in the card (7)",
     "Yükleme cihazı üzerinde ki kartın Seri Numarası okunamadı (7)"},
    {"TYukleForm", stStrings, "IDS_6", "Date %s, for %s, %s (%s) TL is taken.",
     " %s tarihinde, %s karşılığı, %s (%s) TL tahsil edilmiştir."},
    {"TYukleForm", stStrings, "IDS_7", "Cash", "Peşin"},
    {"TYukleForm", stStrings, "IDS_8", "Credid Card", "Kredi Kartı"},
    {"TYukleForm", stStrings, "IDS_9", ": Invoice", ": Tahsilat Makbuzu"},
    {"TYukleForm", stStrings, "IDS_11", "Operation successfull (4)", "Yükleme işlemi başarılı (4)"},
    {"TYukleForm", stStrings, "IDS_12",
     "Operation is failed. Check serial port and the device (5) or please enter different contour "
     "amount . ",
     "Yükleme işlemi başarısız. Seri Portun doğru seçildiğinden ve cihazın hazır takılı ve çalışır "
     "halde olduğundan emin olun (5) ve ya kontör miktarını farklı belirtin ."},
    {"TYukleForm", stStrings, "IDS_13", "XXXXXX", "XXXXXX"},
    {"TYukleForm", stStrings, "IDS_14", "YNTM", "YNTM"},
    {"TYukleForm", stStrings, "IDS_15",
     "?!...    Operation is failed or WriteValue and ReadValue is different . Check serial port "
     "and the device (15) . ",
     "?!...    Yükleme işlemi başarısız ve ya yazılan ve okunan değer farklı . Seri Portun doğru "
     "seçildiğinden ve cihazın hazır takılı ve çalışır halde olduğundan emin olun (15) ."},
    {"TYukleForm", stStrings, "IDS_16", "The card will be reset",
     "Kontor İade edilecek ve kart sıfırlanacaktır ."},
    {"TYukleForm", stStrings, "IDS_17", "Date %s, for %s, %s (%s) TL is returned.",
     " %s tarihinde, %s karşılığı, %s (%s) TL iade edilmiştir."},
    {"TYukleForm", stStrings, "IDS_29", "Value to be set: ", "Yüklenecek Değer: "},
    {"TYukleForm", stStrings, "CUSTOMER_NAME", "Customer Name:", "Aranan Abone İsmi Girin:"},
    {"TYukleForm", stStrings, "METER_SERIAL_NUMBER",
     "Meter Serial Number:", "Aranan Sayaç Numarasını Girin:"},
    {"TYukleForm", stStrings, "KONTOR_NUMBER", "Contour Balance:", "Kontör Bakiyesi:"},
    {"TYukleForm", stStrings, "READ_ERROR", "The Card couldn't read (8)",
     "Kart okuma işlemi başarısız (8)"},
    {"TYukleForm", stStrings, "KONTOR_EXISTS",
     "The card already has %d Contour. After the loading, total contour will be %d, Do you accept "
     "that?",
     "Kart içerisinde %d Kontör var.  Yükleme sonrası toplam kontör %d olacak, kabul ediyor "
     "musunuz?"},
    // The loading form: its window, views, boxes and buttons.
    {"TYukleForm", stCaptions, "TYukleForm", "Loading Card", "Kart Yükleme Formu"},
    {"TYukleForm", stCaptions, "cxButton3", "Write to the Card", "Kart Yükle"},
    {"TYukleForm", stCaptions, "cxButton5", "Return", "İade"},
    {"TYukleForm", stCaptions, "cxButton4", "Read the Card", "Kart Oku"},
    {"TYukleForm", stCaptions, "cxButton1", "Print", "Yazdır"},
    {"TYukleForm", stCaptions, "cxButton2", "Cancel", "İptal"},
    {"TYukleForm", stHints, "IsimBulEdit", "Enter the name look for and press ENTER",
     "Aradığınız ismi yazıp ENTER a basın"},
    {"TYukleForm", stHints, "SeriNoBulEdit", "Enter the serial number look for and press ENTER",
     "Aradığınız Seri Numarasını yazıp ENTER a basın"},
    {"TYukleForm", stOtherStrings, "cxDBVerticalGrid1CategoryRow1.Properties.Caption",
     "Customer Info", "Abone Bilgileri"},
    {"TYukleForm", stOtherStrings, "cxDBVerticalGrid1ID.Properties.Caption", "Abone ID",
     "Abone ID"},
    {"TYukleForm", stOtherStrings, "cxDBVerticalGrid1ISIM.Properties.Caption", "Customer Name",
     "Abone İsmi"},
    {"TYukleForm", stOtherStrings, "cxDBVerticalGrid1ADRES.Properties.Caption", "Address", "Adres"},
    {"TYukleForm", stOtherStrings, "cxDBVerticalGrid1APARTMAN.Properties.Caption", "Apartment",
     "Apartman"},
    {"TYukleForm", stOtherStrings, "cxDBVerticalGrid1KAT.Properties.Caption", "Floor", "Kat"},
    {"TYukleForm", stOtherStrings, "cxDBVerticalGrid1DAIRE_NO.Properties.Caption", "Flat Number",
     "Daire No"},
    {"TYukleForm", stOtherStrings, "cxDBVerticalGrid1TEL1.Properties.Caption", "Phone 1",
     "Telefon-1"},
    {"TYukleForm", stOtherStrings, "cxDBVerticalGrid1TEL2.Properties.Caption", "Phone 2",
     "Telefon-2"},
    {"TYukleForm", stOtherStrings, "cxDBVerticalGrid1SAYAC_NO.Properties.Caption",
     "Meter Serial Number", "Sayaç Seri No"},
    {"TYukleForm", stOtherStrings, "cxDBVerticalGrid1BAKIYE.Properties.Caption", "Balance",
     "Bakiye"},
    {"TYukleForm", stOtherStrings, "cxDBVerticalGrid1CARPAN.Properties.Caption", "Current Coef",
     "Çarpan"},
    {"TYukleForm", stOtherStrings, "cxVerticalGrid1CategoryRow1.Properties.Caption",
     "Value to be set", "Yüklenecek Değer: "},
    {"TYukleForm", stOtherStrings, "vgKontorRow.Properties.Caption", "Contour", "Kontör"},
    {"TYukleForm", stOtherStrings, "vgFaturaNoRow.Properties.Caption", "Invoice Number",
     "Fatura No"},
    {"TYukleForm", stOtherStrings, "vgT0Row.Properties.Caption", "T0", "T0"},
    {"TYukleForm", stOtherStrings, "vgT1Row.Properties.Caption", "T1", "T1"},
    {"TYukleForm", stOtherStrings, "vgT2Row.Properties.Caption", "T2", "T2"},
    {"TYukleForm", stOtherStrings, "vgT3Row.Properties.Caption", "T3", "T3"},
    {"TYukleForm", stOtherStrings, "vgT4Row.Properties.Caption", "T4", "T4"},
    {"TYukleForm", stOtherStrings, "vgTahsilatYeriRow.Properties.Caption", "Payment Place",
     "Tahsilat Yeri"},
    {"TYukleForm", stOtherStrings, "vgCokluTarifeRow.Properties.Caption", "Multiple Tariff",
     "Çoklu Tarife"},
    {"TYukleForm", stOtherStrings, "vgDusukAlarmRow.Properties.Caption", "Low Alarm",
     "Düşük Alarm"},
    {"TYukleForm", stOtherStrings, "vgTarifeYapisiRow.Properties.Caption", "Tariff Structure",
     "Tarife Yapısı"},
    {"TYukleForm", stOtherStrings, "vgPesinOdeme.Properties.Caption", "Cash", "Peşin Ödeme"},
    {"TYukleForm", stStrings, "NO_SUBSCRIBER",
     "No subscriber is shown. Find the subscriber by name or meter serial number first.",
     "Gösterilen abone yok. Önce aboneyi ismiyle ya da sayaç seri numarasıyla bulun."},
    {"TYukleForm", stStrings, "BAD_METER_NO",
     "The subscriber's meter serial number \"%s\" is not a number. Nothing was written to the "
     "card; correct the number in the subscriber registry.",
     "Abonenin sayaç seri numarası \"%s\" bir sayı değil. Karta bir şey yazılmadı; numarayı abone "
     "kayıtlarında düzeltin."},
    {"TYukleForm", stStrings, "BAD_MULTIPLIER",
     "The subscriber's multiplier is \"%s\"; it must be 1 or more. Nothing was written to the "
     "card; correct it in the subscriber registry.",
     "Abonenin çarpanı \"%s\"; en az 1 olmalıdır. Karta bir şey yazılmadı; çarpanı abone "
     "kayıtlarında düzeltin."},
    {"TYukleForm", stStrings, "CREDIT_TOO_LARGE",
     "%s TL at a multiplier of %s buys %s units, but a card holds at most 65535 units. Nothing was "
     "written; load a smaller sum.",
     "%s TL, %s çarpanıyla %s kontör eder; bir kart ise en çok 65535 kontör taşır. Karta bir şey "
     "yazılmadı; daha küçük bir tutar yükleyin."},
    {"TYukleForm", stStrings, "CARD_CREDIT_TOO_LARGE",
     "The card already holds %s units; with %s more it would hold %s, but a card holds at most "
     "65535 units. Nothing was written; load a smaller sum.",
     "Kartta zaten %s kontör var; %s kontör daha yüklenirse %s olur, bir kart ise en çok 65535 "
     "kontör taşır. Karta bir şey yazılmadı; daha küçük bir tutar yükleyin."},
    {"TYukleForm", stStrings, "OTHER_CARD_LOAD",
     "The card on the device belongs to meter %0:s, not to this subscriber's meter %1:s. Load it "
     "for meter %1:s all the same?",
     "Cihazdaki kart %0:s numaralı sayaca ait, bu abonenin %1:s numaralı sayacına değil. Kart yine "
     "de %1:s numaralı sayaç için yüklensin mi?"},
    {"TYukleForm", stStrings, "OTHER_CARD_REFUND",
     "The card on the device belongs to meter %0:s, not to this subscriber's meter %1:s. Nothing "
     "was refunded; read the card to find its subscriber.",
     "Cihazdaki kart %0:s numaralı sayaca ait, bu abonenin %1:s numaralı sayacına değil. İade "
     "yapılmadı; kartın abonesini bulmak için kartı okutun."},
    {"TYukleForm", stStrings, "CHECK_READ_FAILED",
     "The card was written and the operation recorded, but reading the card back afterwards "
     "failed. Read the card to check what it holds.",
     "Kart yazıldı ve işlem kaydedildi, ancak kart ardından okunamadı. Kartta ne olduğunu görmek "
     "için kartı okutun."},
    {"TYukleForm", stStrings, "DB_NOT_STARTED",
     "The operation could not be stored in the database; nothing was written to the card.\n%s",
     "İşlem veritabanına kaydedilemedi; karta bir şey yazılmadı.\n%s"},
    {"TYukleForm", stStrings, "DB_NOT_RECORDED",
     "The card was written, but the operation could not be recorded.\n%0:s\nTry again? If not, the "
     "operation is kept as pending entry %1:s and offered again when the program starts.",
     "Kart yazıldı, ancak işlem kaydedilemedi.\n%0:s\nYeniden denensin mi? Denenmezse işlem %1:s "
     "numaralı bekleyen kayıt olarak saklanır ve program yeniden başladığında sorulur."},
    {"TYukleForm", stStrings, "PENDING_KEPT",
     "What the card holds after the failed write is not known. The operation is kept as pending "
     "entry %s, and nothing more is written to this card until it is settled: lay the card on the "
     "device and read it (\"Read the Card\"), or run the command again; the program settles the "
     "entry by the card first.",
     "Başarısız yazmadan sonra kartta ne olduğu bilinmiyor. İşlem %s numaralı bekleyen kayıt "
     "olarak saklandı ve bu kayıt sonuçlanana kadar karta başka bir şey yazılmaz: kartı cihaza "
     "koyup okutun (\"Kart Oku\") ya da komutu yeniden çalıştırın; program önce kaydı karta göre "
     "sonuçlandırır."},
    {"TYukleForm", stStrings, "DEVICE_LOST_PENDING",
     "The connection to the card loader on %0:s was lost while the card was being written. What "
     "the card holds now is not known: the operation is kept as pending entry %1:s, and nothing "
     "more is written to this card until it is settled. Check the cable and the device, then lay "
     "the card on it and read it (\"Read the Card\"): the program settles the entry by the card.",
     "Kart yazılırken %0:s portundaki yükleme cihazıyla bağlantı koptu. Kartta şimdi ne olduğu "
     "bilinmiyor: işlem %1:s numaralı bekleyen kayıt olarak saklandı ve bu kayıt sonuçlanana kadar "
     "karta başka bir şey yazılmaz. Kabloyu ve cihazı kontrol edin, sonra kartı cihaza koyup "
     "okutun (\"Kart Oku\"): program kaydı karta göre sonuçlandırır."},
    {"TYukleForm", stStrings, "DEVICE_LOST_AFTER_WRITE",
     "The card was written and the operation recorded, but the connection to the card loader on "
     "%s was lost afterwards. Check the cable and the device.",
     "Kart yazıldı ve işlem kaydedildi, ancak ardından %s portundaki yükleme cihazıyla bağlantı "
     "koptu. Kabloyu ve cihazı kontrol edin."},
    {"TYukleForm", stStrings, "RESTORE_OTHER_CARD",
     "The card on the device (serial %0:s) is not the card whose write failed (serial %1:s). "
     "Nothing was written. Lay the card of the failed write on the device to restore its credit.",
     "Cihazdaki kart (seri %0:s) yazması başarısız olan kart (seri %1:s) değil. Karta bir şey "
     "yazılmadı. Kontörünü geri yüklemek için yazması başarısız olan kartı cihaza koyun."},
    {"TYukleForm", stStrings, "NO_RIGHT_REFUND",
     "Only a supervisor or the site's administrator may refund a card. Nothing was written.",
     "Bir kartı yalnızca bir şef ya da site yöneticisi iade edebilir. Karta bir şey yazılmadı."},
    {"TYukleForm", stStrings, "NO_METER_NO",
     "The subscriber has no meter serial number. Nothing was written to the card; enter the "
     "number in the subscriber registry.",
     "Abonenin sayaç seri numarası yok. Karta bir şey yazılmadı; numarayı abone kayıtlarına "
     "girin."},
    {"TYukleForm", stStrings, "BAD_BALANCE",
     "The subscriber's past balance \"%s\" is not a whole number of lira, as balances and sums "
     "paid are. Nothing was written to the card; correct it in the subscriber registry.",
     "Abonenin geçmiş bakiyesi \"%s\", bakiyeler ve ödenen tutarlar gibi tam bir lira tutarı "
     "değil. Karta bir şey yazılmadı; bakiyeyi abone kayıtlarında düzeltin."},
    // %0:s: the row's caption; %1:s: what it holds; %2:s: one of the RANGE_ texts.
    {"TYukleForm", stStrings, "BAD_CARD_VALUE",
     "\"%0:s\" holds \"%1:s\"; it must be %2:s. Nothing was written to the card; correct the "
     "value.",
     "\"%0:s\" değeri \"%1:s\"; %2:s olmalıdır. Karta bir şey yazılmadı; değeri düzeltin."},
    {"TYukleForm", stStrings, "RANGE_SUM", "a whole number of lira from 0 to %s",
     "0 ile %s arasında tam bir lira tutarı"},
    {"TYukleForm", stStrings, "RANGE_TEXT",
     "at most %s characters the card can keep (letters, digits, blanks)",
     "kartın taşıyabileceği en çok %s karakter (harf, rakam, boşluk)"},
    {"TYukleForm", stStrings, "RANGE_PRICE",
     "a price from 0.00 to 655.35 with at most two decimals (empty: tariff unused)",
     "en çok iki ondalıklı, 0.00 ile 655.35 arasında bir fiyat (boş: tarife kullanılmıyor)"},
    {"TYukleForm", stStrings, "RANGE_WHOLE", "a whole number from %0:s to %1:s",
     "%0:s ile %1:s arasında bir tam sayı"},
    // A card with operations still pending. %0:s: entry; %1:s: date; %2:s: kind;
    // %3:s: subscriber; %4:s: meter; %5:s: sum in lira.
    {"TYukleForm", stStrings, "PENDING_LINE", "No %0:s, %1:s: %2:s, %3:s, meter %4:s, %5:s TL",
     "No %0:s, %1:s: %2:s, %3:s, sayaç %4:s, %5:s TL"},
    {"TYukleForm", stStrings, "PENDING_KIND_LOAD", "load", "yükleme"},
    {"TYukleForm", stStrings, "PENDING_KIND_REFUND", "refund", "iade"},
    {"TYukleForm", stStrings, "PENDING_BLOCKS",
     "This card or meter has an operation whose outcome is not known yet:\n%s\n\nNothing new is "
     "written to it until that is settled. The card on the device was read just now: settle the "
     "operation by it now?",
     "Bu kartın ya da sayacın sonucu henüz bilinmeyen bir işlemi var:\n%s\n\nBu sonuçlanana kadar "
     "karta yeni bir şey yazılmaz. Cihazdaki kart az önce okundu: işlem şimdi bu karta göre "
     "sonuçlandırılsın mı?"},
    {"TYukleForm", stStrings, "PENDING_RESULT_WRITTEN",
     "Pending operation %0:s: the card holds its credit; it is recorded as operation %1:s and its "
     "receipt saved.",
     "%0:s numaralı bekleyen işlem: kart bu işlemin kontörünü taşıyor; işlem %1:s numarasıyla "
     "kaydedildi ve makbuzu saklandı."},
    {"TYukleForm", stStrings, "PENDING_RESULT_NOT_WRITTEN",
     "Pending operation %s: the card was not written; the entry is removed and nothing is "
     "recorded.",
     "%s numaralı bekleyen işlem: karta yazılmamış; kayıt kaldırıldı, bir şey kaydedilmedi."},
    {"TYukleForm", stStrings, "PENDING_RESULT_UNKNOWN",
     "Pending operation %0:s: the card (%1:s units; %2:s before the operation, %3:s after it) "
     "cannot tell for certain whether it was written. The entry stays; a supervisor or the site's "
     "administrator decides it in the window \"Interrupted Operations\".",
     "%0:s numaralı bekleyen işlem: kart (%1:s kontör; işlemden önce %2:s, sonra %3:s) yazılıp "
     "yazılmadığını kesin olarak söyleyemiyor. Kayıt duruyor; bir şef ya da site yöneticisi "
     "\"Yarım Kalan İşlemler\" penceresinde karar verir."},
    {"TYukleForm", stStrings, "PENDING_RESULT_OTHER_CARD",
     "Pending operation %0:s was written to another card (serial %2:s), not to the card on the "
     "device (serial %1:s). Lay that card on the device and read it.",
     "%0:s numaralı bekleyen işlem başka bir karta (seri %2:s) yazılıyordu, cihazdaki karta (seri "
     "%1:s) değil. O kartı cihaza koyup okutun."},
    {"TYukleForm", stStrings, "PENDING_RESULT_ERROR", "Pending operation %0:s: %1:s",
     "%0:s numaralı bekleyen işlem: %1:s"},
    {"TYukleForm", stStrings, "PENDING_COMMAND_NOT_DONE",
     "The command you started was not carried out. Look at the card and start it again if it is "
     "still needed.",
     "Başlattığınız komut yapılmadı. Karta bakın ve hâlâ gerekiyorsa yeniden başlatın."},
    {"TYukleForm", stStrings, "RECEIPT_NOT_SAVED",
     "Operation %s is recorded, but its receipt could not be saved: %s\nMake the receipt again "
     "from the operations list.",
     "%s numaralı işlem kaydedildi, ancak makbuzu kaydedilemedi: %s\nMakbuzu işlem listesinden "
     "yeniden oluşturun."},
    {"TYukleForm", stStrings, "NOTHING_TO_PRINT",
     "There is no receipt to print yet: load or refund a card first.",
     "Yazdırılacak makbuz yok: önce bir kart yükleyin ya da iade yapın."},
    {"TYukleForm", stStrings, "PRINT_FAILED", "The receipt could not be printed: %s",
     "Makbuz yazdırılamadı: %s"},
    {"TYukleForm", stStrings, "DEVICE_LOST",
     "The connection to the card loader on %s was lost. Check the cable and the device, then read "
     "the card to see what it holds.",
     "%s portundaki yükleme cihazıyla bağlantı koptu. Kabloyu ve cihazı kontrol edin, sonra kartta "
     "ne olduğunu görmek için kartı okutun."},
    {"TYukleForm", stStrings, "RECEIPT_COPY", "COPY", "KOPYA"},
    {"TYukleForm", stStrings, "UNEXPECTED_ERROR", "The command stopped on an unexpected error: %s",
     "Komut beklenmeyen bir hata ile durdu: %s"},
    {"TYukleForm", stStrings, "STEP_OPEN", "Opening the port...", "Port açılıyor..."},
    {"TYukleForm", stStrings, "STEP_DEVICE", "Looking for the loader device...",
     "Yükleme cihazı aranıyor..."},
    {"TYukleForm", stStrings, "STEP_CARD", "Looking for a card...", "Kart aranıyor..."},
    {"TYukleForm", stStrings, "STEP_READ", "Reading the card...", "Kart okunuyor..."},
    {"TYukleForm", stStrings, "STEP_WRITE", "Writing the card...", "Karta yazılıyor..."},
    {"TYukleForm", stStrings, "STEP_CHECK", "Checking the card...", "Kart kontrol ediliyor..."},
    // Operations cut off between the card write and their row.
    {"TBekleyenForm", stCaptions, "TBekleyenForm", "Interrupted Operations",
     "Yarım Kalan İşlemler"},
    {"TBekleyenForm", stCaptions, "cxLabel1",
     "These operations were cut off while their card was being written. Lay each one's card on the "
     "device and press \"Read the Card and Settle\". Without the card, or when the card cannot "
     "tell, a supervisor or the site's administrator who knows what happened decides by hand, "
     "with a reason.",
     "Bu işlemler kart yazılırken yarıda kaldı. Her birinin kartını cihaza koyup \"Kartı Oku ve "
     "Sonuçlandır\" düğmesine basın. Kart yoksa ya da kart söyleyemiyorsa, ne olduğunu bilen bir "
     "şef ya da site yöneticisi gerekçesiyle elle karar verir."},
    {"TBekleyenForm", stCaptions, "cxButton1", "Read the Card and Settle",
     "Kartı Oku ve Sonuçlandır"},
    {"TBekleyenForm", stCaptions, "cxButton2", "Card Was Written: Record", "Kart Yazıldı: Kaydet"},
    {"TBekleyenForm", stCaptions, "cxButton3", "Card Was Not Written: Remove",
     "Kart Yazılmadı: Sil"},
    {"TBekleyenForm", stCaptions, "cxButton4", "Close", "Kapat"},
    {"TBekleyenForm", stCaptions, "cxGrid1No", "No", "No"},
    {"TBekleyenForm", stCaptions, "cxGrid1Kind", "Operation", "İşlem"},
    {"TBekleyenForm", stCaptions, "cxGrid1Date", "Date", "Tarih"},
    {"TBekleyenForm", stCaptions, "cxGrid1Name", "Customer Name", "Abone İsmi"},
    {"TBekleyenForm", stCaptions, "cxGrid1Meter", "Meter Serial Number", "Sayaç Seri No"},
    {"TBekleyenForm", stCaptions, "cxGrid1Credit", "Credit (before > after)",
     "Kontör (önce > sonra)"},
    {"TBekleyenForm", stCaptions, "cxGrid1Sum", "Sum (TL)", "Tutar (TL)"},
    {"TBekleyenForm", stStrings, "KIND_LOAD", "Load", "Yükleme"},
    {"TBekleyenForm", stStrings, "KIND_REFUND", "Refund", "İade"},
    {"TBekleyenForm", stStrings, "SETTLED_WRITTEN",
     "The card holds the credit of this operation: it is recorded as operation %s.",
     "Kart bu işlemin kontörünü taşıyor: işlem %s numarasıyla kaydedildi."},
    {"TBekleyenForm", stStrings, "SETTLED_NOT_WRITTEN",
     "The card holds its former credit: the operation was not written onto it and has been "
     "removed.",
     "Kartta eski kontör duruyor: işlem karta yazılmamış ve kaldırıldı."},
    {"TBekleyenForm", stStrings, "SETTLED_UNKNOWN",
     "The card (%s units; %s before this operation, %s after it) cannot tell for certain whether "
     "it was written. The entry stays: a supervisor or the site's administrator decides it by "
     "hand, with a reason.",
     "Kart (%s kontör; bu işlemden önce %s, sonra %s) yazılıp yazılmadığını kesin olarak "
     "söyleyemiyor. Kayıt duruyor: bir şef ya da site yöneticisi gerekçesiyle elle karar verir."},
    {"TBekleyenForm", stCaptions, "cxGrid1State", "State", "Durum"},
    {"TBekleyenForm", stStrings, "STATE_PENDING", "Not read yet", "Henüz okunmadı"},
    {"TBekleyenForm", stStrings, "STATE_UNKNOWN", "Card cannot tell", "Kart söyleyemiyor"},
    {"TBekleyenForm", stStrings, "NO_RIGHT_TO_DECIDE",
     "Only a supervisor or the site's administrator may decide an operation by hand.",
     "Bir işleme elle yalnızca bir şef ya da site yöneticisi karar verebilir."},
    {"TBekleyenForm", stStrings, "REASON_TITLE", "Reason for the decision", "Kararın gerekçesi"},
    {"TBekleyenForm", stStrings, "REASON_LABEL",
     "Why is pending operation %s decided by hand? The reason is stored with the decision.",
     "%s numaralı bekleyen işleme neden elle karar veriliyor? Gerekçe kararla birlikte saklanır."},
    {"TBekleyenForm", stStrings, "REASON_NEEDED",
     "A decision by hand needs a reason. Write why, or cancel.",
     "Elle verilen bir karar gerekçe ister. Nedenini yazın ya da vazgeçin."},
    {"TBekleyenForm", stStrings, "NONE_PENDING",
     "No operation is waiting: every card write has been recorded or settled.",
     "Bekleyen işlem yok: her kart yazması kaydedildi ya da sonuçlandırıldı."},
    {"TBekleyenForm", stStrings, "TOO_RECENT",
     "Pending operation %s was made less than two minutes ago: its card may still be being "
     "written at another desk. Read its card to settle it, or decide it by hand later.",
     "%s numaralı bekleyen işlem iki dakikadan kısa bir süre önce oluşturuldu: kartı başka bir "
     "masada hâlâ yazılıyor olabilir. Sonuçlandırmak için kartını okutun ya da elle daha sonra "
     "karar verin."},
    {"TBekleyenForm", stStrings, "SETTLED_OTHER_CARD",
     "The card on the device (serial %s) is not the card of this operation (serial %s). Lay the "
     "right card on the device.",
     "Cihazdaki kart (seri %s) bu işlemin kartı (seri %s) değil. Doğru kartı cihaza koyun."},
    {"TBekleyenForm", stStrings, "CONFIRM_RECORD",
     "Record pending operation %s as written onto its card? Do so only when you know that the card "
     "holds its credit.",
     "%s numaralı bekleyen işlem karta yazılmış olarak kaydedilsin mi? Bunu yalnızca kartın "
     "kontörü taşıdığını biliyorsanız yapın."},
    {"TBekleyenForm", stStrings, "CONFIRM_DISCARD",
     "Remove pending operation %s as not written onto its card? Do so only when you know that the "
     "card does not hold its credit.",
     "%s numaralı bekleyen işlem karta yazılmamış olarak kaldırılsın mı? Bunu yalnızca kartın "
     "kontörü taşımadığını biliyorsanız yapın."},
};
}  // namespace

// kRows sits in an unnamed namespace, so this span is the only way other files reach these rows.
// Its size is taken from the array, so a row added to kRows is counted without any change here.
// The span is a view: it points at kRows rather than copying it, which works because kRows has
// static storage and lasts for the whole program.
const std::span<const TextRow> kCardsTexts(kRows);
