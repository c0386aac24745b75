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
    // The grid's delete question: the customer's name, then the meter number.
    {"TAboneForm", stStrings, "DELETE_RECORD", "Delete the customer \"%s\" (meter %s)?",
     "\"%s\" abonesi (sayaç %s) silinsin mi?"},
};
}  // namespace

const std::span<const TextRow> kAboneTexts(kRows);
