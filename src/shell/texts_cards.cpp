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
};
}  // namespace

const std::span<const TextRow> kCardsTexts(kRows);
