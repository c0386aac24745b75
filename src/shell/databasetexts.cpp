#include "databasetexts.h"

#include "texttable.h"

QString DatabaseFailureText(const DatabaseError& e) {
    const char* key = "DB_OTHER";
    switch (e.kind()) {
        case DatabaseError::Kind::Busy:
            key = "DB_BUSY";
            break;
        case DatabaseError::Kind::ReadOnly:
            key = "DB_READONLY";
            break;
        case DatabaseError::Kind::Full:
            key = "DB_FULL";
            break;
        case DatabaseError::Kind::Corrupt:
            key = "DB_CORRUPT";
            break;
        case DatabaseError::Kind::Missing:
            key = "DB_MISSING";
            break;
        case DatabaseError::Kind::Refused:
            key = "DB_REFUSED";
            break;
        case DatabaseError::Kind::Other:
            break;
    }
    return ActiveText(QStringLiteral("TDatabase"), TextSection::stStrings, QLatin1String(key)) +
           QLatin1Char('\n') + DatabaseDetailText(e);
}

QString DatabaseDetailText(const DatabaseError& e) {
    return FormatMessage(ActiveText(QStringLiteral("TDatabase"), TextSection::stStrings,
                                    QStringLiteral("DB_DETAIL")),
                         {e.text()});
}
