#pragma once

#include <QFileDevice>

// The database, its write-ahead files, its backups, the receipts and the
// exports hold subscribers' names, addresses and telephones and the
// operators' password hashes: they are for the site's own accounts only.

// Read and write for the owner and the owner's group, nothing for others.
inline constexpr QFileDevice::Permissions kPrivateFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
    QFileDevice::WriteGroup;

// Called first thing in each program's main(): every file the process
// creates from then on (SQLite's too) gets no access for others, folders
// likewise (files 0660, folders 0770 at most). The group keeps write access
// so that several clerks' accounts in one group share the site's files. On
// Windows the folder's access list decides; nothing is changed there.
void RestrictNewFilesToOwnerAndGroup();
