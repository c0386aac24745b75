/*
 * Defines the texts of the main window in English and Turkish, together with the tooltips of the
 * grids' record navigator and the database messages that any window may show. Each row is keyed by
 * its owner name, a section (captions, hints, dialog captions or strings) and a control or message
 * key. Some rows are meant to be combined. SETTING_REFUSED_LINE takes a SETTING_RANGE_* text as
 * its third argument, and SETTING_SHORTENED is a leading-space suffix for appending.
 * DB_DAMAGED_AT_START ends with BACKUPS or NO_BACKUPS. The short lowercase reasons after
 * SETTINGS_UNREADABLE and SETTINGS_NOT_OPENED each read as a clause that completes those two
 * messages. Plain %s takes one argument, while %0:s to %3:s are indexed and may repeat;
 * SETTING_RANGE_PORT uses %0:s and %1:s twice each. The two language hints for dxBarButton3 and
 * dxBarButton4 have an empty Turkish text.
 */
#include "texttable_data.h"

namespace {
using enum TextSection;

// English, Turkish; the third column is empty throughout.
const TextRow kRows[] = {
    {"TMainForm", stCaptions, "TMainForm", "ORVEXA Prepayment Meter Management Program v1.77",
     "ORVEXA Ön Ödemeli Sayaç Yönetim Programı v1.77"},
    {"TMainForm", stCaptions, "cxButton1", "Define Subscriber", "Abone Tanımla"},
    {"TMainForm", stCaptions, "cxButton4", "Read the Card", "Kart Oku"},
    {"TMainForm", stCaptions, "cxButton2", "Write to the Card", "Kart Yükle"},
    {"TMainForm", stCaptions, "cxButton3", "Current Account ", "Cari Hesap"},
    {"TMainForm", stCaptions, "dxBarManager1Bar1", "Main Menu", "Ana Menü"},
    {"TMainForm", stCaptions, "dxBarSubItem1", "System", "Sistem"},
    {"TMainForm", stCaptions, "dxBarButton1", "Com Port Settings", "Com Port Seçimi"},
    {"TMainForm", stCaptions, "dxBarButton2", "User Settings", "Kullanıcı Tanımları"},
    {"TMainForm", stCaptions, "dxBarButton5", "Interrupted Operations", "Yarım Kalan İşlemler"},
    {"TMainForm", stCaptions, "dxBarButton6", "Change Password", "Şifre Değiştir"},
    {"TMainForm", stStrings, "ONLY_ADMINISTRATOR",
     "Only the site's administrator may use this command.",
     "Bu komutu yalnızca site yöneticisi kullanabilir."},
    {"TMainForm", stCaptions, "dxBarSubItem2", "Language", "Dil Seçimi"},
    {"TMainForm", stCaptions, "dxBarButton3", "Turkish", "Türkçe"},
    {"TMainForm", stCaptions, "dxBarButton4", "English", "İngilizce"},
    {"TMainForm", stHints, "dxBarButton1", "Choose COM Port", "Com Port Seçimi"},
    {"TMainForm", stHints, "dxBarButton2", "User definition", "Kullanıcı Tanımları"},
    {"TMainForm", stHints, "dxBarButton5", "Operations whose card write was cut off",
     "Kart yazması yarıda kalan işlemler"},
    {"TMainForm", stHints, "dxBarButton6", "Change your own password",
     "Kendi şifrenizi değiştirin"},
    {"TMainForm", stHints, "dxBarButton3", "Turkish", ""},
    {"TMainForm", stHints, "dxBarButton4", "English", ""},
    {"TMainForm", stDlgsCaptions, "Warning", "Warning", "Uyarı"},
    {"TMainForm", stDlgsCaptions, "Error", "Error", "Hata"},
    {"TMainForm", stDlgsCaptions, "Information", "Information", "Bilgi"},
    {"TMainForm", stDlgsCaptions, "Confirm", "Confirm", "Onay"},
    {"TMainForm", stDlgsCaptions, "Yes", "&Yes", "&Evet"},
    {"TMainForm", stDlgsCaptions, "No", "&No", "&Hayır"},
    {"TMainForm", stDlgsCaptions, "OK", "OK", "TAMAM"},
    {"TMainForm", stDlgsCaptions, "Cancel", "Cancel", "İptal"},
    {"TMainForm", stDlgsCaptions, "Abort", "&Abort", "&Durdur"},
    {"TMainForm", stDlgsCaptions, "Retry", "&Retry", "&Yeniden Dene"},
    {"TMainForm", stDlgsCaptions, "Ignore", "&Ignore", "%Gözardı et"},
    {"TMainForm", stDlgsCaptions, "All", "&All", "&Tümü"},
    {"TMainForm", stDlgsCaptions, "No To All", "N&o to All", "Tümü&ne Hayır"},
    {"TMainForm", stDlgsCaptions, "Yes To All", "Yes to &All", "Tümüne E&vet"},
    {"TMainForm", stDlgsCaptions, "Help", "&Help", "&Yardım"},
    {"TMainForm", stStrings, "BACKUP_FAILED",
     "The daily backup of the database could not be made. The program closes all the same; "
     "tell the site's administrator.",
     "Veritabanının günlük yedeği alınamadı. Program yine de kapanıyor; site yöneticisine "
     "bildirin."},
    // Why the daily backup failed, after BACKUP_FAILED. %s: the backup folder.
    {"TMainForm", stStrings, "BACKUP_BUSY",
     "Another program holds the database file, so it could not be copied. Close that program; "
     "the backup is made when ORVEXA next closes.",
     "Veritabanı dosyasını başka bir program tutuyor, bu yüzden kopyalanamadı. O programı "
     "kapatın; yedek ORVEXA bir sonraki kapanışında alınır."},
    {"TMainForm", stStrings, "BACKUP_FULL",
     "The disk is full. Make room on it; the backup is made when ORVEXA next closes.",
     "Disk dolu. Diskte yer açın; yedek ORVEXA bir sonraki kapanışında alınır."},
    {"TMainForm", stStrings, "BACKUP_READONLY",
     "The backup folder %s, or the database's folder, cannot be written. Both must be writable "
     "for this user; ask the site's administrator.",
     "%s yedek klasörüne ya da veritabanının klasörüne yazılamıyor. İkisi de bu kullanıcı için "
     "yazılabilir olmalıdır; site yöneticisine başvurun."},
    // Values of the settings file refused at start-up. %s: the settings file.
    {"TMainForm", stStrings, "SETTINGS_REFUSED",
     "Some values in the settings file %s cannot be used. Each was refused and its default is "
     "used in this run; the file keeps those lines as they are unless the setting is changed in "
     "the program.",
     "%s ayar dosyasındaki bazı değerler kullanılamıyor. Her biri reddedildi ve bu çalışmada "
     "yerine varsayılanı kullanılıyor; ayar programda değiştirilmedikçe dosyadaki o satırlar "
     "olduğu gibi kalır."},
    // %0:s: the key; %1:s: the value found; %2:s: what the key allows
    // (SETTING_RANGE_*); %3:s: the default used.
    {"TMainForm", stStrings, "SETTING_REFUSED_LINE",
     "%0:s = %1:s: allowed is %2:s; the default %3:s is used.",
     "%0:s = %1:s: izin verilen %2:s; varsayılan %3:s kullanılıyor."},
    {"TMainForm", stStrings, "SETTING_SHORTENED", " (%s characters, shortened here)",
     " (%s karakter, burada kısaltıldı)"},
    {"TMainForm", stStrings, "SETTING_RANGE_PORT",
     "a port number from %0:s to %1:s (COM%0:s to COM%1:s)",
     "%0:s ile %1:s arasında bir port numarası (COM%0:s - COM%1:s)"},
    {"TMainForm", stStrings, "SETTING_RANGE_WHOLE", "a whole number from %0:s to %1:s",
     "%0:s ile %1:s arasında bir tam sayı"},
    {"TMainForm", stStrings, "SETTING_RANGE_ONOFF", "0 (off) or 1 (on)",
     "0 (kapalı) ya da 1 (açık)"},
    {"TMainForm", stStrings, "SETTING_RANGE_PRICE",
     "a price from %0:s to %1:s with at most two decimals after a \".\"",
     "%0:s ile %1:s arasında, \".\" ardından en çok iki ondalık basamaklı bir fiyat"},
    {"TMainForm", stStrings, "SETTING_RANGE_CARD_TEXT",
     "a text of at most %s characters, each one of the card's Turkish code page (Windows-1254)",
     "her karakteri kartın Türkçe kod sayfasında (Windows-1254) bulunan, en çok %s karakterlik "
     "bir metin"},
    {"TMainForm", stStrings, "SETTING_RANGE_TEXT", "a text of at most %s characters",
     "en çok %s karakterlik bir metin"},
    // %0:s: the settings file; %1:s: why it cannot be read.
    {"TMainForm", stStrings, "SETTINGS_UNREADABLE",
     "The settings file %0:s cannot be read: %1:s. The program runs on its default settings and "
     "leaves the file as it is: it does not write the file when it closes, so settings changed "
     "in this run are not kept. Save the file as UTF-8, or as UTF-16 with a byte-order mark, to "
     "use it again.",
     "%0:s ayar dosyası okunamıyor: %1:s. Program varsayılan ayarlarla çalışıyor ve dosyaya "
     "dokunmuyor: kapanırken dosyayı yazmıyor, bu yüzden bu çalışmada değiştirilen ayarlar "
     "saklanmıyor. Dosyayı yeniden kullanmak için UTF-8 ya da bayt sırası işaretli UTF-16 "
     "olarak kaydedin."},
    {"TMainForm", stStrings, "SETTINGS_UTF32", "it is written in UTF-32",
     "dosya UTF-32 ile yazılmış"},
    {"TMainForm", stStrings, "SETTINGS_WIDE_NO_BOM",
     "it is written in UTF-16 or UTF-32 without a byte-order mark",
     "dosya bayt sırası işareti olmadan UTF-16 ya da UTF-32 ile yazılmış"},
    {"TMainForm", stStrings, "SETTINGS_BROKEN_UTF16",
     "it begins with the byte-order mark of UTF-16, but its bytes are not valid UTF-16",
     "dosya UTF-16 bayt sırası işaretiyle başlıyor ama baytları geçerli UTF-16 değil"},
    // %0:s: the settings file; %1:s: why it cannot be opened or read.
    {"TMainForm", stStrings, "SETTINGS_NOT_OPENED",
     "The settings file %0:s cannot be read: %1:s. The program runs on its default settings and "
     "leaves the file as it is: it does not write the file when it closes, so settings changed "
     "in this run are not kept. Ask the site's administrator to make it a file that this user "
     "can read and write, then start the program again.",
     "%0:s ayar dosyası okunamıyor: %1:s. Program varsayılan ayarlarla çalışıyor ve dosyaya "
     "dokunmuyor: kapanırken dosyayı yazmıyor, bu yüzden bu çalışmada değiştirilen ayarlar "
     "saklanmıyor. Site yöneticisinden onu bu kullanıcının okuyup yazabileceği bir dosya "
     "yapmasını isteyin, sonra programı yeniden başlatın."},
    {"TMainForm", stStrings, "SETTINGS_FOLDER", "a folder stands where the file should be",
     "dosyanın yerinde bir klasör var"},
    {"TMainForm", stStrings, "SETTINGS_NOT_A_FILE",
     "what stands there is no ordinary file (a device or a pipe)",
     "orada sıradan bir dosya değil, bir aygıt ya da boru var"},
    {"TMainForm", stStrings, "SETTINGS_NO_ACCESS", "this user may not read it",
     "bu kullanıcının onu okuma izni yok"},
    // %s: the system's words.
    {"TMainForm", stStrings, "SETTINGS_READ_FAILED", "reading it failed (%s)",
     "okunması başarısız oldu (%s)"},
    // The record navigator of the grids (button tooltips).
    {"TNavigator", stHints, "First", "First record", "İlk kayıt"},
    {"TNavigator", stHints, "PriorPage", "Previous page", "Önceki sayfa"},
    {"TNavigator", stHints, "Prior", "Previous record", "Önceki kayıt"},
    {"TNavigator", stHints, "Next", "Next record", "Sonraki kayıt"},
    {"TNavigator", stHints, "NextPage", "Next page", "Sonraki sayfa"},
    {"TNavigator", stHints, "Last", "Last record", "Son kayıt"},
    // Database failures, for every window that stores or reads rows.
    {"TDatabase", stStrings, "DB_BUSY",
     "The database is in use by another program. Close that program or wait a moment, then try "
     "again.",
     "Veritabanı başka bir program tarafından kullanılıyor. O programı kapatın ya da biraz "
     "bekleyin, sonra yeniden deneyin."},
    {"TDatabase", stStrings, "DB_READONLY",
     "The database file cannot be written. The file and its folder must be writable for this user; "
     "ask the site's administrator.",
     "Veritabanı dosyasına yazılamıyor. Dosya ve klasörü bu kullanıcı için yazılabilir olmalıdır; "
     "site yöneticisine başvurun."},
    {"TDatabase", stStrings, "DB_FULL",
     "The disk that holds the database is full. Make room on it, then try again.",
     "Veritabanının bulunduğu disk dolu. Diskte yer açın, sonra yeniden deneyin."},
    {"TDatabase", stStrings, "DB_CORRUPT",
     "The database file is damaged. Ask the site's administrator to restore it from a backup.",
     "Veritabanı dosyası bozuk. Site yöneticisinden yedekten geri yüklemesini isteyin."},
    {"TDatabase", stStrings, "DB_MISSING",
     "The database file is missing or cannot be opened. Ask the site's administrator.",
     "Veritabanı dosyası yok ya da açılamıyor. Site yöneticisine başvurun."},
    {"TDatabase", stStrings, "DB_REFUSED", "The database refused the values.",
     "Veritabanı değerleri kabul etmedi."},
    {"TDatabase", stStrings, "DB_NEWER",
     "The database file was made by a newer version of ORVEXA. Use that version, or ask the "
     "site's administrator.",
     "Veritabanı dosyası ORVEXA'nın daha yeni bir sürümüyle oluşturulmuş. O sürümü kullanın ya "
     "da site yöneticisine başvurun."},
    {"TDatabase", stStrings, "DB_SERVER",
     "The database server cannot be reached, or it does not let this desk in. Check that the "
     "server is running, that this computer reaches it over the network, and that the desk's "
     "account may log in (its password in the server's password file, ~/.pgpass).",
     "Veritabanı sunucusuna ulaşılamıyor ya da sunucu bu masayı kabul etmiyor. Sunucunun "
     "çalıştığını, bu bilgisayarın ağ üzerinden ona ulaştığını ve masanın hesabının giriş "
     "yapabildiğini (şifresi sunucu şifre dosyasında, ~/.pgpass) denetleyin."},
    // The [Database] section of the settings file. %0:s: the port as written;
    // %1:s, %s: the settings file.
    {"TDatabase", stStrings, "SITE_PORT",
     "The settings give the database server's port as \"%0:s\"; a port is a number from 1 to "
     "65535. Correct it in section [Database] of %1:s.",
     "Ayarlar veritabanı sunucusunun portunu \"%0:s\" olarak veriyor; port 1 ile 65535 arasında "
     "bir sayıdır. %1:s dosyasının [Database] bölümünde düzeltin."},
    {"TDatabase", stStrings, "SITE_PASSWORD",
     "Section [Database] of %s holds a password. A password is never kept in the settings: "
     "remove that line and put the password in the server's password file (~/.pgpass) of each "
     "desk's account.",
     "%s dosyasının [Database] bölümünde bir şifre var. Şifre ayarlarda tutulmaz: o satırı "
     "silin ve şifreyi her masanın hesabındaki sunucu şifre dosyasına (~/.pgpass) yazın."},
    {"TDatabase", stStrings, "DB_FORBIDDEN",
     "You have no right to do this. Ask an operator whose authority allows it (a supervisor or "
     "the site's administrator).",
     "Bunu yapma yetkiniz yok. Yetkisi olan bir operatöre (bir şefe ya da site yöneticisine) "
     "başvurun."},
    {"TDatabase", stStrings, "DB_OTHER", "The database reported an error.",
     "Veritabanı bir hata bildirdi."},
    {"TDatabase", stStrings, "DB_DETAIL", "Detail: %s", "Ayrıntı: %s"},
    // At start-up. %0:s: the database file; %1:s: what SQLite found; %2:s:
    // the backups (BACKUPS or NO_BACKUPS).
    {"TDatabase", stStrings, "DB_DAMAGED_AT_START",
     "The database file %0:s is damaged:\n%1:s\n\nThe program does not open it, so that nothing "
     "is written into a damaged file. Keep the damaged file, restore the newest sound backup (see "
     "the README: restoring a backup) and start the program again.\n%2:s",
     "%0:s veritabanı dosyası bozuk:\n%1:s\n\nBozuk dosyaya bir şey yazılmasın diye program "
     "onu açmıyor. Bozuk dosyayı saklayın, en yeni sağlam yedeği geri yükleyin (README: yedekten "
     "geri yükleme) ve programı yeniden başlatın.\n%2:s"},
    {"TDatabase", stStrings, "BACKUPS", "Backups, newest first:\n%s",
     "Yedekler, en yenisi önce:\n%s"},
    {"TDatabase", stStrings, "NO_BACKUPS", "There is no backup in %s.", "%s klasöründe yedek yok."},
    // %s: the missing font files.
    {"TDatabase", stStrings, "FONTS_MISSING",
     "The receipt font (Liberation Sans) is not installed:\n%s\nReceipts will be printed in "
     "another font that does not fit their cells. Ask the site's administrator to install the "
     "package fonts-liberation2.",
     "Makbuz yazı tipi (Liberation Sans) kurulu değil:\n%s\nMakbuzlar hücrelerine sığmayan başka "
     "bir yazı tipiyle basılacak. Site yöneticisinden fonts-liberation2 paketini kurmasını "
     "isteyin."},
};
}  // namespace

// Publishes the whole table as one read-only view. The span only records the address of kRows and
// the element count deduced from its bound, so adding or removing a row needs no other change
// here. The array lives for the whole program, so the view never dangles. Rows owned by TNavigator
// and TDatabase come through this same span, so a row's first field, not the span it came from,
// tells which window or component it belongs to. Keys repeat across sections, such as dxBarButton1
// as a caption and as a hint, so the section is part of what identifies a row.
const std::span<const TextRow> kMainFormTexts(kRows);
