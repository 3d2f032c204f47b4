#pragma once

#include <QtGlobal>

namespace tq {

// What glibc's allocator keeps of the memory the decodings free. A block freed among blocks
// still in use stays with its arena for later allocations, resident: while a shop's first
// values were decoded on the thread pool, the chunks read, the runs' texts cut from them and
// what parsing them used left holes beside the records, resident once the value was whole.

// Blocks from 1 MB are mapped on their own, so that freeing one gives it back to the system,
// and a free top of an arena past 1 MB is given back: glibc would otherwise raise both bounds
// with the largest block freed so far. The smaller blocks freed among the records (the chunks
// of a stream, the runs' texts) go back with the trims below. Call once at start, after the
// embedded store, which sets the same bounds.
void boundFreedMemory();

// Gives the free pages of every arena back to the system, on the thread pool (it takes about
// a tenth of a second after a large decoding). Calls that come while one waits or runs make
// one more after it at most.
void giveBackFreedMemory();

// A run of `bytes` of text decoded and freed: every 32 MB decoded so, what they freed is
// given back while the rest decodes.
void noteDecodedAndFreed(qint64 bytes);

} // namespace tq
