#pragma once

class QAccessibleInterface;

namespace ui {

class WebView;

//! The web view's node on the accessibility bus: its one child is the page's
//! document, the engine's own tree handed through node by node, with each
//! node's extents placed where the page is drawn now (the engine knows only
//! where the view was when it last laid the page out), and links and buttons
//! pressed as a finger would.
QAccessibleInterface* webViewAccessible(WebView* web);

} // namespace ui
