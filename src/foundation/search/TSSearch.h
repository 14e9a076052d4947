#pragma once

#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/screens/ViewController.h"

#include <QPointer>
#include <QVariant>

#include <functional>

namespace ui {
class Button;
}

//! The search bar of the list screens: no bar background, a white text field
//! inset by 8 points with corners of radius 6, and a cancel button.
class TSSearchBar : public ui::View {
    Q_OBJECT
public:
    explicit TSSearchBar(const ui::Rect& frame, QWidget* parent = nullptr);

    ui::TextField* textField() const { return field_; }
    QString text() const;
    void setText(const QString& text);
    void setPlaceholder(const QString& placeholder);
    //! The normal-state title of the bar's first button.
    void setCancelButtonTitle(const QString& title);
    ui::Button* cancelButton() const { return cancel_; }
    void setShowsCancelButton(bool shows);

    std::function<void(const QString& text)> textDidChange;
    std::function<void()> searchButtonClicked;
    std::function<void()> cancelButtonClicked;
    std::function<void()> didBeginEditing;

protected:
    void layoutSubviews() override;

private:
    ui::TextField* field_ = nullptr;
    ui::Button* cancel_ = nullptr;
    bool showsCancel_ = false;
};

//! Runs the results table of a list screen's search: the screen keeps the
//! result rows in resultsSource and tells the controller through blocks how to
//! draw, size, edit and select them.
class TSSearchDisplayController : public QObject, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    TSSearchDisplayController(TSSearchBar* searchBar, ui::ViewController* contentsController);
    ~TSSearchDisplayController() override;

    QVariantList resultsSource;
    //! A table-cell editing style: 1 delete, 2 insert, 3 both (the multiple-selection mark).
    qint64 editingStyle = 1;
    std::function<ui::TableViewCell*(ui::TableView&, const ui::IndexPath&)> cellForRowAtIndexPathCompletion;
    std::function<bool(ui::TableView&, const ui::IndexPath&)> canEditRowAtIndexPath;
    std::function<double(ui::TableView&, const ui::IndexPath&)> heightForRowAtIndexPathCompletion;
    std::function<void(ui::TableView&, const ui::IndexPath&)> didSelectRowAtIndexPathCompletion;
    std::function<void(ui::TableView&, const ui::IndexPath&)> didDeselectRowAtIndexPathCompletion;

    TSSearchBar* searchBar() const { return searchBar_; }
    ui::TableView* searchResultsTableView();
    QString searchResultsTitle() const { return resultsTitle_; }
    bool isActive() const { return active_; }
    //! Shows (or hides) the results table over the screen, below the search bar.
    void setActive(bool active, bool animated = false);

    int numberOfRows(ui::TableView&, int section) override;
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    bool canEditRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override;
    ui::CellEditingStyle editingStyleForRow(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;
    void didDeselectRow(ui::TableView&, const ui::IndexPath&) override;

private:
    QPointer<TSSearchBar> searchBar_;
    QPointer<ui::ViewController> contents_;
    QPointer<ui::TableView> results_;
    QString resultsTitle_;
    bool active_ = false;
};

//! A multi-line text field that shows a grey placeholder while it is empty.
class TSTextView : public ui::TextView {
    Q_OBJECT
public:
    explicit TSTextView(const ui::Rect& frame, QWidget* parent = nullptr);

    QColor contentColor = Qt::black;
    bool editing = false;
    QString placeholder() const { return placeholder_; }
    void setPlaceholder(const QString& placeholder);
    QColor placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(const QColor& color) { placeholderColor_ = color; }
    void setTextColor(const QColor& color);
    QColor shownTextColor() const { return shownColor_; }
    //! Shows a present, non-empty text in contentColor; a null or empty text changes nothing.
    void setText(const QString& text);
    //! The empty text while the placeholder is shown.
    QString text() const;
    bool isPlaceholderShown() const;

    void startEditing();
    void finishEditing();

protected:
    void didBeginEditing() override;
    void didEndEditing() override;

private:
    void show(const QString& text, const QColor& colour);
    QString placeholder_;
    QColor placeholderColor_ = QColor(Qt::lightGray);
    QColor shownColor_ = Qt::black;
};
