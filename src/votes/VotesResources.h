#pragma once

namespace votes {

//! Makes the votes' pictures findable (idempotent). Screens of other
//! libraries that reuse the vote cells or the picker call it too.
void loadResources();

} // namespace votes
