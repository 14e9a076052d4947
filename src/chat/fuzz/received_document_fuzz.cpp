// libFuzzer entry: arbitrary bytes as a peer's chat message document, shown
// one-to-one and in a group. A row whose height is not a finite number within
// reach of a person's scrolling is a finding, as are crashes, hangs (-timeout)
// and memory that grows without bound (-rss_limit_mb).
#include "chat/fuzz/ReceivedDocument.h"
#include "platform/core/AppHome.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kMaxRowHeight = 100000;

void check(const QList<double>& heights)
{
    for (double h : heights)
        if (!std::isfinite(h) || h < 0 || h > kMaxRowHeight) {
            std::fprintf(stderr, "row height %g is out of bounds\n", h);
            std::abort();
        }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir home;
    platform::AppHome::setRoot(home.path());
    // Never destroyed: libFuzzer ends the process with exit(), and Qt's
    // libraries must not be torn down in the order of static destruction.
    new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray document(reinterpret_cast<const char*>(data), qsizetype(size));
    check(chat::fuzz::showReceived(document, false));
    check(chat::fuzz::showReceived(document, true));
    return 0;
}
