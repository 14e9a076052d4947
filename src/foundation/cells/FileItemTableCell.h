/*
 * Declares the tickable row and three variants of it. The variants share the base class's editing
 * and tick logic; they choose their artwork through the protected constructor, make hiding the
 * check image public, and two of them add text columns.
 */
#pragma once

#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/lists/TableView.h"

//! A row the user ticks: in editing mode a check image slides in from beyond
//! the left edge and fades in; leaving editing mode slides it out and forgets
//! the tick. The screen keeps the ticked state and tells it with setChecked().
class FileItemTableCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit FileItemTableCell(ui::CellStyle style = ui::CellStyle::Default, const QString& reuseIdentifier = {});
    ~FileItemTableCell() override;

    void setEditing(bool editing, bool animated = false) override;
    // Moves and fades the check image, over 0.3 seconds when animated; does nothing while there is
    // no image.
    void setCheckImageViewCenter(const ui::Point& center, double alpha, bool animated);
    void setChecked(bool checked);
    // Turns false when editing mode ends, so read it before leaving that mode.
    bool isChecked() const { return m_checked; }
    // Null until the row first enters editing mode or the image is hidden or shown through a
    // variant.
    ui::ImageView* checkImageView() const { return m_checkImageView; }

protected:
    // What sets one kind of row apart from another. It is copied in the constructor, and the row
    // reads it whenever it draws the check image or enters editing mode.
    struct Look {
        QString checkedImage;
        QString uncheckedImage;
        bool boldLabels;
    };
    FileItemTableCell(const Look& look, ui::CellStyle style, const QString& reuseIdentifier);
    void ensureCheckImage();
    // Not public here; each variant offers it under its own HideChecked().
    void HideCheckedImpl(bool hide);

    ui::ImageView* m_checkImageView = nullptr;
    bool m_checked = false;

private:
    Look look_;
};

class FileItem_CheckTableCell : public FileItemTableCell {
    Q_OBJECT
public:
    explicit FileItem_CheckTableCell(ui::CellStyle style = ui::CellStyle::Default, const QString& reuseIdentifier = {});
    void HideChecked(bool hide) { HideCheckedImpl(hide); }
};

class FileItem_CheckTableCell_TwoPara : public FileItemTableCell {
    Q_OBJECT
public:
    explicit FileItem_CheckTableCell_TwoPara(ui::CellStyle style = ui::CellStyle::Default,
                                             const QString& reuseIdentifier = {});
    void HideChecked(bool hide) { HideCheckedImpl(hide); }
    void setShow_one(bool show, const QString& text);
    void setShow_two(bool show, const QString& text);
    // Each label stays null until its own setShow function is first called, even if that call
    // hides it.
    ui::Label* m_label_one = nullptr;
    ui::Label* m_label_two = nullptr;
};

class FileItem_CheckTableCell_ThreePara : public FileItemTableCell {
    Q_OBJECT
public:
    explicit FileItem_CheckTableCell_ThreePara(ui::CellStyle style = ui::CellStyle::Default,
                                               const QString& reuseIdentifier = {});
    void HideChecked(bool hide) { HideCheckedImpl(hide); }
    void setShow_one(bool show, const QString& text);
    void setShow_two(bool show, const QString& text);
    void setShow_three(bool show, const QString& text);
    // Created one by one on first use, so a row that never shows a column has a null pointer for
    // it.
    ui::Label* m_label_one = nullptr;
    ui::Label* m_label_two = nullptr;
    ui::Label* m_label_three = nullptr;
};
