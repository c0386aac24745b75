#pragma once

#include <QString>

// Operators' passwords are at most this many characters (checked before hashing).
inline constexpr int kMaxPasswordLength = 10;

// A salted Argon2id hash (libsodium crypto_pwhash_str) of the password.
// Throws DatabaseError when the password is longer than kMaxPasswordLength.
QString HashPassword(const QString& plain);

// True when `plain` is the password of `hash`. Exact: case and blanks count.
bool VerifyPassword(const QString& hash, const QString& plain);
