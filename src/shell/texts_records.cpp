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
    // %d: the fewest characters a new password has.
    {"TKullanicilarForm", stStrings, "PASSWORD_TOO_SHORT",
     "The password is too short: a new password has at least %d characters.",
     "Şifre çok kısa: yeni bir şifre en az %d karakter olmalıdır."},
    {"TKullanicilarForm", stStrings, "WRONG_PASSWORD", "The present password is not the one given.",
     "Şu anki şifre verilen şifre değil."},
    {"TKullanicilarForm", stStrings, "NO_RIGHT",
     "Only the site's administrator (authority number 30 or more) manages the operators.",
     "Kullanıcıları yalnızca site yöneticisi (yetki numarası 30 ya da daha büyük) yönetir."},
    {"TKullanicilarForm", stStrings, "OWN_LEVEL", "Nobody may raise their own authority number.",
     "Kimse kendi yetki numarasını yükseltemez."},
    {"TKullanicilarForm", stStrings, "ABOVE_OWN_LEVEL",
     "Nobody may give an authority number above their own.",
     "Kimse kendi yetki numarasından yüksek bir yetki veremez."},
    // %s: the operator's name.
    {"TKullanicilarForm", stStrings, "OPERATOR_ABOVE",
     "\"%s\" has a higher authority number than yours and cannot be changed by you.",
     "\"%s\" sizden yüksek bir yetki numarasına sahip; onu siz değiştiremezsiniz."},
    {"TKullanicilarForm", stStrings, "LAST_ADMINISTRATOR",
     "\"%s\" is the site's last administrator: name another administrator first.",
     "\"%s\" sitenin son yöneticisidir: önce başka bir yönetici belirleyin."},
    {"TKullanicilarForm", stStrings, "LEVELS",
     "Authority numbers: below 20 clerk (loads, reads, prints, the operations list, registering "
     "subscribers); 20 to 29 supervisor (also refunds, changing and deleting subscribers, deciding "
     "interrupted operations); 30 and more administrator (everything, these operators and the "
     "port included).",
     "Yetki numaraları: 20'den küçük kasiyer (yükleme, okuma, yazdırma, işlem listesi, abone "
     "kaydı); 20 ile 29 arası şef (ayrıca iade, abone değiştirme ve silme, yarım kalan işlemlere "
     "karar); 30 ve üstü yönetici (her şey; bu kullanıcılar ve port da)."},
    {"TKullanicilarForm", stStrings, "NO_ADMINISTRATOR",
     "No operator is an administrator yet: until one is named (authority number 30), every "
     "operator may do everything.",
     "Henüz hiçbir kullanıcı yönetici değil: biri yönetici yapılana kadar (yetki numarası 30) her "
     "kullanıcı her şeyi yapabilir."},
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
    // An operator changes their own password.
    {"TSifreForm", stCaptions, "TSifreForm", "Change Password", "Şifre Değiştir"},
    {"TSifreForm", stCaptions, "cxLabel2", "Present password:", "Şu anki şifre:"},
    {"TSifreForm", stCaptions, "cxLabel3", "New password:", "Yeni şifre:"},
    {"TSifreForm", stCaptions, "cxLabel4", "New password (again):", "Yeni şifre (tekrar):"},
    {"TSifreForm", stCaptions, "cxButton1", "Save", "Kaydet"},
    {"TSifreForm", stCaptions, "cxButton2", "Cancel", "İptal"},
    // %0:s: the operator; %1:s, %2:s: the fewest and the most characters.
    {"TSifreForm", stStrings, "FOR_OPERATOR", "The password of %0:s: %1:s to %2:s characters.",
     "%0:s kullanıcısının şifresi: %1:s ile %2:s karakter arası."},
    {"TSifreForm", stStrings, "NOT_SAME",
     "The new password and its repetition differ. Type the new password twice alike.",
     "Yeni şifre ile tekrarı farklı. Yeni şifreyi iki kez aynı yazın."},
    {"TSifreForm", stStrings, "WRONG_PASSWORD",
     "The present password is wrong. The password was not changed.",
     "Şu anki şifre yanlış. Şifre değiştirilmedi."},
    {"TSifreForm", stStrings, "TOO_SHORT",
     "The new password is too short: it needs at least %s characters. The password was not "
     "changed.",
     "Yeni şifre çok kısa: en az %s karakter olmalıdır. Şifre değiştirilmedi."},
    {"TSifreForm", stStrings, "TOO_LONG",
     "The new password is too long: it may have at most %s characters. The password was not "
     "changed.",
     "Yeni şifre çok uzun: en çok %s karakter olabilir. Şifre değiştirilmedi."},
    {"TSifreForm", stStrings, "CHANGED", "Your password was changed.", "Şifreniz değiştirildi."},
};
}  // namespace

const std::span<const TextRow> kRecordsTexts(kRows);
