#pragma once

namespace platform {

//! Makes SIGINT (Ctrl+C in the terminal) and SIGTERM quit the application's
//! event loop in order, as a desktop program should: QCoreApplication::quit()
//! runs on the main thread, so aboutToQuit and everything after exec() run
//! as on a normal quit. A second signal while the first is being handled ends
//! the process at once. Call once, after the application object exists.
void quitOnTerminationSignals();

} // namespace platform
