/*
 * Looks up and lists the table forms in the order of TABLE_FORMS, and hands an export to the
 * writer of its format.
 */
#include "services/exchange.h"

#include <iterator>

const table_form* table_form_named(const std::string& name)
{
    for (const table_form& form : TABLE_FORMS) {
        if (name == form.name) {
            return &form;
        }
    }
    return nullptr;
}

std::vector<std::string> table_form_names()
{
    std::vector<std::string> names;
    names.reserve(std::size(TABLE_FORMS));
    for (const table_form& form : TABLE_FORMS) {
        names.emplace_back(form.name);
    }
    return names;
}

std::string table_form_choices()
{
    std::vector<std::string> names = table_form_names();
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The first name is tested first, so a single one gets no "or": one name gives "a", three
        // give "a, b or c".
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    return text;
}

bool export_table(import_format format, const block* first, const text_sink& sink, char separator, bool words)
{
    switch (format) {
    case import_format::JSON:
        return export_json(first, sink);
    case import_format::TSV:
        return export_tsv(first, sink, words);
    case import_format::CSV:
        // CSV shares the return below the switch, the one writer that is given the separator.
        break;
    }
    return export_csv(first, sink, separator, words);
}
