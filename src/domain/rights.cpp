/*
 * Maps an operator's authority number to one of three levels, maps each right to the lowest level
 * that holds it, and judges requested changes to the operators table. CheckOperatorChange first
 * counts the administrators in `all`, because a site with none enforces nothing. It then applies
 * its refusals in a fixed order, so the first rule broken is the one reported.
 */
#include "rights.h"

TLevel LevelOf(int yetki) {
    // The thresholds compare with >=, so 25 gives Supervisor, and 9 or a negative number gives
    // Clerk.
    if (yetki >= kAdministratorYetki) return TLevel::Administrator;
    if (yetki >= kSupervisorYetki) return TLevel::Supervisor;
    return TLevel::Clerk;
}

TLevel RequiredLevel(TRight right) {
    switch (right) {
        case TRight::LoadCard:
        case TRight::ReadCard:
        case TRight::PrintReceipt:
        case TRight::BrowseOperations:
        case TRight::RegisterSubscriber:
            return TLevel::Clerk;
        case TRight::Refund:
        case TRight::EditSubscriber:
        case TRight::DeleteSubscriber:
        case TRight::DecidePending:
            return TLevel::Supervisor;
        case TRight::ManageOperators:
        case TRight::ChoosePort:
        case TRight::ManageBackups:
        case TRight::ChangeSettings:
            return TLevel::Administrator;
    }
    // Reached only by a value outside the enumerators, which then requires the highest level.
    return TLevel::Administrator;
}

TOperatorRefusal CheckOperatorChange(const QString& actor, const QList<TOperatorLevel>& all,
                                     const TOperatorChange& change) {
    using R = TOperatorRefusal;
    using K = TOperatorChange::Kind;
    // Returns a pointer into `all`, valid while that list lives; with duplicate names the first
    // entry wins.
    const auto find = [&](const QString& name) -> const TOperatorLevel* {
        for (const TOperatorLevel& o : all)
            if (o.name == name) return &o;
        return nullptr;
    };
    int administrators = 0;
    for (const TOperatorLevel& o : all)
        if (LevelOf(o.yetki) == TLevel::Administrator) ++administrators;
    if (administrators == 0) return R::None;

    const TOperatorLevel* me = find(actor);
    if (!me) return R::NotAnOperator;
    const TOperatorLevel* target = find(change.target);
    // This test comes before the administrator test, so any listed operator, a clerk included, may
    // change their own password.
    if (change.kind == K::Password && change.target == actor) return R::None;
    if (LevelOf(me->yetki) != TLevel::Administrator) return R::NoRight;
    // Compares raw numbers, not levels: an administrator at 30 cannot change one at 35.
    if (change.kind != K::Add && target && target->yetki > me->yetki) return R::OperatorAbove;
    // Checked before AboveOwnLevel, so raising oneself is reported as OwnLevel rather than
    // AboveOwnLevel.
    if (change.kind == K::Level && change.target == actor && change.newYetki > me->yetki)
        return R::OwnLevel;
    if ((change.kind == K::Add || change.kind == K::Level) && change.newYetki > me->yetki)
        return R::AboveOwnLevel;
    const bool losesAdministrator =
        target && LevelOf(target->yetki) == TLevel::Administrator &&
        (change.kind == K::Remove ||
         (change.kind == K::Level && LevelOf(change.newYetki) != TLevel::Administrator));
    // Example: the only administrator demoting themselves to 25 is refused here.
    if (losesAdministrator && administrators == 1) return R::LastAdministrator;
    return R::None;
}
