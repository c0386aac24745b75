#pragma once

#include <QString>

// Operators' passwords are at most this many characters (checked before hashing).
inline constexpr int kMaxPasswordLength = 64;
// A new or changed password has at least this many characters; an older,
// shorter one still logs in and is asked to be changed.
inline constexpr int kMinPasswordLength = 8;

// A salted Argon2id hash (libsodium crypto_pwhash_str) of the password.
// Throws DatabaseError when the password is longer than kMaxPasswordLength.
QString HashPassword(const QString& plain);

// True when `plain` is the password of `hash`. Exact: case and blanks count.
bool VerifyPassword(const QString& hash, const QString& plain);
