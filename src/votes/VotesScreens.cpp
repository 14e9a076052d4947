#include "votes/VotesScreens.h"

#include "notices/NoticeSupport.h"
#include "shell/ShellScreens.h"
#include "votes/CreateNewVoteMemberViewController.h"
#include "votes/CreateNewVoteViewController.h"
#include "votes/MyVoteDetailViewController.h"
#include "votes/VoteListViewControllers.h"
#include "votes/VotePreviewViewController.h"
#include "votes/VotesResources.h"
#include "votes/picker/PKRImagePickerController.h"

namespace votes {

void registerScreens()
{
    loadResources();
    shell::ShellScreens& screens = shell::ShellScreens::shared();
    screens.registerScreen(QStringLiteral("投票调查"), [] { return new VotesListViewController; });
    screens.registerScreen(QStringLiteral("votes.mine"), [] { return new MyVoteViewController; });
    screens.registerScreen(QStringLiteral("votes.new"), [] { return new CreateNewVoteViewController; });
    screens.registerScreen(QStringLiteral("votes.preview"), [] { return new VotePreviewViewController; });
    screens.registerScreen(QStringLiteral("votes.recipients"), [] { return new CreateNewVoteMemberViewController; });
    screens.registerScreen(QStringLiteral("votes.schools"), [] { return new SelectSchoolViewController; });
    screens.registerScreen(QStringLiteral("votes.picker"), [] {
        auto* picker = new PKRImagePickerController;
        picker->maximumImagesCount = 9;
        return picker;
    });
    // "vote:<vote id>" opens a vote as a voter, as a vote notice does.
    screens.registerScreen(QStringLiteral("vote"), [](const QString& voteId) {
        auto* detail = new MyVoteDetailViewController;
        detail->voteId = voteId;
        detail->isCanvote = true;
        return detail;
    });
    notices::voteDetailMaker() = [](const QString& voteId, const QString& usergroupid) -> ui::ViewController* {
        auto* detail = new MyVoteDetailViewController;
        detail->voteId = voteId;
        detail->usergroupid = usergroupid;
        detail->isCanvote = true;
        return detail;
    };
}

} // namespace votes
