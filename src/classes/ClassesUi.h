#pragma once

#include <QVariantMap>

#include "foundation/screens/BaseViewControllers.h"
#include "foundation/screens/ContentTop.h"
#include "platform/ui/core/Geometry.h"

#include <QColor>
#include <QString>

namespace serverclient {
class JSONReplyOperation;
struct ServerError;
} // namespace serverclient

namespace ui {
class Label;
class View;
}

//! Small pieces shared by the classes and children screens.
namespace classes {

inline QColor rgb(int r, int g, int b) { return QColor(r, g, b); }

//! A section header as the class lists draw it: background 235,235,235 and a
//! bold 16-point label at x 15, 200 wide.
ui::View* sectionHeaderView(double width, double height, const QString& text);

//! A label with frame, text, font and colour.
ui::Label* label(const ui::Rect& frame, const QString& text, const QFont& font, const QColor& color,
                 QWidget* parent);

// The loading overlay, as these screens use it.
void showLoading();
void hideLoading();
void showContent(const QString& text);
//! "请求出错，请稍后再试".
void showRequestFailed();
//! A request that failed: the overlay goes, then "请求出错，请稍后再试".
void requestFailed(serverclient::JSONReplyOperation*, const serverclient::ServerError&);
//! The first step of every list reply: the overlay goes, the reply is logged,
//! and a refusal shows its "msg". Whether the reply succeeded.
bool acceptReply(const QVariantMap& reply);

//! The class images (radio marks, buttons) are found once this ran.
void loadResources();

} // namespace classes
