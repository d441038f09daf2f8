/*
 * Turns table text into a chain of pool records, picks the form the text is read in, and words the
 * faults of a refusal. Rows are first read and judged in plain vectors, and blocks are taken from
 * the pool only once no fault is left, so a refused table costs the pool nothing.
 */
#include "services/exchange.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "datafile/datafile.h"
#include "services/common.h"
#include "services/import_fields.h"
#include "text/convert.h"

// Gives every record of the list that starts at `first` back to `pool`.
static void give_back(block_pool* pool, block* first)
{
    // The link is read before the release, since a block given back is no longer ours to read.
    while (first != nullptr) {
        block* next = first->next;
        release_block(pool, first);
        first = next;
    }
}

bool import_records(const std::string& text, import_format format, field_reading reading, const char* input,
                    block_pool* pool, block** first, std::vector<std::string>* faults,
                    import_encoding encoding, std::vector<std::uint32_t>* given,
                    std::vector<std::string>* warnings)
{
    *first = nullptr;
    import_rows rows{reading, {input, {}, {}}, {}};
    bool whole = format == import_format::JSON
                     ? read_json_rows(text, &rows)
                     : read_csv_rows(text, format == import_format::TSV, encoding, &rows);
    // Placing runs only on faultless rows, and before the faults are moved out, so that any it
    // adds to `rows` still refuse the import.
    std::vector<block> records =
        whole && rows.faults.said.empty() ? place_records(&rows, given) : std::vector<block>{};
    *faults = std::move(rows.faults.said);
    // Handed over ahead of the fault check, so a refused import gives its warnings too.
    if (warnings != nullptr) {
        *warnings = std::move(rows.faults.warned);
    }
    if (!faults->empty()) {
        return false;
    }
    block_chain list{nullptr, nullptr};
    for (const block& r : records) {
        block* record = new_block(pool);
        if (record == nullptr) {
            give_back(pool, list.first);
            faults->push_back("out of memory");
            return false;
        }
        *record = r;
        // Chained after the copy, which overwrites the whole block, its link included.
        chain_append(&list, record, record);
    }
    *first = list.first;
    return true;
}

import_format import_format_of(const std::string& format, const char* input, const std::string& text)
{
    const table_form* named = table_form_named(format);
    if (named != nullptr) {
        return named->format;
    }
    for (const table_form& form : TABLE_FORMS) {
        if (ends_with_any_case(input, (std::string(".") + form.name).c_str())) {
            return form.format;
        }
    }
    std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; // a byte-order mark
    std::size_t line_end = text.find('\n', at);
    // With no line end `line_end` is npos, so a tab anywhere counts; with no tab either, npos <
    // npos is false.
    bool tabs = text.find('\t', at) < line_end;
    while (at < text.size() && is_white_space(text[at])) {
        ++at;
    }
    if (at < text.size() && text[at] == '[') {
        return import_format::JSON;
    }
    return tabs ? import_format::TSV : import_format::CSV;
}

// The row a fault of `input` is about ("INPUT:ROW: ..."), or 0.
static long fault_row(const std::string& fault, const std::string& input)
{
    // Built with `shown` as `import_fault` builds it, or the prefixes would not match; "a.csv:12:
    // length: ..." gives 12, as strtol stops at the colon.
    std::string prefix = shown(input.c_str()) + ":";
    return fault.rfind(prefix, 0) == 0 ? std::strtol(fault.c_str() + prefix.size(), nullptr, 10) : 0;
}

std::vector<std::string> import_fault_lines(const std::vector<std::string>& faults, const char* input)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < faults.size() && i < IMPORT_FAULTS_SHOWN; ++i) {
        lines.push_back(faults[i]);
    }
    if (faults.size() <= IMPORT_FAULTS_SHOWN) {
        return lines;
    }
    std::vector<long> rows;
    for (std::size_t i = IMPORT_FAULTS_SHOWN; i < faults.size(); ++i) {
        long row = fault_row(faults[i], input);
        // Neighbouring faults of one row count once: untold faults in rows 7, 7 and 9 make 3
        // faults in 2 rows.
        if (rows.empty() || rows.back() != row) {
            rows.push_back(row);
        }
    }
    auto more = static_cast<long>(faults.size() - IMPORT_FAULTS_SHOWN);
    lines.push_back("... and " + counted(more, "more fault") + " in " +
                    counted(static_cast<long>(rows.size()), "row") + " (nothing was changed)");
    return lines;
}
