#pragma once
// Runs one of the built programs through the shell and collects what it wrote.

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/files.h"

namespace testing_support {

struct ProcessResult {
    int code = -1;  // the exit code; -1 when the program did not exit normally
    std::string out, err;
};

// `args` is shell text. `dir` holds the captured output files.
inline ProcessResult RunProgram(const std::string& program, const std::string& args,
                                const std::string& dir) {
    const std::string outFile = dir + "/stdout.txt", errFile = dir + "/stderr.txt";
    const std::string cmd = program + " " + args + " >" + outFile + " 2>" + errFile;
    const int status = std::system(cmd.c_str());
    ProcessResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(outFile);
    r.err = ReadFile(errFile);
    return r;
}

}  // namespace testing_support
