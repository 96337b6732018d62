/*
 * Runs the vekdoc program's encrypt, decrypt and read commands and checks output, exit codes and
 * messages. Failures with the input or the pass phrase exit with 1, wrong usage with 2. The round
 * trip is checked against StringCipher directly, so the program and the library must agree on the
 * envelope format. Other tests feed folders and endless input, which must end promptly with a
 * clear reason.
 */
#include <gtest/gtest.h>

#include <string>

#include "ads/config/string_cipher.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ProcessResult;
using testing_support::RunProgram;

class Vekdoc : public ::testing::Test {
  protected:
    testing_support::TempDir temp;
    std::string dir = temp.path();
    const std::string phrase = "Vekdoc-test-0001";

    std::string Write(const std::string& name, const std::string& content) {
        return temp.Write(name, content);
    }
    ProcessResult Run(const std::string& args) { return RunProgram(VEKDOC_BIN, args, dir); }
    // Looks in both streams, as a pass phrase could leak through normal output as well as through
    // an error message.
    static bool Shows(const ProcessResult& r, const std::string& secret) {
        return r.out.find(secret) != std::string::npos || r.err.find(secret) != std::string::npos;
    }
};

TEST_F(Vekdoc, EncryptThenDecryptGivesTheTextBackFromFilesAndStandardInput) {
    // The letter outside ASCII, the indentation and the final line break would each show a change
    // of encoding or a trimmed end.
    const std::string text = "<IDs AppID=\"ä\">\n  <Ad/>\n</IDs>\n";
    const std::string pass = Write("pass", phrase + "\n");
    const std::string plain = Write("doc.xml", text);

    ProcessResult enc = Run("--pass-file " + pass + " encrypt " + plain);
    ASSERT_EQ(enc.code, 0) << enc.err;
    EXPECT_EQ(ads::StringCipher::Decrypt(enc.out, phrase), text);
    EXPECT_FALSE(Shows(enc, phrase));

    const std::string env = Write("doc.env", enc.out);
    // Here "-" stands for standard input, which the shell fills from the envelope. The option also
    // comes after the command this time, so both positions are covered.
    ProcessResult dec = Run("decrypt --pass-file " + pass + " - <" + env);
    ASSERT_EQ(dec.code, 0) << dec.err;
    EXPECT_EQ(dec.out, text);

    // The environment is the setting when no file is given.
    ProcessResult viaEnv =
        RunProgram("BRAWLER_CIPHER_PASSPHRASE=" + phrase + " " VEKDOC_BIN, "decrypt " + env, dir);
    ASSERT_EQ(viaEnv.code, 0) << viaEnv.err;
    EXPECT_EQ(viaEnv.out, text);
}

TEST_F(Vekdoc, FailuresExitOneWithoutShowingThePassPhrase) {
    const std::string pass = Write("pass", phrase + "\n");
    const std::string other = Write("other", "Another-phrase-1\n");
    const std::string env = Write("doc.env", ads::StringCipher::Encrypt("<IDs/>", phrase));
    // The four bytes are not valid UTF-8 and include a NUL, hence the explicit length. Both
    // commands must refuse them: they are neither an envelope nor text to encipher.
    const std::string binary = Write("bin", std::string("\xFF\xFE\x00x", 4));

    // The last two cases are usage errors, a missing command and an unknown one, and so expect 2.
    const std::pair<std::string, int> cases[] = {
        {"--pass-file " + other + " decrypt " + env, 1},
        {"--pass-file " + pass + " decrypt " + binary, 1},
        {"--pass-file " + pass + " decrypt " + dir + "/missing", 1},
        {"--pass-file " + pass + " encrypt " + binary, 1},
        {"--pass-file " + pass, 2},
        {"--pass-file " + pass + " shuffle " + env, 2},
    };
    for (const auto& [args, code] : cases) {
        ProcessResult r = Run(args);
        EXPECT_EQ(r.code, code) << args;
        // Nothing may reach standard output on failure, so a redirected result is never a partial
        // document.
        EXPECT_EQ(r.out, "") << args;
        EXPECT_FALSE(Shows(r, phrase)) << args;
        if (code == 1) {
            EXPECT_NE(r.err, "") << args;
        }
    }
}

TEST_F(Vekdoc, FoldersAndEndlessInputEndWithOneClearLine) {
    const std::string pass = Write("pass", phrase + "\n");
    // A first line without end, as /dev/zero gives, is no pass phrase.
    const std::string endlessLine = Write("long-pass", std::string(5000, '\0'));
    struct Case {
        std::string args;
        const char* reason;
        bool inJson;  // read reports in its JSON, the others on standard error
    };
    const Case cases[] = {
        {"--pass-file " + pass + " decrypt " + dir, "folder", false},
        {"--pass-file " + pass + " encrypt " + dir, "folder", false},
        {"--pass-file " + pass + " read " + dir, "folder", true},
        {"read --plain " + dir, "folder", true},
        {"--pass-file " + endlessLine + " decrypt " + Write("e.env", "x"), "no pass phrase", false},
    };
    for (const Case& c : cases) {
        ProcessResult r = Run(c.args);
        EXPECT_EQ(r.code, 1) << c.args << ": " << r.err;
        const std::string& said = c.inJson ? r.out : r.err;
        EXPECT_NE(said.find(c.reason), std::string::npos) << c.args << ": " << said;
        // Allows one line at most: the first line break must be the last character, as in "x\n",
        // where it is found at 1 and the size is 2. With nothing on standard error, find gives
        // npos.
        EXPECT_EQ(r.err.find('\n'), r.err.empty() ? std::string::npos : r.err.size() - 1) << c.args;
    }

    // Input without end: each command stops reading shortly past what it can use (the rest is
    // still in the pipe for wc) and says so.
    for (const char* command : {"decrypt -", "encrypt -", "read -", "read --plain -"}) {
        // The program and wc share one pipe inside the braces, so wc counts the bytes the program
        // did not take, and head can finish its 8,000,000.
        ProcessResult r = RunProgram("head -c 8000000 /dev/zero | {",
                                     std::string(VEKDOC_BIN) + " --pass-file " + pass + " " +
                                         command + "; echo left $(wc -c); }",
                                     dir);
        // Both streams are searched because read reports in its JSON and the others on standard
        // error.
        EXPECT_NE((r.out + r.err).find("too large: more than"), std::string::npos)
            << command << ": " << r.err;
        // Searched from the end, since the program's own output comes before this line.
        const size_t left = r.out.rfind("left ");
        ASSERT_NE(left, std::string::npos) << command;
        // More than 6,000,000 bytes left over means that under 2,000,000 were taken from the pipe.
        EXPECT_GT(std::stoul(r.out.substr(left + 5)), 6000000u) << command;
    }
}

}  // namespace
