// libFuzzer entry: arbitrary bytes as a server's reply body. The one-pass
// reader must give what QJsonDocument gives, or leave the text to it; a
// difference is a finding, as are crashes, hangs (-timeout) and memory that
// grows without bound (-rss_limit_mb).
#include "serverclient/fuzz/JsonTreeDifference.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString difference = serverclient::fuzz::differenceOf(body);
    if (!difference.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(difference));
        std::abort();
    }
    return 0;
}
