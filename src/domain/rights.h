#pragma once

#include <QList>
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

// One operator as the rules below see it.
struct TOperatorLevel {
    QString name;
    int yetki = 0;
};

// A change of the operators table that `actor` asks for.
struct TOperatorChange {
    enum class Kind { Add, Rename, Password, Level, Remove } kind = Kind::Add;
    QString target;    // the operator changed; for Add, the new one's name
    int newYetki = 0;  // Add and Level: the level given
};

enum class TOperatorRefusal {
    None,
    NoRight,            // only an administrator manages operators
    NotAnOperator,      // the actor is no operator of the site
    OwnLevel,           // nobody raises their own level
    AboveOwnLevel,      // nobody gives a level above their own
    OperatorAbove,      // nobody changes an operator above them
    LastAdministrator,  // the last administrator stays one
};

// Whether `actor` may make `change` on a site whose operators are `all`.
// A site without an administrator keeps the old rule: anyone may do anything.
// An operator may always change their own password (the old one is asked
// where it is changed).
TOperatorRefusal CheckOperatorChange(const QString& actor, const QList<TOperatorLevel>& all,
                                     const TOperatorChange& change);
