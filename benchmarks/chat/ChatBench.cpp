// Emoji code conversion and text bubble heights, each beside its baseline
// (a plain copy of the text; Qt's own text layout of the same texts); the
// conversation's figures are in ConversationBench.cpp.
#include "chat/ChatCells.h"
#include "chat/ChatTextBubble.h"
#include "chat/Emoji.h"
#include "ConversationBench.h"
#include "platform/core/Log.h"
#include "platform/ui/text/TextLayout.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <benchmark/benchmark.h>

namespace {

// The limit counts UTF-8 bytes, not QString units, and is checked between rounds, so the text can
// overshoot by up to one round: 48 bytes plus those of the emoji. Re-encoding the whole string in
// each check makes this slow for large sizes, so callers build the text before their timed loop.
QString mixedText(int bytes)
{
    const QStringList emoji = chat::Emoji::allEmoji();
    QString s;
    int i = 0;
    while (s.toUtf8().size() < bytes) {
        s += QStringLiteral("家长会下午三点 see www.example.com ");
        // Cycles through the emoji list, so the text holds many different emoji instead of one
        // repeated. The list must not be empty, as the remainder would then divide by zero.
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
    // The input is the forward conversion's own output, so the emoji of the mixed text are already
    // codes here. The 100 KB limit applied before that conversion, so this text's size can differ
    // from it.
    const QString text = chat::ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(mixedText(100 * 1024));
    for (auto _ : state)
        benchmark::DoNotOptimize(chat::ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(text));
}
BENCHMARK(BM_CodesToEmoji100k)->Unit(benchmark::kMillisecond);

void BM_BaselineCopy100k(benchmark::State& state)
{
    const QString text = mixedText(100 * 1024);
    for (auto _ : state) {
        // Building from pointer and length forces a real copy of the characters. Copying the
        // QString itself would share the data and just raise a reference count.
        QString copy(text.constData(), text.size());
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_BaselineCopy100k)->Unit(benchmark::kMillisecond);

// The number near the front makes the texts differ, so one measured text cannot answer for
// another. The cut varies the length: i = 0 keeps 10 UTF-16 units, i = 39 allows 49, and i = 40 is
// back at 10; a text shorter than its cut stays whole.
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
        // Cleared in each round with the clock stopped. Without this, rounds after the first would
        // find the texts measured and give the figure of BM_TextBubbleHeightsAgain1000.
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
    // An untimed pass that measures the texts once, so the timed loop starts with a filled cache.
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
                // The line takes in its share of the text when its width is set, so this must come
                // before height() is read and before the next createLine(). Once the text is used
                // up createLine() returns an invalid line, which ends the loop.
                line.setLineWidth(200);
                height += line.height();
            }
            layout.endLayout();
            benchmark::DoNotOptimize(height);
        }
}
BENCHMARK(BM_BaselineQtTextLayout1000)->Unit(benchmark::kMillisecond);

// Long texts: a message of `units` UTF-16 units of emoji codes ("[(D)]"), as
// its row shows it (the codes turned into emoji), beside Qt's own text layout
// of the same shown text at the same width.
QString longContent(int units)
{
    // One code is 5 units long, so 1000 units give 200 codes; a remainder is dropped, and fewer
    // than 5 units give an empty text.
    return chat::ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(QStringLiteral("[(D)]").repeated(units / 5));
}

chat::MessageModelPtr longModel(int units)
{
    auto m = std::make_shared<chat::MessageModel>();
    m->type = chat::kBodyText;
    m->isSender = false;
    m->content = longContent(units);
    return m;
}

void BM_LongTextRowHeight(benchmark::State& state)
{
    const auto model = longModel(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        ui::TextLayout::clearMeasureCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(chat::TSChatViewCell::heightForRowWithObject(*model));
    }
}
BENCHMARK(BM_LongTextRowHeight)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// A new bubble for the text, sized, and its first paint of one screen.
void BM_LongTextFirstPaint(benchmark::State& state)
{
    const auto model = longModel(int(state.range(0)));
    QImage screen(320, 568, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        ui::TextLayout::clearMeasureCache();
        state.ResumeTiming();
        // The bubble is made and destroyed inside the timed part, so its set-up and tear-down
        // count too. The painter is declared later and therefore ends first, while the bubble
        // still exists.
        chat::TSChatTextBubbleView bubble;
        bubble.setModel(model);
        bubble.sizeToFit();
        bubble.layoutIfNeeded();
        QPainter painter(&screen);
        bubble.render(&painter, QPoint(), QRegion(0, 0, 320, 568));
    }
}
BENCHMARK(BM_LongTextFirstPaint)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

QTextLayout* qtLayout(const QString& text, double* height)
{
    auto* layout = new QTextLayout(text, chat::TSChatTextBubbleView::textLabelFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    double y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(200);
        // Needed for drawing: without a position the lines would be painted on top of each other
        // at the origin.
        line.setPosition(QPointF(0, y));
        y += line.height() + 5;
    }
    layout->endLayout();
    *height = y;
    return layout;
}

void BM_BaselineQtLongTextLayout(benchmark::State& state)
{
    const QString text = longContent(int(state.range(0)));
    for (auto _ : state) {
        double height = 0;
        std::unique_ptr<QTextLayout> layout(qtLayout(text, &height));
        benchmark::DoNotOptimize(height);
    }
}
BENCHMARK(BM_BaselineQtLongTextLayout)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_BaselineQtLongTextPaint(benchmark::State& state)
{
    const QString text = longContent(int(state.range(0)));
    QImage screen(320, 568, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        double height = 0;
        std::unique_ptr<QTextLayout> layout(qtLayout(text, &height));
        QPainter painter(&screen);
        // Limits the paint to one screen, matching the region that BM_LongTextFirstPaint passes to
        // render().
        painter.setClipRect(QRect(0, 0, 320, 568));
        layout->draw(&painter, QPointF(10, 5));
    }
}
BENCHMARK(BM_BaselineQtLongTextPaint)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the QApplication is made, because its constructor picks the platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SCHOOLHOME_CREDENTIALS", "file");
    QApplication app(argc, argv);
    platform::setLogSink([](const QString&) {});
    // The names must equal the full names the benchmarks run under, arguments included. A pair
    // with a name that has no result is passed over silently by benchratio::run(), as happens when
    // a filter leaves one side out. A goal of 0 prints the ratio without a limit.
    std::vector<benchratio::Pair> pairs{
        {"BM_EmojiToCodes100k", "BM_BaselineCopy100k", 0},
        {"BM_CodesToEmoji100k", "BM_BaselineCopy100k", 0},
        {"BM_TextBubbleHeights1000", "BM_BaselineQtTextLayout1000", 0},
        {"BM_TextBubbleHeightsAgain1000", "BM_BaselineQtTextLayout1000", 0},
    };
    for (const char* units : {"1000", "20000", "200000"}) {
        pairs.push_back({std::string("BM_LongTextRowHeight/") + units + "", std::string("BM_BaselineQtLongTextLayout/") + units, 0});
        pairs.push_back({std::string("BM_LongTextFirstPaint/") + units, std::string("BM_BaselineQtLongTextPaint/") + units, 0});
    }
    for (const benchratio::Pair& p : conversationPairs())
        pairs.push_back(p);
    const int result = benchratio::run(argc, argv, pairs);
    // Runs while `app` still stands, since the conversation holds a window and views. It does
    // nothing when no conversation benchmark was run.
    conversationTearDown();
    return result;
}
