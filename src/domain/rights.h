#pragma once

#include <QString>

// What an operator may do, by the authority number (KULLANICILAR.YETKI).
// Three levels; a number between them counts as the level below it:
//   below 20  clerk ("Kasiyer"): loads, reads, prints, the operations list,
//             registering a subscriber
//   20 to 29  supervisor ("Şef"): also refunds, changing and deleting
//             subscribers, deciding a pending operation the card cannot tell
//   30 up     administrator ("Yönetici"): everything
// A site none of whose operators is an administrator yet keeps the rule it
// had before: every operator may do everything.
enum class TLevel { Clerk, Supervisor, Administrator };

inline constexpr int kClerkYetki = 10;
inline constexpr int kSupervisorYetki = 20;
inline constexpr int kAdministratorYetki = 30;

TLevel LevelOf(int yetki);

enum class TRight {
    LoadCard,
    ReadCard,
    PrintReceipt,
    BrowseOperations,
    RegisterSubscriber,
    Refund,
    EditSubscriber,
    DeleteSubscriber,
    DecidePending,
    ManageOperators,
    ChoosePort,
    ManageBackups,
    ChangeSettings,
};

// The lowest level that has the right.
TLevel RequiredLevel(TRight right);

// One operator's standing on a site.
struct TAccess {
    int yetki = 0;
    bool enforced = false;  // the site has an administrator
    bool allows(TRight right) const { return !enforced || LevelOf(yetki) >= RequiredLevel(right); }
};
