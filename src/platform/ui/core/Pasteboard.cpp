/*
 * Reads and writes the desktop clipboard as text or as an image and keeps no copy of either, so a
 * read also sees what another program put there. With no clipboard the readers report nothing held
 * and the writers do nothing. The one instance stores just a change count, which the clipboard's
 * own signal raises.
 */
#include "platform/ui/core/Pasteboard.h"

#include "platform/core/ResetRegistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace ui {

namespace {
QClipboard* clipboard() { return QGuiApplication::clipboard(); }
} // namespace

Pasteboard::Pasteboard()
{
    // Counting starts with the first generalPasteboard() call, which builds the instance. Our own
    // writes come back through this signal too, so the setters leave the count alone.
    if (QClipboard* c = clipboard())
        QObject::connect(c, &QClipboard::dataChanged, [this] { ++changeCount_; });
}

Pasteboard& Pasteboard::generalPasteboard()
{
    static Pasteboard p;
    return p;
}

QString Pasteboard::string() const
{
    const QMimeData* data = clipboard() ? clipboard()->mimeData() : nullptr;
    return data && data->hasText() ? data->text() : QString();
}

void Pasteboard::setString(const QString& text)
{
    if (QClipboard* c = clipboard()) {
        auto* data = new QMimeData;
        data->setText(text.isNull() ? QString("") : text);
        // The clipboard takes ownership of data, so it must not be deleted or reused here.
        c->setMimeData(data);
    }
}

QImage Pasteboard::image() const
{
    const QMimeData* data = clipboard() ? clipboard()->mimeData() : nullptr;
    return data && data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
}

void Pasteboard::setImage(const QImage& image)
{
    if (QClipboard* c = clipboard()) {
        auto* data = new QMimeData;
        data->setImageData(image);
        c->setMimeData(data);
    }
}

bool Pasteboard::hasStrings() const
{
    const QMimeData* data = clipboard() ? clipboard()->mimeData() : nullptr;
    return data && data->hasText();
}

bool Pasteboard::hasImages() const
{
    const QMimeData* data = clipboard() ? clipboard()->mimeData() : nullptr;
    return data && data->hasImage();
}

void Pasteboard::reset()
{
    if (QClipboard* c = clipboard())
        c->clear();
}

} // namespace ui

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Screens, "Pasteboard", [] { ui::Pasteboard::reset(); });
} // namespace
