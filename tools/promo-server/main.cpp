// promo-server: serves a folder over HTTP on 127.0.0.1, as the maker's web host serves the
// account and global documents and the promo images, for tests and for trying the game with a
// server.
//
//   promo-server --root DIR [--port N] [--request-timeout S] [--max-connections N]
//
// GET and HEAD of regular files under DIR only: no listings, and nothing that resolves outside
// DIR, symlinks included. With --port 0 (the default) the system picks a free port. The first
// line on standard output is "promo-server: serving DIR at http://127.0.0.1:PORT/"; one line
// per request follows on standard error ("GET /path 200", control characters escaped). Runs
// until SIGINT or SIGTERM.

#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <iostream>
#include <string>

#include "app/program_info.h"
#include "request.h"
#include "server.h"

namespace {

promo::Server* g_server = nullptr;

void OnSignal(int) {
    if (g_server) g_server->Stop();
}

// One write per line, so lines never mix, even with another writer on the same stream.
void WriteLine(std::string_view line) {
    while (!line.empty()) {
        const ssize_t n = write(STDERR_FILENO, line.data(), line.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        line.remove_prefix(static_cast<size_t>(n));
    }
}

// As many descriptors as the system lets us have: each connection is one, a response two.
size_t RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? 1u << 20 : static_cast<size_t>(limit.rlim_cur);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Serves a folder on 127.0.0.1 like the promotion server."};
    app::DescribeProgram(cli, "promo-server");
    std::string root;
    int port = 0;
    double requestTimeout = 10;
    size_t maxConnections = 4096;
    cli.add_option("--root", root, "Folder to serve")->required()->check(CLI::ExistingDirectory);
    cli.add_option("--port", port, "Port (0: any free port)")->check(CLI::Range(0, 65535));
    cli.add_option("--request-timeout", requestTimeout,
                   "Seconds a client has from connecting to the end of its request head")
        ->check(CLI::Range(0.01, 3600.0));
    cli.add_option("--max-connections", maxConnections,
                   "Open connections at most; at the cap the oldest makes room")
        ->check(CLI::Range(size_t{1}, size_t{1} << 20));
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e) == 0 ? 0 : 2;
    }

    promo::Root served;
    if (!served.Open(root)) {
        std::cerr << "promo-server: cannot serve " << root << '\n';
        return 1;
    }
    promo::ServerOptions options;
    options.requestTimeout =
        std::chrono::milliseconds(static_cast<long long>(requestTimeout * 1000));
    // Room beside the connections for the files they send and the server's own descriptors.
    const size_t descriptors = RaiseDescriptorLimit();
    const size_t fitting = descriptors > 64 ? (descriptors - 16) / 2 : 16;
    options.maxConnections = std::min(maxConnections, fitting);

    promo::Server server(served, options, WriteLine);
    if (!server.Listen(port)) {
        std::cerr << "promo-server: cannot listen on 127.0.0.1:" << port << '\n';
        return 1;
    }
    g_server = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);  // a client that leaves mid-answer is an error result
    std::cout << "promo-server: serving " << served.path()
              << " at http://127.0.0.1:" << server.port() << "/" << std::endl;
    server.Run();
    return 0;
}
