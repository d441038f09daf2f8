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

TEST(Spreadsheet, ARoundTripThroughLibreOfficeGivesTheSameDataFile)
{
    SKIP_UNDER_LAUNCHER("LibreOffice runs on this machine");
    bool required = std::getenv("RAILBLOCKS_REQUIRE_LIBREOFFICE") != nullptr;
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
        if (required) {
            FAIL() << "soffice is not installed, and RAILBLOCKS_REQUIRE_LIBREOFFICE is set";
        }
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    }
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
