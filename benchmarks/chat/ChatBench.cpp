// Emoji code conversion and text bubble heights, each beside its baseline
// (a plain copy of the text; Qt's own text layout of the same texts); the
// conversation's figures are in ConversationBench.cpp.
#include "chat/ChatTextBubble.h"
#include "chat/Emoji.h"
#include "ConversationBench.h"
#include "platform/core/Log.h"
#include "platform/ui/TextLayout.h"

#include <QApplication>
#include <QTextLayout>

#include <benchmark/benchmark.h>

namespace {

QString mixedText(int bytes)
{
    const QStringList emoji = chat::Emoji::allEmoji();
    QString s;
    int i = 0;
    while (s.toUtf8().size() < bytes) {
        s += QStringLiteral("家长会下午三点 see www.example.com ");
        s += emoji[i++ % emoji.size()];
        s += QStringLiteral("[(D)] ");
    }
    return s;
}

void BM_EmojiToCodes100k(benchmark::State& state)
{
    const QString text = mixedText(100 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(chat::ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(text));
}
BENCHMARK(BM_EmojiToCodes100k)->Unit(benchmark::kMillisecond);

void BM_CodesToEmoji100k(benchmark::State& state)
{
    const QString text = chat::ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(mixedText(100 * 1024));
    for (auto _ : state)
        benchmark::DoNotOptimize(chat::ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(text));
}
BENCHMARK(BM_CodesToEmoji100k)->Unit(benchmark::kMillisecond);

void BM_BaselineCopy100k(benchmark::State& state)
{
    const QString text = mixedText(100 * 1024);
    for (auto _ : state) {
        QString copy(text.constData(), text.size());
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_BaselineCopy100k)->Unit(benchmark::kMillisecond);

QList<chat::MessageModel> textModels(int n)
{
    QList<chat::MessageModel> models;
    for (int i = 0; i < n; ++i) {
        chat::MessageModel m;
        m.type = chat::kBodyText;
        m.isSender = i % 2;
        m.content = QStringLiteral("第%1条消息 明天上午九点在学校操场集合，请带好水杯 www.example.com/%1").arg(i).left(10 + i % 40);
        models << m;
    }
    return models;
}

// The first measurement of each text (a chat opened for the first time).
void BM_TextBubbleHeights1000(benchmark::State& state)
{
    const auto models = textModels(1000);
    for (auto _ : state) {
        state.PauseTiming();
        ui::TextLayout::clearMeasureCache();
        state.ResumeTiming();
        for (const auto& m : models)
            benchmark::DoNotOptimize(chat::TSChatTextBubbleView::heightForBubbleWithObject(m));
    }
}
BENCHMARK(BM_TextBubbleHeights1000)->Unit(benchmark::kMillisecond);

// The same heights asked again, as every reload of the table does.
void BM_TextBubbleHeightsAgain1000(benchmark::State& state)
{
    const auto models = textModels(1000);
    for (const auto& m : models)
        chat::TSChatTextBubbleView::heightForBubbleWithObject(m);
    for (auto _ : state)
        for (const auto& m : models)
            benchmark::DoNotOptimize(chat::TSChatTextBubbleView::heightForBubbleWithObject(m));
}
BENCHMARK(BM_TextBubbleHeightsAgain1000)->Unit(benchmark::kMillisecond);

// The baseline: Qt's own text layout shaping and wrapping the same texts at the
// same width (no grapheme rule, no line pitch).
void BM_BaselineQtTextLayout1000(benchmark::State& state)
{
    const auto models = textModels(1000);
    const QFont font = chat::TSChatTextBubbleView::textLabelFont();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    for (auto _ : state)
        for (const auto& m : models) {
            QTextLayout layout(m.content, font);
            layout.setTextOption(option);
            layout.beginLayout();
            double height = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(200);
                height += line.height();
            }
            layout.endLayout();
            benchmark::DoNotOptimize(height);
        }
}
BENCHMARK(BM_BaselineQtTextLayout1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SCHOOLHOME_CREDENTIALS", "file");
    QApplication app(argc, argv);
    platform::setLogSink([](const QString&) {});
    std::vector<benchratio::Pair> pairs{
        {"BM_EmojiToCodes100k", "BM_BaselineCopy100k", 0},
        {"BM_CodesToEmoji100k", "BM_BaselineCopy100k", 0},
        {"BM_TextBubbleHeights1000", "BM_BaselineQtTextLayout1000", 0},
        {"BM_TextBubbleHeightsAgain1000", "BM_BaselineQtTextLayout1000", 0},
    };
    for (const benchratio::Pair& p : conversationPairs())
        pairs.push_back(p);
    const int result = benchratio::run(argc, argv, pairs);
    conversationTearDown();
    return result;
}
