#pragma once

namespace ui {

//! The font files are mapped into memory, and the kernel reads ahead around
//! each glyph looked up there: the Chinese faces leave some 16 MB resident
//! for the few hundred glyphs a launch draws, which Qt's glyph cache already
//! holds. This lets those pages go (the files stay mapped; a page is read
//! back from the page cache when a new glyph needs it) and asks for no read
//! ahead in them from now on. Call it once the launch's screens have drawn.
void releaseFontFilePages();

} // namespace ui
