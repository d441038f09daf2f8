// The long outputs (list, export, check, the save) formatted in pieces of records on
// helper threads, one a processor this process may run on, and handed on
// in order: the same bytes as formatting them one after the other, in a
// fraction of the time.  On one processor, or for a short output, the
// pieces are formatted in the calling thread alone.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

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

// What makes the text of piece `piece`: appended to `room` (empty, or the
// text of the pieces before it not yet handed on) and returned.  A text of
// the function's own, which no other write can touch, is appended to as
// fast as one text of the whole output.
using piece_format = std::function<std::string(std::size_t piece, std::string room)>;

// Has `format` make the text of each piece k below `pieces` (several at
// once, on a thread a processor), and hands the texts to `sink` in the
// order of the pieces, the text of one or more pieces at a time, gathered
// to a MiB or so (a piece's text of a quarter MiB or more alone, where no
// other waits), a few megabytes under way at most, so that the whole output
// is never held.  Counts in `*handed`, when given, the pieces whose text
// the sink took, an exception or not.  Returns false when the sink stopped
// it: it is then asked for nothing more, and no more pieces are begun.  An
// exception of `format` or of the sink is thrown here.  This function can't
// fail otherwise.
bool format_pieces(std::size_t pieces, const piece_format& format,
                   const std::function<bool(const std::string& text)>& sink, std::size_t* handed = nullptr);
