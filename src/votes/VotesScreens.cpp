/*
 * Connects the vote screens to the rest of the app by registering a factory for each under a name.
 * A factory runs when its screen is opened, so registration itself creates no screens. The vote
 * detail is wired up twice, by name and through the hook for notices, because the notices also
 * pass a user group id.
 */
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

namespace {
//! The picker opened by name has no form behind it: what is picked, or the
//! cancel, closes it, as the new-vote form's picker closes.
class ClosingPickerDelegate : public PKRImagePickerControllerDelegate {
public:
    void pkrImagePickerController(PKRImagePickerController& picker, const QList<QVariantMap>&) override { close(picker); }
    void pkrImagePickerControllerDidCancel(PKRImagePickerController& picker) override { close(picker); }

private:
    // Dismissal goes through the presenting screen; a picker that wasn't presented has none and
    // stays as it is.
    static void close(PKRImagePickerController& picker)
    {
        if (ui::ViewController* from = picker.presentingViewController())
            from->dismissViewController(true);
    }
};
} // namespace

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
        // The picker gets a bare pointer, so the delegate must outlive it. One static instance
        // serves all pickers opened here, which works because it holds no state.
        static ClosingPickerDelegate closing;
        auto* picker = new PKRImagePickerController;
        picker->maximumImagesCount = 9;
        picker->setImagePickerDelegate(&closing);
        return picker;
    });
    // "vote:<vote id>" opens a vote as a voter, as a vote notice does.
    screens.registerScreen(QStringLiteral("vote"), [](const QString& voteId) {
        auto* detail = new MyVoteDetailViewController;
        detail->voteId = voteId;
        detail->isCanvote = true;
        return detail;
    });
    // Same detail as above plus the user group id. Set isCanvote in both places, or a vote would
    // open differently from a notice than by name.
    notices::voteDetailMaker() = [](const QString& voteId, const QString& usergroupid) -> ui::ViewController* {
        auto* detail = new MyVoteDetailViewController;
        detail->voteId = voteId;
        detail->usergroupid = usergroupid;
        detail->isCanvote = true;
        return detail;
    };
}

} // namespace votes
