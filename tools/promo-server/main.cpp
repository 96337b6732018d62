// promo-server: serves a folder over HTTP on 127.0.0.1, as the maker's web host serves the
// account and global documents and the promo images, for tests and for trying the game with a
// server.
//
//   promo-server --root DIR [--port N]
//
// GET and HEAD of files under DIR only (no listings; paths that leave DIR are refused by the
// server library). With --port 0 (the default) the system picks a free port. The first line on
// standard output is "promo-server: serving DIR at http://127.0.0.1:PORT/"; one line per request
// follows on standard error. Runs until SIGINT or SIGTERM.

#include <httplib.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

httplib::Server* g_server = nullptr;

void OnSignal(int) {
    if (g_server) g_server->stop();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Serves a folder on 127.0.0.1 like the promotion server."};
    std::string root;
    int port = 0;
    cli.add_option("--root", root, "Folder to serve")->required()->check(CLI::ExistingDirectory);
    cli.add_option("--port", port, "Port (0: any free port)")->check(CLI::Range(0, 65535));
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e) == 0 ? 0 : 2;
    }

    httplib::Server server;
    const std::string absolute = std::filesystem::absolute(root).lexically_normal().string();
    if (!server.set_mount_point("/", absolute)) {
        std::cerr << "promo-server: cannot serve " << absolute << '\n';
        return 1;
    }
    // One request per connection, so stopping never waits for an idle kept-alive client.
    server.set_keep_alive_max_count(1);
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::cerr << req.method << ' ' << req.path << ' ' << res.status << std::endl;
    });
    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                                : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        std::cerr << "promo-server: cannot listen on 127.0.0.1:" << port << '\n';
        return 1;
    }
    g_server = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::cout << "promo-server: serving " << absolute << " at http://127.0.0.1:" << bound << "/"
              << std::endl;
    server.listen_after_bind();
    return 0;
}
