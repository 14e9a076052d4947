#pragma once

#include "platform/ui/core/Control.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/controls/Label.h"

#include <map>

namespace ui {

enum class ButtonType { Custom, System, ContactAdd, InfoLight, DetailDisclosure };
enum class ContentHorizontalAlignment { Center, Left, Right, Fill };

//! A button with per-state title, title colour, image and background image.
//! Values for a state fall back to the normal state's, as on the phone.
//! Touch-up-inside (and the other control events) are delivered to the handlers
//! added with addAction().
class Button : public Control {
    Q_OBJECT
public:
    explicit Button(ButtonType type = ButtonType::Custom, QWidget* parent = nullptr);
    Button(const Rect& frame, QWidget* parent = nullptr, ButtonType type = ButtonType::Custom);
    static Button* withType(ButtonType type) { return new Button(type); }

    ButtonType buttonType() const { return type_; }

    void setTitle(const QString& title, unsigned state = StateNormal);
    QString titleForState(unsigned state) const;
    QString currentTitle() const { return titleForState(state()); }
    void setTitleColor(const QColor& color, unsigned state = StateNormal);
    QColor titleColorForState(unsigned state) const;
    void setTitleShadowColor(const QColor& color, unsigned state = StateNormal);
    void setImage(const Image& image, unsigned state = StateNormal);
    void setImageNamed(const QString& name, unsigned state = StateNormal) { setImage(Image::named(name), state); }
    Image imageForState(unsigned state) const;
    Image currentImage() const { return imageForState(state()); }
    void setBackgroundImage(const Image& image, unsigned state = StateNormal);
    void setBackgroundImageNamed(const QString& name, unsigned state = StateNormal)
    {
        setBackgroundImage(Image::named(name), state);
    }
    Image backgroundImageForState(unsigned state) const;

    //! The label the title is drawn with: set its font, alignment, lines here.
    Label* titleLabel() const { return titleLabel_; }
    void setFont(const QFont& font);
    EdgeInsets contentEdgeInsets;
    EdgeInsets titleEdgeInsets;
    EdgeInsets imageEdgeInsets;
    ContentHorizontalAlignment contentHorizontalAlignment = ContentHorizontalAlignment::Center;
    bool adjustsImageWhenHighlighted = true;
    bool showsTouchWhenHighlighted = false;
    void setContentEdgeInsets(const EdgeInsets& i) { contentEdgeInsets = i; relayout(); }
    void setTitleEdgeInsets(const EdgeInsets& i) { titleEdgeInsets = i; relayout(); }
    void setImageEdgeInsets(const EdgeInsets& i) { imageEdgeInsets = i; relayout(); }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a) { contentHorizontalAlignment = a; relayout(); }

    //! Where the title and the image are drawn now, in the button's coordinates.
    Rect titleRect() const;
    Rect imageRect() const;

    Size sizeThatFits(const Size& size) const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override;

protected:
    void paintContent(QPainter& painter) override;
    void layoutSubviews() override;
    void stateChanged() override;

private:
    template <typename T>
    static T pick(const std::map<unsigned, T>& values, unsigned state, const T& fallback);
    void relayout();
    ButtonType type_;
    std::map<unsigned, QString> titles_;
    std::map<unsigned, QColor> titleColors_;
    std::map<unsigned, QColor> shadowColors_;
    std::map<unsigned, Image> images_;
    std::map<unsigned, Image> backgrounds_;
    Label* titleLabel_ = nullptr;
};

} // namespace ui
