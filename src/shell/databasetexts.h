#pragma once

#include <QString>

#include "databaseerror.h"

// A database failure as the clerk reads it, in the active language: what
// happened and what to do, then the database's own words as a detail line.
QString DatabaseFailureText(const DatabaseError& e);
// The database's own words as the detail line ("Detail: ..."), in the active
// language: for a window that says what happened in words of its own.
QString DatabaseDetailText(const DatabaseError& e);
