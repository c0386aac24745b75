#pragma once

#include <QString>

#include "databaseerror.h"

// A database failure as the clerk reads it, in the active language: what
// happened and what to do, then the database's own words as a detail line.
QString DatabaseFailureText(const DatabaseError& e);
