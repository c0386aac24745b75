#include "rights.h"

TLevel LevelOf(int yetki) {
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
    return TLevel::Administrator;
}
