// The program's own texts and the fixtures that several test files share:
// the questions of a session, a layout with every side track and part,
// and the CSV header of the data file's columns.
#pragma once

#include <string>

namespace transcript {

inline const std::string file_question =
    "\n\n\t\t\tEnter the name of a data file\n\t\t\t-----------------------------\n\n\n"
    "Please enter a file name, \nor press Return for default file: ";
inline const std::string menu =
    "\n\n\n\n\t\t\t  Railroad Block Menu\n\t\t\t  ===================\n\n\t\t\t  1. Install Block.\n"
    "\t\t\t  2. Delete  Block.\n\t\t\t  3. Display Block.\n\t\t\t  4. Exit Program.\n\n\n\n"
    "\t\t  Enter the # of your choice and press Enter: ";
inline const std::string save_question =
    "\n\t\t  Do you want to save the file ?\n           \t  ('Y' to save, any other key to exit): ";
inline const std::string pause_text = "\nPlease press the Enter key to continue..\n";
inline const std::string wrong_number = "\n\aError: Please enter a correct number.\n" + pause_text;
inline const std::string bad_file_name = "\n\aError: Please enter a valid file name.\n" + pause_text;

} // namespace transcript

// A block with every side track and all four parts, two of them with side
// tracks of their own.
inline const std::string full_layout =
    "MAIN  1234.50 FEET 1 40 0 1 1 1 1 1 1 40 0 1 1 40 0 1 1 40 0 1 1 40 0 1 1 40 0\r\n"
    "MAIN   500.00 METER 0 25 3 0 1 0 0 1 1 20 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
    "MAIN   500.00 METER 0 25 3 1 0 0 0 0 0 0 0 1 1 20 0 0 0 0 0 0 0 0 0 1 1 20 0\r\n"
    "MAIN   500.00 METER 0 25 3 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
    "MAIN   500.00 METER 0 25 3 0 0 1 0 0 0 0 0 0 0 0 0 1 1 20 0 1 1 20 0 0 0 0 0\r\n";

// The CSV header of the 30 columns, with its CR LF.
inline const std::string csv_header =
    "name,length,unit,through_signal,through_speed,through_direction,left_part,right_part,top_part,"
    "bottom_part,cross_exists,cross_signal,cross_speed,cross_direction,left_to_top_exists,left_to_top_signal,"
    "left_to_top_speed,left_to_top_direction,right_to_top_exists,right_to_top_signal,right_to_top_speed,"
    "right_to_top_direction,left_to_bottom_exists,left_to_bottom_signal,left_to_bottom_speed,"
    "left_to_bottom_direction,right_to_bottom_exists,right_to_bottom_signal,right_to_bottom_speed,"
    "right_to_bottom_direction\r\n";

// The header export writes: the name, each record's role, and the other 29 columns.
inline const std::string export_header = "name,role," + csv_header.substr(std::string("name,").size());
