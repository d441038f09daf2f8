// The spreadsheet path, with a real spreadsheet: names that a spreadsheet
// would take for numbers or formulas, quotes, commas and a Latin-1 byte go
// through LibreOffice (CSV in, .xlsx, CSV out, as a user opens and saves the
// file with the quoted fields kept as text) and come back as the same data
// file, byte for byte.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "support/session.h"

namespace {

std::string shell(const std::string& folder, const std::string& script)
{
    return shell_output("bash -c " + shell_quoted("cd " + shell_quoted(folder) + " && " + script) +
                        " 2>&1 </dev/null; echo \"status $?\"");
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

// Skips the calling test when LibreOffice is not there, or fails it when
// RAILBLOCKS_REQUIRE_LIBREOFFICE says it must be.
#define SKIP_WITHOUT_LIBREOFFICE()                                                                           \
    do {                                                                                                     \
        SKIP_UNDER_LAUNCHER("LibreOffice runs on this machine");                                             \
        if (std::system("command -v soffice >/dev/null 2>&1") != 0) {                                        \
            if (std::getenv("RAILBLOCKS_REQUIRE_LIBREOFFICE") != nullptr) {                                  \
                FAIL() << "soffice is not installed, and RAILBLOCKS_REQUIRE_LIBREOFFICE is set";             \
            }                                                                                                \
            GTEST_SKIP() << "LibreOffice (soffice) is not installed";                                        \
        }                                                                                                    \
    } while (false)

TEST(Spreadsheet, ARoundTripThroughLibreOfficeGivesTheSameDataFile)
{
    SKIP_WITHOUT_LIBREOFFICE();
    std::string folder = make_session_folder();
    const std::string zeros = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    const std::string layout = "007   150.00 FEET 1 30 0" + zeros + "1E3   150.00 FEET 1 30 0" + zeros +
                               "=1+1   150.00 FEET 1 30 0" + zeros + "O\"NEIL   150.00 FEET 1 30 0" + zeros +
                               "A,B   150.00 FEET 1 30 0" + zeros + "-SIDING  1234.50 METER 0 25 3" + zeros +
                               "CAF\xe9   100.25 FEET 0 5 1" + zeros;
    std::ofstream(std::filesystem::path(folder) / "layout.dat", std::ios::binary) << layout;
    std::string program = RAILBLOCKS_BINARY;
    std::string office = "soffice -env:UserInstallation=file://" + folder + "/profile --headless ";
    // "Format quoted field as text" is the seventh of the CSV filter's options.
    std::string script =
        program + " export layout.dat > layout.csv && " + office +
        "--infilter=CSV:44,34,76,1,,0,true,false --convert-to xlsx --outdir sheet layout.csv "
        ">/dev/null 2>&1 && " +
        office +
        "--convert-to \"csv:Text - txt - csv (StarCalc):44,34,76\" --outdir back sheet/layout.xlsx "
        ">/dev/null 2>&1 && " +
        program + " import back/layout.csv copy.dat";
    EXPECT_EQ(shell(folder, script), "status 0\n");
    EXPECT_EQ(read_file(std::filesystem::path(folder) / "copy.dat"), layout);
    std::filesystem::remove_all(folder);
}

namespace {

// A LibreOffice Basic macro that opens SHEET_IN (CSV, quoted fields as
// text), sorts its rows below the header by the third column (the
// length), and saves the sheet as CSV to SHEET_OUT, as a user sorts and
// saves in Calc.
const char* const sort_macro =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE script:module PUBLIC \"-//OpenOffice.org//DTD OfficeDocument 1.0//EN\" \"module.dtd\">\n"
    "<script:module xmlns:script=\"http://openoffice.org/2000/script\" script:name=\"Module1\" "
    "script:language=\"StarBasic\">\n"
    "Sub SortByLength\n"
    "    Dim load(2) As New com.sun.star.beans.PropertyValue\n"
    "    load(0).Name = &quot;FilterName&quot; : load(0).Value = &quot;Text - txt - csv (StarCalc)&quot;\n"
    "    load(1).Name = &quot;FilterOptions&quot; : load(1).Value = &quot;44,34,76,1,,0,true,false&quot;\n"
    "    load(2).Name = &quot;Hidden&quot; : load(2).Value = True\n"
    "    doc = StarDesktop.loadComponentFromURL(ConvertToURL(Environ(&quot;SHEET_IN&quot;)), "
    "&quot;_blank&quot;, 0, "
    "load())\n"
    "    sheet = doc.Sheets.getByIndex(0)\n"
    "    cursor = sheet.createCursor()\n"
    "    cursor.gotoEndOfUsedArea(False)\n"
    "    rows = sheet.getCellRangeByPosition(0, 1, cursor.RangeAddress.EndColumn, "
    "cursor.RangeAddress.EndRow)\n"
    "    Dim fields(0) As New com.sun.star.table.TableSortField\n"
    "    fields(0).Field = 2\n"
    "    fields(0).IsAscending = True\n"
    "    Dim sorting(0) As New com.sun.star.beans.PropertyValue\n"
    "    sorting(0).Name = &quot;SortFields&quot; : sorting(0).Value = fields()\n"
    "    rows.sort(sorting())\n"
    "    Dim save(1) As New com.sun.star.beans.PropertyValue\n"
    "    save(0).Name = &quot;FilterName&quot; : save(0).Value = &quot;Text - txt - csv (StarCalc)&quot;\n"
    "    save(1).Name = &quot;FilterOptions&quot; : save(1).Value = &quot;44,34,76&quot;\n"
    "    doc.storeToURL(ConvertToURL(Environ(&quot;SHEET_OUT&quot;)), save())\n"
    "    doc.close(True)\n"
    "End Sub\n"
    "</script:module>\n";

} // namespace

TEST(Spreadsheet, RowsSortedByLengthInLibreOfficeImportBackToTheSameLayout)
{
    SKIP_WITHOUT_LIBREOFFICE();
    std::string folder = make_session_folder();
    std::filesystem::copy_file(std::filesystem::path(RAILBLOCKS_SOURCE_DIR) / "docs" / "layout.dat",
                               std::filesystem::path(folder) / "layout.dat");
    std::string program = RAILBLOCKS_BINARY;
    std::string office = "soffice -env:UserInstallation=file://" + folder + "/profile --headless ";
    // A first start makes the profile, whose own macro library then holds the sort.
    EXPECT_EQ(shell(folder, office + "--terminate_after_init >/dev/null 2>&1"), "status 0\n");
    std::ofstream(std::filesystem::path(folder) / "profile/user/basic/Standard/Module1.xba") << sort_macro;
    std::string script =
        program + " export layout.dat > layout.csv && SHEET_IN=" + folder +
        "/layout.csv SHEET_OUT=" + folder + "/sorted.csv " + office +
        "'vnd.sun.star.script:Standard.Module1.SortByLength?language=Basic&location=application' "
        ">/dev/null 2>&1 && " +
        program + " import sorted.csv copy.dat && " + program + " check copy.dat";
    EXPECT_EQ(shell(folder, script), "status 0\n");
    std::string sorted = read_file(std::filesystem::path(folder) / "sorted.csv");
    // The sort took the parts away from their block: YARD, the shortest, comes first.
    EXPECT_EQ(sorted.substr(sorted.find('\n') + 1, 5), "YARD,") << sorted;
    std::string copy = read_file(std::filesystem::path(folder) / "copy.dat");
    std::string original = read_file(std::filesystem::path(folder) / "layout.dat");
    std::string yard = original.substr(original.find("YARD"));
    EXPECT_EQ(copy, yard + original.substr(0, original.find("YARD")));
    std::filesystem::remove_all(folder);
}
