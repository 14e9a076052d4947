// Every document of the chat's fuzz corpus (the tests' documents, and each
// input the fuzz target found a fault with) through the received path: read,
// made into rows, measured, laid out and painted.
#include "chat/fuzz/ReceivedDocument.h"
#include "support/AppTest.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ReceivedDocumentTest : public testsupport::AppTest {};

TEST_F(ReceivedDocumentTest, EveryCorpusDocumentMakesBoundedRowsOrNone)
{
    const QDir corpus(QStringLiteral(SCHOOLHOME_CHAT_FUZZ_CORPUS));
    const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 30);
    int shown = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray document = f.readAll();
        for (const bool inGroup : {false, true}) {
            const QList<double> heights = chat::fuzz::showReceived(document, inGroup);
            for (double h : heights) {
                EXPECT_TRUE(std::isfinite(h));
                EXPECT_GT(h, 0);
                EXPECT_LT(h, 100000);
            }
            if (!heights.isEmpty())
                ++shown;
        }
    }
    EXPECT_GE(shown, names.size()) << "most seeds are documents that show";
}

} // namespace
