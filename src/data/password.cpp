/*
 * Hashes and checks operator passwords in libsodium's crypto_pwhash string format, starting the
 * library once per process before first use.
 */
#include "password.h"

#include <sodium.h>

#include <mutex>

#include "databaseerror.h"

static void initSodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A throw from the callable leaves the once_flag unset, so the next call tries sodium_init
        // again.
        if (sodium_init() < 0) throw DatabaseError(QStringLiteral("libsodium cannot start."));
    });
}

QString HashPassword(const QString& plain) {
    if (plain.size() > kMaxPasswordLength)
        throw DatabaseError(
            QStringLiteral("A password may have at most %1 characters.").arg(kMaxPasswordLength));
    initSodium();
    const QByteArray bytes = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), bytes.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DatabaseError(QStringLiteral("Out of memory while hashing the password."));
    // The encoded hash string is ASCII, so Latin-1 carries it unchanged to VerifyPassword.
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& hash, const QString& plain) {
    if (plain.size() > kMaxPasswordLength) return false;
    initSodium();
    const QByteArray h = hash.toLatin1();
    // An empty hash, or one too long for libsodium's fixed string size, is refused before being
    // read as a NUL-terminated string.
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES) return false;
    const QByteArray bytes = plain.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), bytes.constData(), bytes.size()) == 0;
}
