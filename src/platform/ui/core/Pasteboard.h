#pragma once

#include <QImage>
#include <QString>

namespace ui {

//! The general pasteboard (over the desktop clipboard): a string or an
//! image; setting one replaces what was there.
class Pasteboard {
public:
    static Pasteboard& generalPasteboard();

    //! The string on the pasteboard; a null text when it holds none.
    QString string() const;
    void setString(const QString& text);
    //! The image on the pasteboard; a null image when it holds none.
    QImage image() const;
    void setImage(const QImage& image);
    bool hasStrings() const;
    bool hasImages() const;
    //! Goes up by one on every change, ours or another program's.
    int changeCount() const { return changeCount_; }

    //! Empties the pasteboard; for tests.
    static void reset();

private:
    Pasteboard();
    int changeCount_ = 0;
};

} // namespace ui
