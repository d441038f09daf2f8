/*
 * Builds the SVG as one string: a fixed head, a rectangle for each run of lit pixels, and the
 * closing tags. The name is turned into markup once and used in both the title and the heading.
 */
#include "picture/picture_svg.h"

#include "text/markup.h"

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
        // The header has no step because the body moves column on, by one over a blank pixel or
        // past a whole run.
        for (int column = 0; column < SCREEN_COLUMNS;) {
            if (frame->pixels[row][column] == 0) {
                ++column;
                continue;
            }
            int start = column;
            while (column < SCREEN_COLUMNS && frame->pixels[row][column] != 0) {
                ++column;
            }
            // Lit pixels at columns 5 to 7 leave column at 8, so x is 5 and the width 3.
            svg += "<rect x=\"" + std::to_string(start) + "\" y=\"" + std::to_string(row) + "\" width=\"" +
                   std::to_string(column - start) + "\" height=\"1\"/>\n";
        }
    }
    svg += "</g>\n</svg>\n";
    return svg;
}
