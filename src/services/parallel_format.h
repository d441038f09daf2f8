// The long outputs (list, export, check) formatted in pieces of records on
// helper threads, one a processor this process may run on, and handed on
// in order: the same bytes as formatting them one after the other, in a
// fraction of the time.  On one processor, or for a short output, the
// pieces are formatted in the calling thread alone.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "services/common.h"

// How many records one piece holds.
inline constexpr std::size_t RECORDS_A_PIECE = 1024;

// How many pieces `count` records make.  This function can't fail.
inline std::size_t pieces_of(std::size_t count)
{
    return (count + RECORDS_A_PIECE - 1) / RECORDS_A_PIECE;
}

// The first record of piece `piece`, and the one after its last, of
// `count` records.  These functions can't fail.
inline std::size_t piece_begin(std::size_t piece)
{
    return piece * RECORDS_A_PIECE;
}
inline std::size_t piece_end(std::size_t piece, std::size_t count)
{
    return count - piece_begin(piece) < RECORDS_A_PIECE ? count : piece_begin(piece) + RECORDS_A_PIECE;
}

// Calls `work(k)` once for each piece k below `pieces`, several at once on
// helper threads, and returns when every call has returned.  `work` must
// change only what belongs to its own piece.  An exception thrown by a call
// (memory) is thrown here once every call has ended.  This function can't
// fail otherwise: where no helper can be started, the pieces are worked in
// this thread.
void work_pieces(std::size_t pieces, const std::function<void(std::size_t piece)>& work);

// Has `format(k, &text)` append the text of each piece k below `pieces`
// (several at once, as `work_pieces` calls them), and hands the texts to
// `sink` in the order of the pieces, a few megabytes at a time, so that
// the whole output is never held.  Returns false when the sink stopped it:
// it is then asked for nothing more, and no more pieces are formatted.  An
// exception of `format` is thrown here.  This function can't fail
// otherwise.
bool format_pieces(std::size_t pieces,
                   const std::function<void(std::size_t piece, std::string* text)>& format,
                   const text_sink& sink);
