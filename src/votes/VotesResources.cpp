/*
 * Registers the compiled-in votes resources on first use.
 */
#include "votes/VotesResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must not be used inside a namespace, hence this file-scope helper.
static void initVotesResources() { Q_INIT_RESOURCE(votes); }

namespace votes {

void loadResources()
{
    // A function-local static is initialised once, even with concurrent callers, so repeated calls
    // cost little.
    static const bool done = [] {
        initVotesResources();
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace votes
