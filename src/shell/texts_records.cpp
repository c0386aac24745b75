#include "texttable_data.h"

namespace {
using enum TextSection;

// English, Turkish; the third column is empty throughout.
const TextRow kRows[] = {
    // The login dialog never switches language; its English texts are kept all the same.
    {"TUserForm", stCaptions, "TUserForm", "Choose the Operator", "Operatör Girişi"},
    {"TUserForm", stCaptions, "cxButton1", "&OK", "&Tamam"},

    // The site name label has no entry: it reads "Site İsmi:" in every language.
    {"TKullanicilarForm", stCaptions, "TKullanicilarForm", "Modify User", "Kullanıcı Düzenle"},
    {"TKullanicilarForm", stCaptions, "UserGridDBTableView1ISIM", "User Name", "Kullanıcı İsmi"},
    {"TKullanicilarForm", stCaptions, "UserGridDBTableView1SIFRE", "Password", "Şifresi"},
    {"TKullanicilarForm", stCaptions, "UserGridDBTableView1YETKI", "Authority Number", "Yetki No"},
    {"TKullanicilarForm", stCaptions, "cxButton1", "OK", "TAMAM"},
    // The grid's delete question; %1 is the operator's name.
    {"TKullanicilarForm", stStrings, "DELETE_RECORD", "Delete the operator \"%1\"?",
     "\"%1\" kullanıcısı silinsin mi?"},
};
}  // namespace

const std::span<const TextRow> kRecordsTexts(kRows);
