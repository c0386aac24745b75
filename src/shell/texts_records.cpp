#include "texttable_data.h"

namespace {
using enum TextSection;

// English, Turkish; the third column is empty throughout.
const TextRow kRows[] = {
    // The login dialog never switches language; its English texts are kept all the same.
    {"TUserForm", stCaptions, "TUserForm", "Choose the Operator", "Operatör Girişi"},
    {"TUserForm", stCaptions, "cxButton1", "&OK", "&Tamam"},
    // %s: the database's explanation (DatabaseFailureText).
    {"TUserForm", stStrings, "NO_OPERATORS",
     "The operators could not be read, so nobody can log in.\n%s",
     "Operatörler okunamadı; giriş yapılamıyor.\n%s"},
    // %0:s: the operator; %1:s: the database's explanation.
    {"TUserForm", stStrings, "NO_PASSWORD",
     "The password of %0:s could not be read, so %0:s cannot log in now.\n%1:s",
     "%0:s operatörünün şifresi okunamadı; şu an giriş yapılamıyor.\n%1:s"},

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
