// Pieces of one piece of work done at once, a thread a processor this
// process may run on, for the steps of a large load, index or output whose
// pieces need not wait for each other.
#pragma once

#include <cstddef>
#include <functional>

// Calls `work(k)` once for each piece k below `pieces`, several at once on
// helper threads, and returns when every call has returned.  `work` must
// change only what belongs to its own piece.  An exception thrown by a call
// (memory) is thrown here once every call has ended.  This function can't
// fail otherwise: where no helper can be started, the pieces are worked in
// this thread.
void work_pieces(std::size_t pieces, const std::function<void(std::size_t piece)>& work);

// The threads `work_pieces_by_worker` may share `pieces` among, this one
// counted.  This function can't fail.
std::size_t workers_for(std::size_t pieces);

// As `work_pieces`, and tells each call which of the `workers_for(pieces)`
// threads makes it, so that every thread can work in room of its own: no
// two calls with the same `worker` run at once.
void work_pieces_by_worker(std::size_t pieces,
                           const std::function<void(std::size_t piece, std::size_t worker)>& work);
