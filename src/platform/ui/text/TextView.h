#pragma once

#include "platform/ui/controls/Label.h"
#include "platform/ui/text/TextInput.h"

#include <QList>
#include <QUrl>

class QPlainTextEdit;
class QWheelEvent;

namespace ui {

//! Multi-line text over a Qt text edit, editable or read-only. Edits made by a
//! person go through shouldChangeText first; setText() in code does not.
class TextView : public TextInput {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);
    explicit TextView(const Rect& frame, QWidget* parent = nullptr);

    void setText(const QString& text);
    //! The title of the keyboard's return key while this view edits (Return
    //! still goes to shouldChangeText as "\n").
    ReturnKeyKind returnKeyType = ReturnKeyType::Default;
    QFont font() const;
    void setFont(const QFont& font);
    void setTextColor(const QColor& color);
    void setTextAlignment(TextAlignment alignment);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable);
    void setScrollEnabled(bool enabled);
    //! Space between the frame and the text.
    void setTextContainerInset(const EdgeInsets& insets);
    //! Height the whole text needs at the current width.
    double contentHeight() const;
    //! Height the whole text needs in a view `width` points wide (insets included).
    double heightThatFits(double width) const;
    //! The same for any text and font, without a view.
    static double heightForText(const QString& text, const QFont& font, double width,
                                const EdgeInsets& insets = {8, 5, 8, 5});

    // Data detectors (read-only views) ----------------------------------------
    enum DataDetector { DetectNone = 0, DetectPhoneNumber = 1, DetectLink = 2, DetectAll = 3 };
    //! Phone numbers and links in the text become tappable: a tap hands the
    //! number ("tel:") or the link to Application::openURL. Only while the view
    //! is not editable.
    void setDataDetectorTypes(int types);
    int dataDetectorTypes() const { return detectors_; }
    struct DetectedLink {
        int position = 0;
        int length = 0;
        QUrl url;
    };
    //! What the detectors found in the text now, in text order.
    QList<DetectedLink> detectedLinks() const { return links_; }
    //! A person tapping the text at `position`: opens the link there; false when none.
    bool openLinkAt(int position);
    //! The detectors' finds in any text (phone numbers: 7 or more digits, with
    //! "+", "-" and spaces between; links: http(s):// or www. addresses).
    static QList<DetectedLink> detect(const QString& text, int types);

    // Delegate hooks (all optional) -----------------------------------------
    //! Asked before every edit a person makes: range (position, length) and
    //! replacement; text() reads the text before the edit while it runs.
    std::function<bool(int position, int length, const QString& replacement)> shouldChangeText;
    //! After each change (by a person).
    std::function<void()> didChange;
    std::function<void()> didChangeSelection;

    // A person typing, beside TextInput's edits ----------------------------------
    //! The selected range (position, length).
    std::pair<int, int> selectedRange() const;
    void setSelectedRange(int position, int length);

    QPlainTextEdit* textEdit() const { return edit_; }
    //! The text edit inside is the field on the accessibility bus.
    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    QString accessibleText() const override;

signals:
    void textChanged();

protected:
    bool canBecomeFirstResponder() const override { return editable_ && TextInput::canBecomeFirstResponder(); }
    bool shouldBeginEditing() override;
    bool shouldEndEditing() override;
    void didBeginEditing() override;
    void didEndEditing() override;
    QWidget* focusTarget() override;
    //! The return key types a line break.
    void returnKeyPressed() override { insertText(QStringLiteral("\n")); }
    ReturnKeyType returnKeyKind() const override;
    void layoutSubviews() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    //! A wheel over the text: false when the text scrolls with it, else passed to the scroll view around it.
    bool passWheelOn(QWheelEvent* wheel);

private:
    void init();
    // The editor under the text core.
    QWidget* editor() const override;
    QString editorText() const override;
    void setEditorText(const QString& text) override;
    void setEditorCursor(int position) override;
    std::pair<int, int> editorSelection() const override { return selectedRange(); }
    bool removeEditorSelection() override;
    void replaceInEditor(int position, int length, const QString& text) override;
    bool takesEdits() const override { return editable_; }
    bool takesComposition() const override { return editable_; }
    bool allowsEdit(int position, int length, const QString& replacement) override;
    bool fits(const QString&, const QString&) const override { return true; }
    void textDidChange() override;
    QPlainTextEdit* edit_ = nullptr;
    bool editable_ = true;
    bool selectable_ = true;
    EdgeInsets inset_{8, 5, 8, 5};
    int detectors_ = DetectNone;
    QList<DetectedLink> links_;
    void applyDetectors();
};

} // namespace ui
