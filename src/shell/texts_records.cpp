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

    // Receipts that a session ended without closing never saved. %s: their
    // operation numbers.
    {"TMissingReceipts", stStrings, "ASK",
     "The program did not close normally last time, and the receipts of these operations "
     "were not saved:\n%s\n\nMake them now?",
     "Program geçen sefer düzgün kapanmadı ve şu işlemlerin makbuzları kaydedilmedi:\n%s\n\n"
     "Makbuzlar şimdi oluşturulsun mu?"},
    {"TMissingReceipts", stStrings, "DONE", "The receipts of operations %s were saved.",
     "%s numaralı işlemlerin makbuzları kaydedildi."},
    // %s: one line per receipt: the operation's number and why it failed.
    {"TMissingReceipts", stStrings, "FAILED",
     "These receipts could not be made; you will be asked again at the next start:\n%s",
     "Şu makbuzlar oluşturulamadı; bir sonraki açılışta yeniden sorulacak:\n%s"},
    // %0:s: the mark's file; %1:s: why it could not be written.
    {"TMissingReceipts", stStrings, "MARK_FAILED",
     "%0:s could not be written (%1:s). If the program does not close normally, receipts "
     "it could not save will not be named at the next start.",
     "%0:s yazılamadı (%1:s). Program düzgün kapanmazsa, kaydedemediği makbuzlar bir sonraki "
     "açılışta bildirilmeyecek."},

    // The site name label has no entry: it reads "Site İsmi:" in every language.
    {"TKullanicilarForm", stCaptions, "TKullanicilarForm", "Modify User", "Kullanıcı Düzenle"},
    {"TKullanicilarForm", stCaptions, "UserGridDBTableView1ISIM", "User Name", "Kullanıcı İsmi"},
    {"TKullanicilarForm", stCaptions, "UserGridDBTableView1SIFRE", "Password", "Şifresi"},
    {"TKullanicilarForm", stCaptions, "UserGridDBTableView1YETKI", "Authority Number", "Yetki No"},
    {"TKullanicilarForm", stCaptions, "cxButton1", "OK", "TAMAM"},
    // The grid's delete question; %1 is the operator's name.
    {"TKullanicilarForm", stStrings, "DELETE_RECORD", "Delete the operator \"%1\"?",
     "\"%1\" kullanıcısı silinsin mi?"},
    // Refused changes of the grid, each followed by the database's detail line.
    // %s: the name typed.
    {"TKullanicilarForm", stStrings, "NAME_TAKEN",
     "There is already an operator named \"%s\". Please choose another name.",
     "\"%s\" isimli bir kullanıcı zaten var. Lütfen başka bir isim seçin."},
    {"TKullanicilarForm", stStrings, "NAME_EMPTY", "An operator needs a name. Please type one.",
     "Kullanıcının bir ismi olmalıdır. Lütfen bir isim yazın."},
    // %s: the name typed; %d: the most characters a name may have.
    {"TKullanicilarForm", stStrings, "NAME_TOO_LONG",
     "The name \"%s\" is too long: an operator's name may have at most %d characters.",
     "\"%s\" ismi çok uzun: kullanıcı ismi en çok %d karakter olabilir."},
    // %d: the most characters a password may have.
    {"TKullanicilarForm", stStrings, "PASSWORD_TOO_LONG",
     "The password is too long: it may have at most %d characters.",
     "Şifre çok uzun: en çok %d karakter olabilir."},
    // %s: the operator's name.
    {"TKullanicilarForm", stStrings, "LAST_OPERATOR",
     "\"%s\" is the last operator and cannot be deleted: nobody could log in any more.",
     "\"%s\" son kullanıcıdır, silinemez: yoksa kimse giriş yapamaz."},
    {"TKullanicilarForm", stStrings, "NO_SUCH_OPERATOR",
     "The operator \"%s\" is no longer in the database. Close the window and open it again.",
     "\"%s\" kullanıcısı artık veritabanında yok. Pencereyi kapatıp yeniden açın."},
    // %s: the database's explanation (DatabaseFailureText).
    {"TKullanicilarForm", stStrings, "NOT_STORED", "The change was not stored.\n%s",
     "Değişiklik kaydedilmedi.\n%s"},
    // %s: the text typed; the old authority number stays.
    {"TKullanicilarForm", stStrings, "YETKI_INVALID",
     "\"%s\" is not an authority number. Please type a whole number from -2147483648 to "
     "2147483647; the old value is kept.",
     "\"%s\" bir yetki numarası değil. Lütfen -2147483648 ile 2147483647 arasında bir tam sayı "
     "yazın; eski değer korundu."},
};
}  // namespace

const std::span<const TextRow> kRecordsTexts(kRows);
