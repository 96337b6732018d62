#pragma once
// Runs one of the built programs through the shell and collects what it wrote.

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

struct ProcessResult {
    int code = -1;
    std::string out, err;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// `dir` holds the captured output files.
inline ProcessResult RunProgram(const std::string& program, const std::string& args,
                                const std::string& dir) {
    const std::string outFile = dir + "/stdout.txt", errFile = dir + "/stderr.txt";
    const std::string cmd = program + " " + args + " >" + outFile + " 2>" + errFile;
    const int status = std::system(cmd.c_str());
    ProcessResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadAll(outFile);
    r.err = ReadAll(errFile);
    return r;
}

}  // namespace testing_support
