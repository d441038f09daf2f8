/*
 * Checks the reading and writing of DOS text files, and a file copy made through POSIX calls. The
 * reader hands out a line in pieces: stretches of text, then an end of line, and at last an end of
 * file, which a Ctrl-Z in the data also brings. lines_of() joins these pieces back into lines, so
 * most reader tests compare whole lines; the others call the reader directly to check its state
 * after the mark or after a failed read. The writing tests look at the bytes that reach the
 * stream. A reader must be started on its open stream before a piece is asked for.
 */
#include "platform/textfile.h"
#if !defined(_WIN32)
#include "platform/posix_files.h"
#endif
#include "support/folder.h"

#include "support/memory_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The lines the reader gives for a file holding `bytes`, each with "\n"
// when its line feed was read, and whether text followed the end mark.
static std::vector<std::string> lines_of(const std::string& bytes, bool* after_mark = nullptr)
{
    std::FILE* stream = open_bytes(bytes);
    std::vector<std::string> lines;
    auto reader = std::make_unique<text_reader>();
    text_reader_start(reader.get(), stream);
    std::string line;
    // Set while text has come without its line feed. It tells a last line that was cut short,
    // which is kept without "\n", from a file that ended just after a line feed, which adds no
    // line.
    bool pending = false;
    for (;;) {
        const char* text = nullptr;
        std::size_t length = 0;
        text_piece piece = text_next_piece(reader.get(), &text, &length);
        if (piece == TEXT_STRETCH) {
            EXPECT_GT(length, 0U);
            // A stretch holds no carriage return, line feed or Ctrl-Z, so a stray carriage return
            // inside a line splits it into stretches that are joined here.
            EXPECT_EQ(std::string(text, length).find_first_of("\r\n\x1a"), std::string::npos);
            line.append(text, length);
            pending = true;
            continue;
        }
        if (piece == TEXT_END_OF_FILE) {
            break;
        }
        lines.push_back(line + "\n");
        line.clear();
        pending = false;
    }
    if (pending) {
        lines.push_back(line);
    }
    if (after_mark != nullptr) {
        *after_mark = reader->after_mark;
    }
    std::fclose(stream);
    return lines;
}

using Lines = std::vector<std::string>;

TEST(TextReadLine, ReadsAsADosTextStream)
{
    // Every carriage return is dropped, not only one before a line feed: "A\r\r 1\rx\r\n" reads as
    // "A 1x". A Ctrl-Z ends the file wherever it stands, so "B" before it is a line without its
    // line feed and what follows is not read.
    struct {
        const char* name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"CR LF", "A 1\r\nB 2\r\n", {"A 1\n", "B 2\n"}},
        {"LF alone", "A\nB\n", {"A\n", "B\n"}},
        {"stray CRs", "A\r\r 1\rx\r\n\rB\n", {"A 1x\n", "B\n"}},
        {"no final line feed", "A\nB", {"A\n", "B"}},
        {"Ctrl-Z at the end", "A\r\n\x1a", {"A\n"}},
        {"Ctrl-Z in the middle",
         "A\nB\x1a"
         "C\nD\n",
         {"A\n", "B"}},
        {"Ctrl-Z first",
         "\x1a"
         "A\n",
         {}},
        {"empty file", "", {}},
        {"blank lines", "\n\r\n", {"\n", "\n"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lines_of(c.bytes), c.lines) << c.name;
    }
}

TEST(TextReadLine, GivesALongLineWholeWhateverItsLength)
{
    for (std::size_t length : {126U, 127U, 200U, 70000U, 200000U}) {
        std::string line(length, 'a');
        EXPECT_EQ(lines_of(line + "\r\n"), (Lines{line + "\n"})) << length;
    }
    // The carriage returns count for nothing in a line's length: 176 bytes before the line feed
    // give 126 characters.
    EXPECT_EQ(lines_of(std::string(100, 'd') + std::string(50, '\r') + std::string(26, 'd') + "\n"),
              (Lines{std::string(126, 'd') + "\n"}));
}

TEST(TextReadLine, NotesTextAfterTheEndMark)
{
    // More end marks after the first are not text, but anything else is, even a lone line feed. In
    // the last case the one "x" stands behind 100001 marks, so the search must go on through a
    // long run of them.
    struct {
        std::string bytes;
        bool after;
    } cases[] = {
        {"A\n", false},
        {"A\n\x1a", false},
        {"A\n\x1a\x1a\x1a", false},
        {"A\n\x1a\n", true},
        {"A\x1a"
         "B",
         true},
        {"A\n\x1a" + std::string(100000, '\x1a') + "x", true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of what is expected, so a flag that was not set by the call fails
        // the check.
        bool after = !c.after;
        lines_of(c.bytes, &after);
        EXPECT_EQ(after, c.after) << c.bytes.size();
    }
}

TEST(TextReadLine, ReadsAcrossItsOwnBufferBoundaries)
{
    // What one read fills: the buffer less the two bytes that stay past the data.
    const std::size_t capacity = sizeof(text_reader::buffer) - 2;
    // Lines that straddle the reader's buffer, with the CR LF split.
    std::string bytes;
    std::vector<std::string> expected;
    // The lengths change from line to line, so the ends of the buffer fall at different places in
    // a line, and the number in front makes a lost or repeated line show. Three buffers' worth has
    // the reader refill more than once.
    for (int i = 0; bytes.size() < 3 * capacity; ++i) {
        std::string line = std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
        bytes += line + "\r\n";
        expected.push_back(line + "\n");
    }
    EXPECT_EQ(lines_of(bytes), expected);

    // The carriage return as the buffer's last byte, its line feed the next one's first.
    std::string split;
    std::vector<std::string> split_lines;
    // Each line takes 102 bytes with its CR LF. One line fewer than would fit is written, so the
    // filler line after them has at least 102 characters. Were the capacity 1024, there would be 9
    // lines of 918 bytes in all, a filler of 105, and the carriage return at index 1023.
    const std::size_t lines = (capacity - 1) / 102 - 1;
    for (std::size_t i = 0; i < lines; ++i) {
        split += std::string(100, 'y') + "\r\n";
        split_lines.push_back(std::string(100, 'y') + "\n");
    }
    const std::size_t last = capacity - 1 - split.size();
    split += std::string(last, 'z') + "\r\nlast\r\n";
    // Makes sure the layout is the one meant: with the carriage return anywhere else, the lines
    // would still compare equal and the split would go untested.
    ASSERT_EQ(split[capacity - 1], '\r');
    split_lines.push_back(std::string(last, 'z') + "\n");
    split_lines.emplace_back("last\n");
    EXPECT_EQ(lines_of(split), split_lines);

    // A file one byte longer than a read: the last read gives that byte alone.
    std::string over = std::string(capacity, 'w') + "!";
    // No line feed ends it, so all of it comes back as one line without "\n".
    EXPECT_EQ(lines_of(over), Lines{over});
}

TEST(TextReadLine, TakesNoPlainLineAfterTheEndMark)
{
    // The literal is split because B is a hex digit and would otherwise become part of the escape.
    std::FILE* stream = open_bytes("A\r\n\x1a"
                                   "B\r\nC\r\n");
    auto reader = std::make_unique<text_reader>();
    text_reader_start(reader.get(), stream);
    const char* text = nullptr;
    std::size_t length = 0;
    ASSERT_TRUE(text_take_plain_line(reader.get(), 127, &text, &length));
    // A plain line is given without its CR LF.
    EXPECT_EQ(std::string(text, length), "A");
    // The line after it begins with the mark: the general reading meets it and stops there.
    EXPECT_FALSE(text_take_plain_line(reader.get(), 127, &text, &length));
    // This call moves the reader onto the mark. After it neither a plain line nor the window gives
    // anything, so the lines B and C stay out of reach by all three ways of reading.
    EXPECT_EQ(text_next_piece(reader.get(), &text, &length), TEXT_END_OF_FILE);
    EXPECT_FALSE(text_take_plain_line(reader.get(), 127, &text, &length));
    EXPECT_EQ(text_window(reader.get(), &text), 0U);
    std::fclose(stream);
}

TEST(TextReadLine, StaysAtCtrlZOnEveryLaterCall)
{
    std::string bytes = "A\n\x1a"
                        "B\n";
    std::FILE* stream = open_bytes(bytes);
    auto reader = std::make_unique<text_reader>();
    text_reader_start(reader.get(), stream);
    const char* text = nullptr;
    std::size_t length = 0;
    EXPECT_EQ(text_next_piece(reader.get(), &text, &length), TEXT_STRETCH);
    EXPECT_EQ(text_next_piece(reader.get(), &text, &length), TEXT_END_OF_LINE);
    EXPECT_EQ(text_next_piece(reader.get(), &text, &length), TEXT_END_OF_FILE);
    // Asked again, the reader must not step over the mark and give "B" as if the file went on.
    EXPECT_EQ(text_next_piece(reader.get(), &text, &length), TEXT_END_OF_FILE);
    EXPECT_TRUE(reader->after_mark);
    std::fclose(stream);
}

#if !defined(_WIN32) // there a stream open for writing reads as an empty file, no error
TEST(TextReadLine, NotesAFailedRead)
{
    std::FILE* stream = std::fopen("/dev/null", "w"); // a stream open for writing fails every read
    ASSERT_NE(stream, nullptr);
    auto reader = std::make_unique<text_reader>();
    text_reader_start(reader.get(), stream);
    const char* text = nullptr;
    std::size_t length = 0;
    // A failed read ends the pieces just as the end of a file does, so only `failed` and `error`
    // tell a caller that the data may be incomplete.
    EXPECT_EQ(text_next_piece(reader.get(), &text, &length), TEXT_END_OF_FILE);
    EXPECT_TRUE(reader->failed);
    EXPECT_NE(reader->error, 0);
    std::fclose(stream);
}
#endif

TEST(TextWrite, LinesEndWithCarriageReturnAndLineFeedAndPassAsTheyStand)
{
    char line[8] = "A 1\n";
    // Given the place of the line feed, index 3, it puts a carriage return there and the line feed
    // at index 4, and returns the place after it. The array therefore needs a spare byte past the
    // line feed.
    char* end = text_end_line(line + 3);
    EXPECT_EQ(end, line + 5);
    EXPECT_EQ(std::string(line, 5), "A 1\r\n");
    std::string long_text(2000000, 'x');
    std::string written = bytes_written([&](std::FILE* stream) {
        EXPECT_EQ(text_put(stream, line, 5), 1);
        EXPECT_EQ(text_put(stream, long_text.data(), long_text.size()), 1);
        // Nothing is translated on the way out: a Ctrl-Z and a carriage return are written as they
        // are, and the lengths are passed, not found from a terminator.
        EXPECT_EQ(text_put(stream, "\x1a\r\n", 3), 1);
    });
    EXPECT_EQ(written, "A 1\r\n" + long_text + "\x1a\r\n");
}

#if !defined(_WIN32) // /dev/full
TEST(TextWrite, ReportsAFailedWrite)
{
    std::FILE* stream = std::fopen("/dev/full", "w");
    ASSERT_NE(stream, nullptr);
    // Without a buffer the write fails inside text_put() itself; with one, three bytes could wait
    // there and fail only at a later flush.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    EXPECT_EQ(text_put(stream, "A\r\n", 3), 0);
    EXPECT_NE(std::ferror(stream), 0);
    std::fclose(stream);
}
#endif

#if !defined(_WIN32)
TEST(CopyFile, ABackupCopyIsTheFileByteForByteWithItsModeOrNothingAtAll)
{
    file_size_bound bound(16 << 20); // a copy that went on past its source fails instead of filling the disk
    std::filesystem::path folder = make_temporary_folder("copy-file-");
    std::string bytes;
    for (int i = 0; i < 5000; ++i) {
        bytes += "R" + std::to_string(i) + " line of a data file, past one buffer of the copy\r\n";
    }
    // The 5000 lines come to more than these 262145 bytes, so this cuts the text and does not pad
    // it with NULs.
    bytes.resize(16 * 16384 + 1); // its last read and write of one byte alone

    // The stream is a temporary that is closed at the end of the statement, so the bytes are in
    // the file before it is copied.
    std::ofstream(folder / "from.dat", std::ios::binary) << bytes;
    std::string from = (folder / "from.dat").string();
    std::string to = (folder / "to.dat").string();
    std::size_t open_before = open_descriptor_count();
    ASSERT_TRUE(posix_copy_file(from.c_str(), to.c_str(), 0640));
    EXPECT_EQ(open_descriptor_count(), open_before) << "the copy leaves no descriptor open";
    EXPECT_EQ(read_whole_file(folder / "to.dat"), bytes);
    // Mode 0640 in the library's terms: the owner reads and writes, the group reads, others have
    // nothing.
    EXPECT_EQ(std::filesystem::status(folder / "to.dat").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    // Never over a file that stands there, nor through a link.
    EXPECT_FALSE(posix_copy_file(from.c_str(), to.c_str(), 0600));
    // Looked at straight after the copy, since a later call may change errno.
    EXPECT_EQ(errno, EEXIST);
    std::filesystem::create_symlink(folder / "from.dat", folder / "link.dat");
    // The link is the source here. It leads to a file that can be read, and the copy is refused
    // all the same.
    EXPECT_FALSE(posix_copy_file((folder / "link.dat").c_str(), (folder / "other.dat").c_str(), 0600));
    EXPECT_FALSE(std::filesystem::exists(folder / "other.dat"));
    // A source that cannot be read to its end leaves no partial copy.
    std::filesystem::create_directory(folder / "sub");
    // A directory can be opened for reading, but reading from it fails, so the failure comes only
    // after the source was opened.
    EXPECT_FALSE(posix_copy_file((folder / "sub").c_str(), (folder / "partial.dat").c_str(), 0600));
    EXPECT_FALSE(std::filesystem::exists(folder / "partial.dat"));
    EXPECT_FALSE(posix_copy_file((folder / "missing.dat").c_str(), (folder / "none.dat").c_str(), 0600));
    EXPECT_FALSE(std::filesystem::exists(folder / "none.dat"));
    std::filesystem::remove_all(folder);
}
#endif
