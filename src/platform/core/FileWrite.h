#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

//! Replaces the file at `path` with `bytes`, whole: they are written to an
//! owner-only temporary file beside it, which a rename then puts in place, so
//! a reader (or a crash of the process) sees the old file or the new one,
//! never a part. The rename does not wait for the disk: the new file is
//! pushed to it right after, in order, off the calling thread. Only a power
//! loss in that moment can lose the write. The folder must exist.
bool replaceFileContents(const QString& path, const QByteArray& bytes);

//! Waits until every file replaced so far has reached the disk (quitting).
void waitForFileWrites();

} // namespace platform
