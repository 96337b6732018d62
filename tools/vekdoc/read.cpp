// vekdoc read [--android] [--installed PKG]... [--plain] DOC...   (DOC "-": standard input)
//
// Applies the documents in order as the game does, each read into a value and then applied: the
// first as the packaged document, the following ones as fetched network documents (with their
// guards), so the type moves Local -> AGlobal -> Global. Each DOC is an envelope, or plain XML with
// --plain. Prints one JSON object: the configuration state (see ads/config/config_state_json.h)
// plus "log" (the lines written), "events" (the analytics events) and "error" (null, or why a
// document failed). Like the game it stops at the first document that fails. Exit 0 when every
// document was read, 1 otherwise.

#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ads/config/agame_utils.h"
#include "ads/config/config_document.h"
#include "ads/config/config_state_json.h"
#include "ads/config/quorvant_ads.h"
#include "ads/config/string_cipher.h"
#include "input.h"
#include "platform/core/log.h"
#include "platform/prefs/pref_store.h"
#include "platform/services/analytics.h"
#include "platform/services/services.h"
#include "read.h"

namespace vekdoc {
namespace {

struct ReadOptions {
    bool android = false;
    bool plain = false;
    std::vector<std::string> installed;
    std::vector<std::string> docs;
};

// Reads every document; returns the failure text, or "" when all were read.
std::string ApplyDocuments(const ReadOptions& options, const PassPhrase& passPhrase) {
    std::string phrase;
    if (!options.plain) {
        phrase = passPhrase();
        if (phrase.empty()) return "no pass phrase to open the envelopes";
        ads::AGameUtils::Cipher_Passwords = phrase;
    }
    for (size_t i = 0; i < options.docs.size(); ++i) {
        const std::string& name = options.docs[i];
        std::string content, why;
        if (!ReadInput(name, options.plain ? MaxDocumentBytes() : MaxEnvelopeBytes(), content,
                       why)) {
            return why;
        }

        std::string opened = content;
        std::string notOpened;
        if (!options.plain) {
            opened = ads::StringCipher::Decrypt(content, phrase);
            if (opened.empty()) {
                notOpened = name +
                            ": the envelope does not open (not an envelope, damaged, or made "
                            "with another pass phrase)";
                engine::Debug::LogError(notOpened);
            }
        }
        bool read;
        if (i == 0) {
            // The packaged document: read into a value, then applied, as the splash does.
            ads::QuorvantAds::dataObj = opened;
            read = ads::QuorvantAds::ApplyDocument(ads::ReadConfigDocument(opened));
        } else {
            // What the loader does with a fetched envelope once it is opened.
            read = ads::QuorvantAds::ApplyNetworkDocument(opened);
        }
        // The reader still gets the empty text, as in the game, but the reason is the envelope.
        if (!read)
            return notOpened.empty() ? name + ": " + ads::QuorvantAds::LastReadError() : notOpened;
    }
    return "";
}

int RunRead(const ReadOptions& options, const PassPhrase& passPhrase) {
    ads::AdIDs::Reset();
    ads::QuorvantAds::Reset();
    ads::ConfigHooks::onAndroid = options.android;
    const std::set<std::string> installed(options.installed.begin(), options.installed.end());
    const engine::Subscription installedFilter = ads::ConfigHooks::packageInstalled.Add(
        [installed](const std::string& id, bool& present) { present = installed.count(id) > 0; });
    auto analytics = std::make_shared<engine::RecordingAnalytics>();
    engine::Services::Provide<engine::Analytics>(analytics);
    engine::PrefStore prefs = engine::PrefStore::InMemory();
    engine::PlayerPrefs::Use(&prefs);
    engine::Log::SetEcho(false);
    engine::Log::Clear();

    const std::string error = ApplyDocuments(options, passPhrase);

    nlohmann::ordered_json out = ads::ConfigStateJson();
    nlohmann::ordered_json log = nlohmann::ordered_json::array();
    for (const engine::LogLine& line : engine::Log::Lines()) log.push_back(line.text);
    out["log"] = log;
    out["events"] = analytics->flurryEvents;
    out["error"] = error.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(error);
    // Document texts need not be UTF-8 (plain files are not checked): replace, never throw.
    std::cout << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';

    engine::PlayerPrefs::Use(nullptr);
    engine::Services::Reset();
    return error.empty() ? 0 : 1;
}

}  // namespace

void AddReadCommand(CLI::App& app, PassPhrase passPhrase, int& exitCode) {
    auto options = std::make_shared<ReadOptions>();
    auto* read = app.add_subcommand(
        "read", "Apply documents as the game does and print the resulting state as JSON");
    read->fallthrough();
    read->add_flag("--android", options->android,
                   "Read as on Android (installed games are left out of the icon list)");
    read->add_option("--installed", options->installed,
                     "A package id installed on the device (repeatable; with --android)")
        ->take_all()
        ->allow_extra_args(false);
    read->add_flag("--plain", options->plain, "The documents are plain XML, not envelopes");
    read->add_option("DOC", options->docs,
                     "Packaged document first, then the account and global documents")
        ->required();
    read->callback([options, passPhrase, &exitCode] { exitCode = RunRead(*options, passPhrase); });
}

}  // namespace vekdoc
