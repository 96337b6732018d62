// vekdoc: makes and opens configuration document envelopes (and reads documents as the game
// does, see read.h).
//
//   vekdoc [--pass-file F] encrypt [-o OUT] FILE|-    envelope of the UTF-8 text
//   vekdoc [--pass-file F] decrypt [-o OUT] FILE|-    the plain text
//
// Output goes to standard output, or with -o to OUT (written to a temporary name and renamed, so
// a failed run leaves no half file; the build makes the packaged documents this way).
// The pass phrase comes from --pass-file, else from BRAWLER_CIPHER_PASSPHRASE, else from the
// repository's config/cipher-passphrase. Exit 0 on success, 1 when the input cannot be read (a
// folder, or more than a document or its envelope may be) or the envelope does not open (an
// envelope of an empty text included), 2 for usage errors.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "ads/config/agame_utils.h"
#include "ads/config/string_cipher.h"
#include "app/program_info.h"
#include "input.h"
#include "platform/core/log.h"
#include "read.h"

namespace {

std::string InputName(const std::string& name) {
    return name == "-" ? "standard input" : name;
}

bool WriteOutput(const std::string& out, const std::string& content) {
    if (out.empty()) {
        std::cout << content;
        return static_cast<bool>(std::cout.flush());
    }
    const std::string temp = out + ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        if (!(file << content) || !file.flush()) {
            std::cerr << "vekdoc: cannot write " << out << '\n';
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), out.c_str()) != 0) {
        std::cerr << "vekdoc: cannot write " << out << '\n';
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetEcho(false);
    CLI::App cli{"Makes, opens and reads configuration documents."};
    app::DescribeProgram(cli, "vekdoc");
    cli.require_subcommand(1);
    std::string passFile;
    cli.add_option("--pass-file", passFile, "File whose first line is the pass phrase")
        ->check(CLI::ExistingFile);

    vekdoc::PassPhrase passPhrase = [&passFile]() -> std::string {
        if (!passFile.empty()) {
            if (auto phrase = ads::AGameUtils::ReadPassphraseFile(passFile)) return *phrase;
            std::cerr << "vekdoc: no pass phrase in " << passFile << '\n';
            return "";
        }
        if (ads::AGameUtils::LoadCipherPasswords()) return ads::AGameUtils::Cipher_Passwords;
        std::cerr << "vekdoc: no pass phrase: set BRAWLER_CIPHER_PASSPHRASE, give --pass-file, "
                     "or create "
                  << ads::AGameUtils::DefaultPassphraseFile() << '\n';
        return "";
    };

    int exitCode = 0;
    std::string encryptInput, decryptInput, output;
    auto* encrypt = cli.add_subcommand("encrypt", "Envelope of a UTF-8 text on standard output");
    encrypt->fallthrough();
    encrypt->add_option("-o,--output", output, "Write to this file instead");
    encrypt->add_option("FILE", encryptInput, "Plain text file, or - for standard input")
        ->required();
    encrypt->callback([&] {
        std::string text, why;
        if (!vekdoc::ReadInput(encryptInput, vekdoc::MaxDocumentBytes(), text, why)) {
            std::cerr << "vekdoc: " << why << '\n';
            exitCode = 1;
            return;
        }
        if (!ads::IsValidUtf8(text)) {
            std::cerr << "vekdoc: " << InputName(encryptInput) << " is not UTF-8 text\n";
            exitCode = 1;
            return;
        }
        const std::string phrase = passPhrase();
        if (phrase.empty()) {
            exitCode = 1;
            return;
        }
        const std::string envelope = ads::StringCipher::Encrypt(text, phrase);
        if (envelope.empty()) {
            std::cerr << "vekdoc: the random source failed\n";
            exitCode = 1;
            return;
        }
        if (!WriteOutput(output, envelope + "\n")) exitCode = 1;
    });

    auto* decrypt = cli.add_subcommand("decrypt", "Plain text of an envelope on standard output");
    decrypt->fallthrough();
    decrypt->add_option("-o,--output", output, "Write to this file instead");
    decrypt->add_option("FILE", decryptInput, "Envelope file, or - for standard input")->required();
    decrypt->callback([&] {
        std::string envelope, why;
        if (!vekdoc::ReadInput(decryptInput, vekdoc::MaxEnvelopeBytes(), envelope, why)) {
            std::cerr << "vekdoc: " << why << '\n';
            exitCode = 1;
            return;
        }
        const std::string phrase = passPhrase();
        if (phrase.empty()) {
            exitCode = 1;
            return;
        }
        const std::string text = ads::StringCipher::Decrypt(envelope, phrase);
        // Decrypt gives "" for every failure; an envelope of an empty text counts as one.
        if (text.empty()) {
            std::cerr << "vekdoc: " << InputName(decryptInput)
                      << " does not open: not an envelope, damaged, or made with another pass "
                         "phrase\n";
            exitCode = 1;
            return;
        }
        if (!WriteOutput(output, text)) exitCode = 1;
    });

#ifdef VEKDOC_HAS_READ
    vekdoc::AddReadCommand(cli, passPhrase, exitCode);
#endif

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e) == 0 ? 0 : 2;
    }
    return exitCode;
}
