#pragma once
// The "read" subcommand of vekdoc, defined in read.cpp; main.cpp adds it beside encrypt and
// decrypt.

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace vekdoc {

// The envelope pass phrase: the --pass-file given to vekdoc, else the game's own setting (the
// environment, then the repository's pass-phrase file). Empty when there is none; a message has
// then gone to standard error. Never print what it returns.
using PassPhrase = std::function<std::string()>;

// Adds the "read" subcommand to `app`. When it runs, its callback stores the tool's exit status
// in `exitCode`.
void AddReadCommand(CLI::App& app, PassPhrase passPhrase, int& exitCode);

}  // namespace vekdoc
