/*
 * Keeps one hide call in a function-local static; while it is empty, hiding does nothing, and
 * installing another swaps the old one out.
 */
#include "serverclient/http/ReplyHooks.h"

namespace serverclient {

namespace {
std::function<void()>& hideRef()
{
    static std::function<void()> hide;
    return hide;
}
} // namespace

void ReplyHooks::hideLoading()
{
    if (hideRef())
        hideRef()();
}

std::function<void()> ReplyHooks::setHideLoading(std::function<void()> hide)
{
    std::swap(hideRef(), hide);
    return hide;
}

} // namespace serverclient
