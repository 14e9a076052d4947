#pragma once

#include "platform/ui/core/Control.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/text/TextInput.h"

class QLineEdit;

namespace ui {

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class KeyboardType { Default, NumberPad, PhonePad, EmailAddress, DecimalPad, ASCIICapable, URL };
//! One line of editable text over a Qt line edit (so typing, selection, copy and
//! accessibility are Qt's). Edits made by a person go through shouldChange first;
//! setText() in code does not.
class TextField : public TextInput {
    Q_OBJECT
public:
    explicit TextField(QWidget* parent = nullptr);
    explicit TextField(const Rect& frame, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString placeholder() const { return placeholder_; }
    void setPlaceholder(const QString& text);
    void setPlaceholderColor(const QColor& color);
    QFont font() const;
    void setFont(const QFont& font);
    QColor textColor() const { return color_; }
    void setTextColor(const QColor& color);
    void setTextAlignment(TextAlignment alignment);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure);
    void setBorderStyle(TextBorderStyle style);
    TextFieldViewMode clearButtonMode = TextFieldViewMode::Never;
    void setClearButtonMode(TextFieldViewMode mode);
    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyKind returnKeyType = ReturnKeyType::Default;
    //! Longest text a person can enter (0: no limit). The hooks below still decide first.
    int maxLength = 0;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    //! Views inside the field at its left / right edge.
    void setLeftView(View* view, TextFieldViewMode mode = TextFieldViewMode::Always);
    void setRightView(View* view, TextFieldViewMode mode = TextFieldViewMode::Always);
    View* leftView() const { return left_; }
    View* rightView() const { return right_; }

    // Delegate hooks (all optional) ----------------------------------------
    //! Asked before every edit a person makes: the range (position, length) of
    //! the current text to replace, and the replacement. False refuses it.
    std::function<bool(int position, int length, const QString& replacement)> shouldChangeCharacters;
    //! The return key; the default (unset) does nothing.
    std::function<bool()> shouldReturn;
    std::function<bool()> shouldClear;

    //! Control events: EditingDidBegin, EditingChanged, EditingDidEnd, EditingDidEndOnExit.
    void addAction(ControlEvent event, std::function<void()> handler);

    // A person typing, beside TextInput's edits ----------------------------------
    //! The return key.
    void pressReturn();
    //! The clear button.
    void pressClear();
    //! The clear button as drawn (hidden while it does not show).
    View* clearButton() const { return clearButton_; }
    int cursorPosition() const;
    void setCursorPosition(int position);

    QLineEdit* lineEdit() const { return edit_; }
    //! The line edit inside is the field on the accessibility bus; this
    //! view only groups it with the clear button (accessibleText() is what
    //! the field shows, for the kit's own text lookups).
    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    QString accessibleText() const override;

protected:
    bool shouldBeginEditing() override;
    bool shouldEndEditing() override;
    void didBeginEditing() override;
    void didEndEditing() override;
    QWidget* focusTarget() override;
    void returnKeyPressed() override { pressReturn(); }
    ReturnKeyType returnKeyKind() const override { return returnKeyType; }
    void layoutSubviews() override;
    void paintContent(QPainter& painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init();
    void send(ControlEvent event);
    void updateChrome();
    // The editor under the text core.
    QWidget* editor() const override;
    QString editorText() const override;
    void setEditorText(const QString& text) override;
    void setEditorCursor(int position) override;
    std::pair<int, int> editorSelection() const override;
    bool removeEditorSelection() override;
    void replaceInEditor(int position, int length, const QString& text) override;
    bool takesEdits() const override { return enabled_; }
    bool takesComposition() const override { return enabled_ && !secure_; }
    bool allowsEdit(int position, int length, const QString& replacement) override;
    bool fits(const QString& before, const QString& after) const override;
    void textDidChange() override;
    QLineEdit* edit_ = nullptr;
    Label* placeholderLabel_ = nullptr;
    View* clearButton_ = nullptr;
    QPointer<View> left_;
    QPointer<View> right_;
    TextFieldViewMode leftMode_ = TextFieldViewMode::Always;
    TextFieldViewMode rightMode_ = TextFieldViewMode::Always;
    QString placeholder_;
    QColor color_ = Qt::black;
    QFont font_; //!< as set; a secure field's editor draws its dots in dotFont()
    void applyFont();
    void alignDots();
    bool secure_ = false;
    bool enabled_ = true;
    TextBorderStyle border_ = TextBorderStyle::None;
    std::map<ControlEvent, std::vector<std::function<void()>>> handlers_;
};

} // namespace ui
