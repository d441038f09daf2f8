#include "editor/editor_layout.h"

#include <algorithm>
#include <string>
#include <vector>

#include "blocks/fields.h"
#include "blocks/tracks.h"
#include "editor/editor_diagram.h"
#include "services/list.h"
#include "text/latin1.h"

static const int column_widths[] = {19, 9, 6, 28, 22};

std::span<const int> table_column_widths()
{
    return column_widths;
}

// How many columns the whole table can take: every column at its widest
// and the blanks between them, the side tracks last as a record with every
// side track shows them.
static int table_full_width()
{
    block every{};
    for (int track = TRACK_CROSS; track < TRACK_COUNT; ++track) {
        set_record_integer(&every, track_exists_field(track), 1);
    }
    record_role role = lone_role(&every);
    int width = 0;
    for (int column : column_widths) {
        width += column + 2;
    }
    return width + static_cast<int>(utf8_characters(table_row(role)[std::size(column_widths)]));
}

editor_layout layout_of(int rows, int columns)
{
    // Status, header, message and key lines take four rows.
    editor_layout below{};
    below.pane_rows = std::max(8, (rows - 4) / 2);
    below.pane_columns = columns;
    below.table_rows = std::max(1, rows - 4 - below.pane_rows);
    below.table_width = columns;
    below.pane_row = 2 + below.table_rows;
    below.pane_column = 0;
    // Beside the table only with every column of the table whole: the table's columns come first.
    editor_layout beside{};
    int whole = table_full_width();
    beside.table_width = whole;
    beside.pane_columns = columns - whole - 1;
    beside.pane_rows = rows - 3;
    beside.table_rows = std::max(1, rows - 4);
    beside.pane_row = 1;
    beside.pane_column = whole + 1;
    // Whichever draws the diagram larger.
    bool wide = beside.pane_columns >= 40 && pane_scale(beside.pane_rows, beside.pane_columns) >
                                                 pane_scale(below.pane_rows, below.pane_columns);
    return wide ? beside : below;
}

int table_rows(int rows, int columns)
{
    return layout_of(rows, columns).table_rows;
}
