// libFuzzer entry: arbitrary bytes as a peer's chat message document, shown
// one-to-one and in a group. A row whose height is not a finite number within
// reach of a person's scrolling is a finding, as are crashes, hangs (-timeout)
// and memory that grows without bound (-rss_limit_mb).
#include "chat/fuzz/ReceivedDocument.h"
#include "platform/core/AppHome.h"

#include <QApplication>
#include <QFile>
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

//! The system's font configuration without its colour emoji font. Its
//! glyphs are PNG pictures that FreeType decodes again each time Qt lays a
//! line out (Qt 6.4 reloads a colour glyph for every advance): a text of
//! 2,000 emoji codes took 2 s an input under the sanitizers, and almost the
//! whole run went to zlib and libpng, none of it to the received path. Without
//! it emoji fall back to the plain fonts and the path's own code is reached
//! as before.
void useFontsWithoutColourEmoji(const QString& folder)
{
    if (qEnvironmentVariableIsSet("FONTCONFIG_FILE"))
        return;
    const QString path = folder + QStringLiteral("/fonts.conf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
               "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
               "  <selectfont><rejectfont><glob>*ColorEmoji*</glob></rejectfont></selectfont>\n"
               "</fontconfig>\n");
    file.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(path));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir home;
    platform::AppHome::setRoot(home.path());
    useFontsWithoutColourEmoji(home.path());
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
