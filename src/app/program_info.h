#pragma once
// What every installed program says of itself, as GNU programs do: the usage line with the
// program's name (not the path it was started by), a line for reporting bugs at the end of
// --help, and a --version with the copyright and licence. The man pages are made from these.
// The build defines BRAWLER_VERSION, BRAWLER_COPYRIGHT_YEAR and BRAWLER_BUG_URL.

#include <CLI/CLI.hpp>
#include <string>

namespace app {

inline std::string VersionText(const std::string& program) {
    return program + " " BRAWLER_VERSION "\nCopyright (C) " BRAWLER_COPYRIGHT_YEAR
                     " the brawler developers\n"
                     "License MIT: <https://opensource.org/licenses/MIT>.\n"
                     "This is free software: you are free to change and redistribute it.\n"
                     "There is NO WARRANTY, to the extent permitted by law.";
}

// Names the program, adds --version and ends --help with where to report bugs.
inline void DescribeProgram(CLI::App& cli, const std::string& program) {
    cli.name(program);
    cli.set_version_flag("--version", VersionText(program), "Print the version and exit");
    cli.footer("\nReport bugs to: <" BRAWLER_BUG_URL ">");
}

}  // namespace app
