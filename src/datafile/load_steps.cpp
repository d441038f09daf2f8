// The steps of a load that the sequential and the parallel reader both
// take: a usual line's record told and added to the list.
#include "datafile/loading.h"

void tell_usual(loading* load, long line, const block* record)
{
    if (load->observer == nullptr) {
        return;
    }
    // Made once: a report is a few hundred bytes, and a large file has millions of usual lines.
    static const line_report clean = [] {
        line_report report{};
        report.fields = FIELD_COUNT;
        return report;
    }();
    load->observer(load->context, line, &clean, record);
}

bool add_usual(loading* load, const block* scanned)
{
    block* record = new_block(load->pool);
    if (record == nullptr) {
        load->found.complete = 0;
        return false;
    }
    *record = *scanned;
    tell_usual(load, load->lines.number, record);
    chain_append(&load->list, record, record);
    return true;
}
