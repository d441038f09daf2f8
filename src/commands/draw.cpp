#include "commands/draw.h"

#include <cstdio>
#include <memory>

#include "diagram/diagram.h"
#include "dialogue/prompt.h"
#include "drawing/labelled_drawing.h"
#include "platform/console.h"
#include "platform/files.h"
#include "services/common.h"
#include "text/markup.h"

std::string picture_text(const video_frame* frame, bool fine, bool ascii)
{
    int patch = fine ? 1 : 2;
    int rows = SCREEN_ROWS / (4 * patch);
    int columns = SCREEN_COLUMNS / (2 * patch);
    std::string text;
    for (int row = 0; row < rows; ++row) {
        std::string line;
        std::size_t kept = 0;
        for (int column = 0; column < columns; ++column) {
            unsigned mask = frame_cell_mask(frame, row, column, patch);
            if (mask == 0) {
                line += ' ';
                continue;
            }
            if (ascii) {
                line += cell_ascii_glyph(mask);
                kept = line.size();
                continue;
            }
            char glyph[3];
            cell_braille_glyph(mask, glyph);
            line.append(glyph, sizeof glyph);
            kept = line.size();
        }
        line.resize(kept);
        text += line + "\n";
    }
    return text;
}

std::string picture_svg(const video_frame* frame, const char* name)
{
    std::string title = markup_of_record_text(name);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 320 200\" width=\"160mm\" "
                      "height=\"100mm\" shape-rendering=\"crispEdges\">\n"
                      "<title>Block " +
                      title +
                      "</title>\n"
                      "<rect x=\"0\" y=\"0\" width=\"320\" height=\"200\" fill=\"white\"/>\n"
                      "<text x=\"0\" y=\"14\" font-family=\"monospace\" font-size=\"8\" fill=\"black\">"
                      "Line diagram of block -&gt; " +
                      title + "</text>\n<g fill=\"black\">\n";
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int column = 0; column < SCREEN_COLUMNS;) {
            if (frame->pixels[row][column] == 0) {
                ++column;
                continue;
            }
            int start = column;
            while (column < SCREEN_COLUMNS && frame->pixels[row][column] != 0) {
                ++column;
            }
            svg += "<rect x=\"" + std::to_string(start) + "\" y=\"" + std::to_string(row) + "\" width=\"" +
                   std::to_string(column - start) + "\" height=\"1\"/>\n";
        }
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

int draw_command(const char* name, const char* path, bool svg, bool fine, bool labels)
{
    command_file file{};
    if (!open_command_file(path, false, false, &file)) {
        return 2;
    }
    char wanted[sizeof(block::name)];
    // Compared as the menu compares it, with the name as the name question keeps it.
    const block* found =
        take_word(name, wanted, sizeof wanted) == 0 ? nullptr : find_block(wanted, file.list);
    file_identity identity{};
    if (found == nullptr && file_identity_of(name, &identity)) {
        tell("no block named " + shown(name) + " in " + shown(path) + "; '" + shown(name) +
             "' is a file: the block's name comes first (railblocks draw NAME " + shown(name) + ")");
        close_command_file(&file);
        return 1;
    }
    if (found == nullptr) {
        tell("no block named " + shown(name) + " in " + shown(path));
        close_command_file(&file);
        return 1;
    }
    // A picture of its own: no screen and no terminal is drawn on.
    auto frame = std::make_unique<video_frame>();
    draw_diagram_into(frame.get(), found);
    // On a terminal, the cells follow its character set, as the Display choice's do.
    bool ascii = !svg && console_is_terminal() && !console_takes_utf8();
    std::string text = labels ? labelled_svg(draw_labelled(found))
                       : svg  ? picture_svg(frame.get(), found->name)
                              : picture_text(frame.get(), fine, ascii);
    close_command_file(&file);
    return write_output(text);
}
