#include "texttable_data.h"

namespace {
using enum TextSection;

// English, Turkish; the third column is empty throughout.
const TextRow kRows[] = {
    {"TAboneForm", stCaptions, "TAboneForm", "Define new customer", "Yeni Abone Tanımlama Formu"},
    // The entry fields' labels, top to bottom.
    {"TAboneForm", stCaptions, "cxLabel1", "Customer Name:", "Müşteri Adı"},
    {"TAboneForm", stCaptions, "cxLabel2", "Apartment:", "Apartman"},
    {"TAboneForm", stCaptions, "cxLabel3", "Floor:", "Kat:"},
    {"TAboneForm", stCaptions, "cxLabel4", "Flat No:", "Daire No:"},
    {"TAboneForm", stCaptions, "cxLabel5", "Address:", "Adres:"},
    {"TAboneForm", stCaptions, "cxLabel6", "Phone# 1:", "Tel #1:"},
    {"TAboneForm", stCaptions, "cxLabel7", "Phone# 2:", "Tel #2:"},
    {"TAboneForm", stCaptions, "cxLabel8", "Meter Serial Number:", "Sayaç No"},
    {"TAboneForm", stCaptions, "cxLabel9", "Balance:", "Bakiye:"},
    {"TAboneForm", stCaptions, "cxLabel10", "Current Coef:", "Akım Çarpanı:"},
    {"TAboneForm", stCaptions, "cxButton1", "OK", "Tamam"},
    {"TAboneForm", stCaptions, "cxButton2", "Cancel", "İptal"},
    // The grid's captions.
    {"TAboneForm", stCaptions, "cxGrid1DBTableView1ISIM", "Name", "İsim"},
    {"TAboneForm", stCaptions, "cxGrid1DBTableView1ADRES", "Address", "Adres"},
    {"TAboneForm", stCaptions, "cxGrid1DBTableView1TEL1", "Phone# 1", "Tel #1"},
    {"TAboneForm", stCaptions, "cxGrid1DBTableView1TEL2", "Phone# 2", "Tel #2"},
    {"TAboneForm", stCaptions, "cxGrid1DBTableView1SAYAC_NO", "Meter Serial No", "Sayaç No"},
    {"TAboneForm", stCaptions, "cxGrid1DBTableView1APARTMAN", "Aparttment", "Apartman"},
    {"TAboneForm", stCaptions, "cxGrid1DBTableView1KAT", "Floor", "Kat"},
    {"TAboneForm", stCaptions, "cxGrid1DBTableView1DAIRE_NO", "Flat No:", "Daire"},
    {"TAboneForm", stCaptions, "cxGrid1DBTableView1BAKIYE", "Balance", "Bakiye"},
    {"TAboneForm", stCaptions, "cxGrid1DBTableView1CARPAN", "Current Coef", "Akım Çarpanı"},
    // %s: the database's explanation (DatabaseFailureText).
    {"TAboneForm", stStrings, "NOT_SAVED", "The customer was not saved.\n%s",
     "Abone kaydedilmedi.\n%s"},
    // %s: the meter serial number.
    {"TAboneForm", stStrings, "NOT_SAVED_DUPLICATE",
     "The customer was not saved: the meter serial number %s has been registered meanwhile. "
     "Please enter a different meter serial number.",
     "Abone kaydedilmedi: %s sayaç seri numarası bu arada kaydedilmiş. Lütfen farklı bir sayaç "
     "seri numarası giriniz."},
    {"TAboneForm", stStrings, "NOT_CHANGED", "The change was not stored.\n%s",
     "Değişiklik kaydedilmedi.\n%s"},
    {"TAboneForm", stStrings, "NOT_DELETED", "The customer was not deleted.\n%s",
     "Abone silinmedi.\n%s"},
    // Typed values refused, in the entry fields and in the grid. %0:s: the
    // field's caption; %1:s: what was typed.
    {"TAboneForm", stStrings, "BAD_METER",
     "%0:s: \"%1:s\" is not a meter serial number: it must be 1 to 8 digits (0-9). Nothing "
     "was stored.",
     "%0:s: \"%1:s\" bir sayaç seri numarası değil: 1 ile 8 arasında rakamdan (0-9) oluşmalıdır. "
     "Hiçbir şey kaydedilmedi."},
    // %2:s, %3:s: the smallest and the largest balance.
    {"TAboneForm", stStrings, "BAD_BALANCE",
     "%0:s: \"%1:s\" is not a balance: it must be a whole number of TL from %2:s to %3:s, as the "
     "sums paid are (no kuruş). Nothing was stored.",
     "%0:s: \"%1:s\" bir bakiye değil: ödenen tutarlar gibi %2:s ile %3:s arasında tam bir TL "
     "tutarı (kuruşsuz) olmalıdır. Hiçbir şey kaydedilmedi."},
    // %2:s, %3:s: the smallest and the largest multiplier.
    {"TAboneForm", stStrings, "BAD_MULTIPLIER",
     "%0:s: \"%1:s\" is not a multiplier: it must be a whole number from %2:s to %3:s. Nothing "
     "was stored.",
     "%0:s: \"%1:s\" bir çarpan değil: %2:s ile %3:s arasında bir tam sayı olmalıdır. Hiçbir şey "
     "kaydedilmedi."},
    // %1:s: the characters of the name typed; %2:s: the most it may have.
    {"TAboneForm", stStrings, "NAME_TOO_LONG",
     "%0:s: the name has %1:s characters; it may have at most %2:s. Nothing was stored.",
     "%0:s: isim %1:s karakter; en çok %2:s karakter olabilir. Hiçbir şey kaydedilmedi."},
    // %1:s: the text pasted; %2:s: the digits there is room for from the
    // cursor.
    {"TAboneForm", stStrings, "BAD_PHONE_PASTE",
     "%0:s: \"%1:s\" was not pasted: the field takes only the digits of a telephone number, as "
     "(0232) 555 12 34 (blanks, brackets, \"-\", \".\" and \"/\" between them are left out), "
     "and from the cursor it has room for %2:s more. Nothing was pasted.",
     "%0:s: \"%1:s\" yapıştırılmadı: bu alan yalnız (0232) 555 12 34 gibi bir telefon numarasının "
     "rakamlarını alır (aradaki boşluk, parantez, \"-\", \".\" ve \"/\" atlanır) ve imleçten "
     "sonra en çok %2:s rakama yer var. Hiçbir şey yapıştırılmadı."},
    // The grid's delete question: the customer's name, then the meter number.
    {"TAboneForm", stStrings, "DELETE_RECORD", "Delete the customer \"%s\" (meter %s)?",
     "\"%s\" abonesi (sayaç %s) silinsin mi?"},
    {"TAboneForm", stStrings, "NO_RIGHT_EDIT",
     "Only a supervisor or the site's administrator may change subscribers here; you may register "
     "new ones above.",
     "Aboneleri burada yalnızca bir şef ya da site yöneticisi değiştirebilir; siz yukarıda yeni "
     "abone kaydedebilirsiniz."},
    {"TAboneForm", stStrings, "NO_RIGHT_DELETE",
     "Only a supervisor or the site's administrator may delete a subscriber.",
     "Bir aboneyi yalnızca bir şef ya da site yöneticisi silebilir."},
};
}  // namespace

const std::span<const TextRow> kAboneTexts(kRows);
