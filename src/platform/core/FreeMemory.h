#pragma once
// Giving memory back to the system once a large piece of work has let it go.
//
// The C library keeps freed memory for later use: the many small blocks of a
// large reply's parsed tree stay in the pool of the thread that parsed it,
// and the posts of a closed list in the main one. After such a release the
// pages that hold nothing any more are returned.

#include <memory>

namespace platform {

//! A mark in the calling thread's own allocation pool (one block of it),
//! taken by a thread about to build a large structure of small blocks.
//! Handed to returnFreeMemory() once the structure is freed, it lets that
//! pool give back its free top as well, which the C library otherwise keeps
//! for a thread's pool until a large block is freed in it.
std::shared_ptr<void> markThreadPool();

//! Returns the free pages of every allocation pool to the system, then
//! drops `mark` (the top of its pool goes back too when it was the last
//! holder); a no-op where the C library has no such call. Costs a walk over
//! the free blocks: call it after a large release, not per row.
void returnFreeMemory(std::shared_ptr<void> mark = {});

//! Gives every block of kLargeBlockBytes and more a mapping of its own, for
//! good: a large reply's body, its text and its parse buffers then go back
//! to the system as they are freed, in whichever thread's pool they were
//! made. (The C library otherwise raises that bound after the first such
//! block is freed, and later ones stay in the pools, where the free top of
//! a network or reading thread's pool stays resident.) Called once at the
//! start, before other threads run.
void keepLargeBlocksMapped();
inline constexpr long kLargeBlockBytes = 256 * 1024;

} // namespace platform
